#include "kestrel/system/ui/KrSoundTray.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/util/KrSave.hpp"

namespace kestrel {

void KrSoundTray::update(double) {}

void KrSoundTray::show(bool) {
    // An unbound slot has nowhere to store the settings.
    if (!KrG::save || !KrG::sound || !KrG::save->data.isRecord()) {
        return;
    }
    KrG::save->data.set("mute", kit::Value(KrG::sound->muted));
    KrG::save->data.set("volume", kit::Value(KrG::sound->volume));
    KrG::save->flush();
}

void KrSoundTray::screenCenter() {}

} // namespace kestrel
