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

} // namespace

SoundFrontEnd::~SoundFrontEnd() = default;

void SoundFrontEnd::construct() {
    list = make<KrTypedGroup<KrSound>>();
}

void SoundFrontEnd::playMusic(const KrSound::Source& Music, double Volume, bool Looped) {
    if (!music) {
        music = make<KrSound>();
    } else if (music->active) {
        music->stop();
    }
    music->loadEmbedded(Music, Looped);
    music->set_volume(Volume);
    music->persist = true;
    music->play();
}

std::shared_ptr<KrSound> SoundFrontEnd::load(const KrSound::Source& EmbeddedSound, double Volume, bool Looped,
                                             bool AutoDestroy, bool AutoPlay,
                                             const std::optional<std::string>& URL,
                                             KrSound::Callback OnComplete) {
    const bool withSound = hasSound(EmbeddedSound);
    if (!withSound && !URL) {
        return nullptr;
    }
    std::shared_ptr<KrSound> sound = list->recycle(&KrSound::staticClass());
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
    std::shared_ptr<KrSound> sound = list->recycle(&KrSound::staticClass());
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
    if (music && music->exists && music->active) {
        music->pause();
    }
    for (std::int32_t i = 0; i < list->length; ++i) {
        std::shared_ptr<KrSound> sound = (*list->members)[static_cast<std::size_t>(i)];
        if (sound && sound->exists && sound->active) {
            sound->pause();
        }
    }
}

void SoundFrontEnd::resume() {
    if (music && music->exists) {
        music->resume();
    }
    for (std::int32_t i = 0; i < list->length; ++i) {
        std::shared_ptr<KrSound> sound = (*list->members)[static_cast<std::size_t>(i)];
        if (sound && sound->exists) {
            sound->resume();
        }
    }
}

void SoundFrontEnd::destroy(bool ForceDestroy) {
    if (music && (ForceDestroy || !music->persist)) {
        music->destroy();
        music = nullptr;
    }
    for (std::int32_t i = 0; i < list->length; ++i) {
        std::shared_ptr<KrSound> sound = (*list->members)[static_cast<std::size_t>(i)];
        if (sound && (ForceDestroy || !sound->persist)) {
            sound->destroy();
        }
    }
}

void SoundFrontEnd::update() {
    if (music && music->active) {
        music->update();
    }
    if (list && list->active) {
        list->update();
    }
}

void SoundFrontEnd::onFocusLost() {
    if (music) {
        music->onFocusLost();
    }
    for (std::int32_t i = 0; i < list->length; ++i) {
        std::shared_ptr<KrSound> sound = (*list->members)[static_cast<std::size_t>(i)];
        if (sound) {
            sound->onFocusLost();
        }
    }
}

void SoundFrontEnd::onFocus() {
    if (music) {
        music->onFocus();
    }
    for (std::int32_t i = 0; i < list->length; ++i) {
        std::shared_ptr<KrSound> sound = (*list->members)[static_cast<std::size_t>(i)];
        if (sound) {
            sound->onFocus();
        }
    }
}

void SoundFrontEnd::loadSavedPrefs() {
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
    // NaN fails both comparisons and would pass a plain clamp: treat it as silence.
    const double clamped = Volume >= 0 ? std::min(Volume, 1.0) : 0.0;
    if (volumeHandler) {
        volumeHandler(muted ? 0.0 : clamped);
    }
    volume = clamped;
    return volume;
}

} // namespace kestrel
