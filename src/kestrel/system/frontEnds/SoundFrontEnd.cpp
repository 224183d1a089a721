#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/util/KrSave.hpp"

#include <algorithm>

namespace kestrel {

void SoundFrontEnd::playMusic(const std::string&, double, bool) {}

void SoundFrontEnd::pause() {}

void SoundFrontEnd::destroy(bool ForceDestroy) {
    if (music && (ForceDestroy || !music->persist)) {
        music->destroy();
        music = nullptr;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::shared_ptr<KrSound> sound = list[i];
        if (sound && (ForceDestroy || !sound->persist)) {
            sound->destroy();
        }
    }
}

void SoundFrontEnd::update() {
    if (music && music->active) {
        music->update();
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::shared_ptr<KrSound> sound = list[i];
        if (sound && sound->exists && sound->active) {
            sound->update();
        }
    }
}

void SoundFrontEnd::onFocusLost() {
    if (music) {
        music->onFocusLost();
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]) {
            list[i]->onFocusLost();
        }
    }
}

void SoundFrontEnd::onFocus() {
    if (music) {
        music->onFocus();
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]) {
            list[i]->onFocus();
        }
    }
}

void SoundFrontEnd::loadSavedPrefs() {
    // An unbound slot has no data: every read below then gives none.
    const kit::Value data = KrG::save ? KrG::save->data : kit::Value();
    const kit::Value savedVolume = data.get("volume");
    // A value of the wrong type counts as none, so a damaged save file cannot stop the game.
    set_volume(savedVolume.isNumber() ? savedVolume.asNumber() : 0.5);
    const kit::Value savedMute = data.get("mute");
    muted = savedMute.isBool() && savedMute.asBool();
}

double SoundFrontEnd::set_volume(double Volume) {
    // NaN fails both comparisons and would pass a plain clamp: treat it as silence.
    const double clamped = Volume >= 0 ? std::min(Volume, 1.0) : 0.0;
    if (volumeHandler) {
        volumeHandler(muted ? 0 : clamped);
    }
    volume = clamped;
    return volume;
}

} // namespace kestrel
