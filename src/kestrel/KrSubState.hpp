#pragma once

#include "kestrel/KrState.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrel {

class KrBGSprite;

/// A state shown over another one (a pause screen, a dialogue), over a background of its own
/// colour. It may hold a substate itself.
///
/// The state that opened it is a non-owning back reference: the parent owns its substate.
class KrSubState : public KrState {
    KIT_CLASS(KrSubState, KrState)

public:
    static void registerReflection(kit::Class& type);

    KrSubState() = default;
    ~KrSubState() override = default;
    /// BGColor: ARGB, fully transparent by default.
    void construct(std::uint32_t BGColor = 0);

    /// Called when the substate is closed or replaced.
    std::function<void()> closeCallback;

    /// The state destroy, then the callback, parent and background are dropped.
    void destroy() override;
    /// The background first, then the members and the own substate.
    void draw() override;
    std::uint32_t get_bgColor() const override;
    std::uint32_t set_bgColor(std::uint32_t Value) override;

    /// Asks the parent to close this substate at its next reset point; nothing when this is not
    /// the parent's open substate.
    virtual void close();

    /// The state that opened the substate last; null once it is gone or the substate destroyed.
    std::shared_ptr<KrState> parentState() const { return _parentState.lock(); }
    /// Whether `create` has run: a substate opened again is not created again.
    bool created() const { return _created; }
    /// The drawable that covers every camera in the background colour, drawn before the members.
    const std::shared_ptr<KrBGSprite>& bgSprite() const { return _bgSprite; }

private:
    // Opening a substate is the opening state's business (it applies the request at its reset
    // point), but the substate keeps its own record of it.
    friend class KrState;
    // Whoever opened it last becomes its parent, so that `close` reaches the state showing it;
    // true on the first opening only, when the substate is still to be created.
    bool openedBy(const std::shared_ptr<KrState>& Parent);

    std::weak_ptr<KrState> _parentState;
    bool _created = false;
    std::shared_ptr<KrBGSprite> _bgSprite;
    std::uint32_t _bgColor = 0;
};

} // namespace kestrel
