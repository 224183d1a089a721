#include "kestrel/system/KrSound.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrSound, "kestrel.system.KrSound")

void KrSound::construct() {
    reset();
}

void KrSound::destroy() {
    set_exists(false);
    set_active(false);
    KrBasic::destroy();
}

void KrSound::reset() {
    destroy();
    set_visible(false);
}

KrSound* KrSound::play(bool) {
    return this;
}

void KrSound::onFocus() {}

void KrSound::onFocusLost() {}

} // namespace kestrel
