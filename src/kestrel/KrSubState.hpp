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
    /// The drawable that covers every camera in `_bgColor`, drawn before the members.
    std::shared_ptr<KrBGSprite> _bgSprite;
    std::weak_ptr<KrState> _parentState;
    std::uint32_t _bgColor = 0;
    bool _created = false;

    /// The state destroy, then the callback, parent and background are dropped.
    void destroy() override;
    /// The background first, then the members and the own substate.
    void draw() override;
    std::uint32_t get_bgColor() const override;
    std::uint32_t set_bgColor(std::uint32_t Value) override;

    /// Asks the parent to close this substate at its next reset point; nothing when this is not
    /// the parent's open substate.
    virtual void close();
};

} // namespace kestrel
