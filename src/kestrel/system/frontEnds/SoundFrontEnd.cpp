#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/group/KrTypedGroup.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/Sound.hpp"

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

bool hasSound(const KrSound::Source& Sound) {
    if (const auto* sound = std::get_if<std::shared_ptr<kit::Sound>>(&Sound)) {
        return *sound != nullptr;
    }
    return std::holds_alternative<std::string>(Sound);
}

// Visits every listed sound. The list is held for the walk and read afresh at each slot: a
// sound may be of the game's own class, whose methods may destroy or replace the list. The
// operations that walk hold their front end, whose `list` they read after the music's hooks.
template <class Visit>
void eachSound(const std::shared_ptr<KrTypedGroup<KrSound>>& List, Visit visit) {
    const std::shared_ptr<KrTypedGroup<KrSound>> sounds = List;
    if (!sounds) {
        return;
    }
    for (std::int32_t i = 0; i < sounds->length; ++i) {
        if (std::shared_ptr<KrSound> sound = sounds->slot(i)) {
            visit(*sound);
        }
    }
}

} // namespace

SoundFrontEnd::~SoundFrontEnd() = default;

void SoundFrontEnd::construct() {
    list = make<KrTypedGroup<KrSound>>();
}

void SoundFrontEnd::playMusic(const KrSound::Source& Music, double Volume, bool Looped) {
    if (!music) {
        music = make<KrSound>();
    }
    // Held: the music may be of the game's own class, whose methods may replace `music`.
    const std::shared_ptr<KrSound> held = music;
    if (held->active) {
        held->stop();
    }
    held->loadEmbedded(Music, Looped);
    held->set_volume(Volume);
    held->persist = true;
    held->play();
}

std::shared_ptr<KrSound> SoundFrontEnd::load(const KrSound::Source& EmbeddedSound, double Volume, bool Looped,
                                             bool AutoDestroy, bool AutoPlay,
                                             const std::optional<std::string>& URL,
                                             KrSound::Callback OnComplete) {
    const bool withSound = hasSound(EmbeddedSound);
    if (!withSound && !URL) {
        return nullptr;
    }
    // A destroyed list has nothing to hand out: no sound, as without a source.
    std::shared_ptr<KrSound> sound = list ? list->recycle(&KrSound::staticClass()) : nullptr;
    if (!sound) {
        return nullptr;
    }
    if (withSound) {
        sound->loadEmbedded(EmbeddedSound, Looped, AutoDestroy, std::move(OnComplete));
    } else {
        sound->loadStream(*URL, Looped, AutoDestroy, std::move(OnComplete));
    }
    sound->set_volume(Volume);
    if (AutoPlay) {
        sound->play();
    }
    return sound;
}

std::shared_ptr<kit::Sound> SoundFrontEnd::cache(const std::string& EmbeddedSound) {
    auto found = _soundCache.find(EmbeddedSound);
    if (found != _soundCache.end()) {
        return found->second;
    }
    std::shared_ptr<kit::Sound> sound = KrAssets::getSoundAsset(EmbeddedSound);
    _soundCache[EmbeddedSound] = sound;
    return sound;
}

std::shared_ptr<KrSound> SoundFrontEnd::play(const std::string& EmbeddedSound, double Volume, bool Looped,
                                             bool AutoDestroy, KrSound::Callback OnComplete) {
    std::shared_ptr<kit::Sound> platformSound = cache(EmbeddedSound);
    std::shared_ptr<KrSound> sound = list ? list->recycle(&KrSound::staticClass()) : nullptr;
    if (!sound) {
        return nullptr;
    }
    sound->loadEmbedded(platformSound, Looped, AutoDestroy, std::move(OnComplete));
    sound->set_volume(Volume);
    sound->play();
    return sound;
}

std::shared_ptr<KrSound> SoundFrontEnd::stream(const std::string& URL, double Volume, bool Looped,
                                               bool AutoDestroy, KrSound::Callback OnComplete) {
    return load({}, Volume, Looped, AutoDestroy, true, URL, std::move(OnComplete));
}

void SoundFrontEnd::pause() {
    const std::shared_ptr<SoundFrontEnd> self = weak_from_this().lock();
    if (const std::shared_ptr<KrSound> held = music; held && held->exists && held->active) {
        held->pause();
    }
    eachSound(list, [](KrSound& sound) {
        if (sound.exists && sound.active) {
            sound.pause();
        }
    });
}

void SoundFrontEnd::resume() {
    const std::shared_ptr<SoundFrontEnd> self = weak_from_this().lock();
    if (const std::shared_ptr<KrSound> held = music; held && held->exists) {
        held->resume();
    }
    eachSound(list, [](KrSound& sound) {
        if (sound.exists) {
            sound.resume();
        }
    });
}

void SoundFrontEnd::destroy(bool ForceDestroy) {
    const std::shared_ptr<SoundFrontEnd> self = weak_from_this().lock();
    if (music && (ForceDestroy || !music->persist)) {
        const std::shared_ptr<KrSound> held = std::move(music);
        music = nullptr;
        held->destroy();
    }
    eachSound(list, [ForceDestroy](KrSound& sound) {
        if (ForceDestroy || !sound.persist) {
            sound.destroy();
        }
    });
}

void SoundFrontEnd::update() {
    const std::shared_ptr<SoundFrontEnd> self = weak_from_this().lock();
    if (const std::shared_ptr<KrSound> held = music; held && held->active) {
        held->update();
    }
    // The list's update holds the list itself.
    if (list && list->active) {
        list->update();
    }
}

void SoundFrontEnd::onFocusLost() {
    const std::shared_ptr<SoundFrontEnd> self = weak_from_this().lock();
    if (const std::shared_ptr<KrSound> held = music) {
        held->onFocusLost();
    }
    eachSound(list, [](KrSound& sound) { sound.onFocusLost(); });
}

void SoundFrontEnd::onFocus() {
    const std::shared_ptr<SoundFrontEnd> self = weak_from_this().lock();
    if (const std::shared_ptr<KrSound> held = music) {
        held->onFocus();
    }
    eachSound(list, [](KrSound& sound) { sound.onFocus(); });
}

void SoundFrontEnd::loadSavedPrefs() {
    const std::shared_ptr<SoundFrontEnd> self = weak_from_this().lock();
    // An unbound slot has no data: every read below then gives none.
    const kit::Value data = KrG::save ? KrG::save->data : kit::Value();
    const kit::Value savedVolume = data.get("volume");
    // A value of the wrong type counts as none, so a damaged save file cannot stop the game.
    const bool usable = savedVolume.isNumber() && !std::isnan(savedVolume.asNumber());
    set_volume(usable ? savedVolume.asNumber() : 0.5);
    const kit::Value savedMute = data.get("mute");
    muted = savedMute.isBool() && savedMute.asBool();
}

double SoundFrontEnd::set_volume(double Volume) {
    // Held: the handler may put another front end in `KrG::sound`, and the volume is stored after it.
    const std::shared_ptr<SoundFrontEnd> self = weak_from_this().lock();
    // NaN fails both comparisons and would pass a plain clamp: treat it as silence.
    const double clamped = Volume >= 0 ? std::min(Volume, 1.0) : 0.0;
    if (volumeHandler) {
        // A copy: the game's handler may replace itself.
        const VolumeHandler handler = volumeHandler;
        handler(muted ? 0.0 : clamped);
    }
    volume = clamped;
    return volume;
}

} // namespace kestrel
