#pragma once

#include "kestrel/KrState.hpp"

#include <cstdint>
#include <string_view>

/// Holds the game's one music track: a state that is never shown, made once at start-up and
/// kept in Reg::musicState, whose operations start and pause the music.
class MusicState : public kestrel::KrState {
    KIT_CLASS(MusicState, kestrel::KrState)
public:
    static constexpr std::string_view TRACK = "assets/music/Tordle_-_RIROVODE_parte1.wav";

    MusicState() = default;
    ~MusicState() override = default;

    std::int32_t bgmusic = 0;

    void destroy() override;
    void update() override;
    void create() override;

    /// Plays the track from its beginning, looped, at full volume; it survives state switches.
    virtual void start();
    /// The same as `pause`.
    virtual void play();
    /// Pauses the music and every other sound that is playing.
    virtual void pause();
};
