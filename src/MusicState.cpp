#include "MusicState.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kit/Class.hpp"

#include <string>

KIT_DEFINE_CLASS(MusicState, "MusicState")

namespace {

// The sound front end learns to play music with the sound subsystem; until it can, starting and
// pausing the music do nothing and the game runs silent.
template <class Sound>
void playMusic(const std::shared_ptr<Sound>& sound, const std::string& track) {
    if constexpr (requires(Sound & s) { s.playMusic(track, 1.0, true); }) {
        if (sound)
            sound->playMusic(track, 1.0, true);
    }
}

template <class Sound>
void pauseSounds(const std::shared_ptr<Sound>& sound) {
    if constexpr (requires(Sound & s) { s.pause(); }) {
        if (sound)
            sound->pause();
    }
}

} // namespace

void MusicState::destroy() {
    KrState::destroy();
}

void MusicState::update() {
    KrState::update();
}

void MusicState::create() {
    KrState::create();
    bgmusic = 0;
}

void MusicState::start() {
    playMusic(kestrel::KrG::sound, std::string(TRACK));
}

void MusicState::play() {
    pause();
}

void MusicState::pause() {
    pauseSounds(kestrel::KrG::sound);
}
