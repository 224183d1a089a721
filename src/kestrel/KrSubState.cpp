#include "kestrel/KrSubState.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/KrBGSprite.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrSubState, "kestrel.KrSubState")

void KrSubState::registerReflection(kit::Class& type) {
    type.method("close", &KrSubState::close);
}

void KrSubState::construct(std::uint32_t BGColor) {
    KrState::construct(0);
    _bgSprite = make<KrBGSprite>();
    set_bgColor(BGColor);
}

void KrSubState::destroy() {
    // Held: the own substate's `destroy` may let go of this one, whose fields are dropped after it.
    const std::shared_ptr<kit::Object> self = weak_from_this().lock();
    KrState::destroy();
    closeCallback = nullptr;
    _parentState.reset();
    _bgSprite = nullptr;
}

void KrSubState::draw() {
    // Held: drawing asks the cameras, which may be the game's, and may destroy this substate.
    if (const std::shared_ptr<KrBGSprite> background = _bgSprite) {
        background->draw();
    }
    KrState::draw();
}

std::uint32_t KrSubState::get_bgColor() const {
    return _bgColor;
}

std::uint32_t KrSubState::set_bgColor(std::uint32_t Value) {
    // The background's one pixel is its colour.
    if (_bgSprite) {
        if (std::shared_ptr<kit::BitmapData> pixels = _bgSprite->get_pixels()) {
            pixels->setPixel32(0, 0, Value);
        }
    }
    _bgColor = Value;
    return Value;
}

bool KrSubState::openedBy(const std::shared_ptr<KrState>& Parent) {
    _parentState = Parent;
    if (_created) {
        return false;
    }
    _created = true;
    return true;
}

void KrSubState::close() {
    std::shared_ptr<KrState> parent = _parentState.lock();
    if (parent && parent->subState.get() == this) {
        parent->closeSubState();
    }
}

} // namespace kestrel
