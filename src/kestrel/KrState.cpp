#include "kestrel/KrState.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrSubState.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <functional>

namespace kestrel {

KIT_DEFINE_CLASS(KrState, "kestrel.KrState")

void KrState::registerReflection(kit::Class& type) {
    type.field("persistentUpdate", &KrState::persistentUpdate);
    type.field("persistentDraw", &KrState::persistentDraw);
    type.field("destroySubStates", &KrState::destroySubStates);
    type.property("bgColor", &KrState::get_bgColor, &KrState::set_bgColor);
    type.method("create", &KrState::create);
    type.method("closeSubState", &KrState::closeSubState);
}

void KrState::construct(std::int32_t MaxSize) {
    KrGroup::construct(MaxSize);
}

void KrState::destroy() {
    // Held: the substate's `destroy` may be the game's, and may let go of this state.
    const std::shared_ptr<kit::Object> self = weak_from_this().lock();
    if (std::shared_ptr<KrSubState> open = std::move(subState)) {
        subState = nullptr;
        open->destroy();
    }
    _requestedSubState = nullptr;
    KrGroup::destroy();
}

void KrState::draw() {
    std::shared_ptr<KrSubState> open = subState;
    // Destroyed while open, it is closed at the next step and has nothing left to show.
    if (open && open->isDestroyed()) {
        open = nullptr;
    }
    if (persistentDraw || !open) {
        KrGroup::draw();
    }
    if (open) {
        open->draw();
    }
}

void KrState::create() {}

void KrState::openSubState(const std::shared_ptr<KrSubState>& SubState) {
    // Opening one that was destroyed would show a substate without members or background.
    if (SubState && SubState->isDestroyed()) {
        throw kit::Error(
            "Cannot open a substate that was destroyed; keep it with destroySubStates = false to reopen it");
    }
    _requestSubStateReset = true;
    _requestedSubState = SubState;
}

void KrState::refuseDestroyed(const std::shared_ptr<KrState>& State) {
    // A switch destroys the state it leaves; shown again, that state would run `create` with no
    // members to add to and leave the screen empty.
    if (State && State->isDestroyed()) {
        throw kit::Error("Cannot switch to a state that was destroyed; a switch destroys the state it "
                         "leaves, so make a new one to switch to it again");
    }
}

void KrState::closeSubState() {
    _requestSubStateReset = true;
}

void KrState::resetSubState() {
    // Held: the close callback and the substate's hooks may let go of this state.
    const std::shared_ptr<kit::Object> self = weak_from_this().lock();
    std::shared_ptr<KrSubState> closing = subState;
    std::shared_ptr<KrSubState> opening = std::move(_requestedSubState);
    _requestedSubState = nullptr;

    // The open substate is closed even when it is asked for again, so its close callback runs;
    // but it is not destroyed then, since it is the very substate about to be shown.
    if (closing) {
        if (closing->closeCallback) {
            // A copy: the callback may destroy its substate, which drops it, or replace itself.
            std::function<void()> callback = closing->closeCallback;
            callback();
        }
        if (destroySubStates && closing != opening) {
            closing->destroy();
        }
    }

    // It may have been destroyed since it was requested.
    if (opening && opening->isDestroyed()) {
        opening = nullptr;
    }
    subState = opening;
    if (!opening) {
        return;
    }
    if (!persistentUpdate && KrG::inputs) {
        KrG::inputs->reset();
    }
    if (opening->openedBy(std::static_pointer_cast<KrState>(shared_from_this()))) {
        opening->create();
    }
}

void KrState::onFocusLost() {}

void KrState::onFocus() {}

void KrState::onResize(std::int32_t /*Width*/, std::int32_t /*Height*/) {}

void KrState::tryUpdate() {
    // Held: the own update and the substate's may let go of this state, which is read after them.
    const std::shared_ptr<kit::Object> self = weak_from_this().lock();
    if (persistentUpdate || !subState) {
        update();
    }
    // A substate destroyed by game code while open (by itself, say, instead of `close`) would
    // stay open for good, updated in place of this state; it is closed as `close` would have it.
    if (_requestSubStateReset || (subState && subState->isDestroyed())) {
        _requestSubStateReset = false;
        resetSubState();
    } else if (std::shared_ptr<KrSubState> open = subState) {
        open->tryUpdate();
    }
}

std::uint32_t KrState::get_bgColor() const {
    return KrG::cameras->get_bgColor();
}

std::uint32_t KrState::set_bgColor(std::uint32_t Value) {
    return KrG::cameras->set_bgColor(Value);
}

} // namespace kestrel
