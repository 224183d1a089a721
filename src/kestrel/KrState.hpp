#pragma once

#include "kestrel/group/KrGroup.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

class KrSubState;

/// One screen of the game: a group whose members are the things on it, plus the hooks the game
/// loop calls (`create` once, `tryUpdate` per step, `draw` per frame, `destroy` when replaced).
///
/// A state may hold one substate shown over it. Opening and closing are requests, applied in
/// `tryUpdate` right after the state's own update and in place of the substate's, so a change
/// never happens in the middle of an update pass.
class KrState : public KrGroup {
    KIT_CLASS(KrState, KrGroup)

public:
    static void registerReflection(kit::Class& type);

    KrState() = default;
    ~KrState() override = default;
    void construct(std::int32_t MaxSize = 0);

    /// Keep updating this state's members while a substate is open.
    bool persistentUpdate = false;
    /// Keep drawing this state's members while a substate is open.
    bool persistentDraw = true;
    /// Destroy a substate when it is closed or replaced.
    bool destroySubStates = true;
    std::shared_ptr<KrSubState> subState;

    /// Destroys the open substate (whatever `destroySubStates` says), then the members.
    void destroy() override;
    /// The members (unless a substate is open and `persistentDraw` is off), then the substate.
    void draw() override;

    /// Builds the screen; called once, when the state becomes current or a substate first opens.
    virtual void create();
    /// Opens SubState at the next reset point, replacing the open one.
    virtual void openSubState(const std::shared_ptr<KrSubState>& SubState);
    /// Closes the open substate at the next reset point; a pending open request still opens.
    virtual void closeSubState();
    /// Applies the pending substate change now.
    virtual void resetSubState();
    virtual void onFocusLost();
    virtual void onFocus();
    virtual void onResize(std::int32_t Width, std::int32_t Height);
    /// One update step: the own update, then the pending substate change or the substate's step.
    /// A substate destroyed while open is closed there as `closeSubState` would close it.
    virtual void tryUpdate();
    /// The cameras' background colour; a state keeps none of its own.
    virtual std::uint32_t get_bgColor() const;
    virtual std::uint32_t set_bgColor(std::uint32_t Value);

    /// Whether `destroy` has run: a destroyed state has no members and cannot be shown again.
    bool isDestroyed() const { return !members; }
    /// Raises `kit::Error` for a state that was destroyed, which a switch would show empty.
    static void refuseDestroyed(const std::shared_ptr<KrState>& State);

    /// Whether a substate change waits for the next reset point.
    bool subStateChangePending() const { return _requestSubStateReset; }
    /// The substate the pending change opens; null when it only closes.
    const std::shared_ptr<KrSubState>& requestedSubState() const { return _requestedSubState; }

private:
    std::shared_ptr<KrSubState> _requestedSubState;
    bool _requestSubStateReset = false;
};

} // namespace kestrel
