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
    KrState::destroy();
    closeCallback = nullptr;
    _parentState.reset();
    _bgSprite = nullptr;
}

void KrSubState::draw() {
    if (_bgSprite) {
        _bgSprite->draw();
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
