#pragma once

#include "kit/Value.hpp"

#include <cstdint>
#include <memory>
#include <vector>

class MusicState;

/// The game's registry: progress through the five missions and the music switch, kept in memory
/// for as long as the program runs. Nothing of it is saved.
class Reg {
public:
    Reg() = delete;

    /// Highest mission number the world map lets the player choose.
    static std::int32_t availableMap;
    /// 1 once the mission is won.
    static std::int32_t mapOneStatus;
    static std::int32_t mapTwoStatus;
    static std::int32_t mapThreeStatus;
    static std::int32_t mapFourStatus;
    static std::int32_t mapFiveStatus;
    /// 0 while the music is meant to play, 1 after the player switched it off.
    static std::int32_t musicOn;
    /// The one music holder, made at start-up.
    static std::shared_ptr<MusicState> musicState;
    static std::vector<kit::Value> levels;
    static std::int32_t level;
    static std::vector<kit::Value> scores;
    static std::int32_t score;
    static std::vector<kit::Value> saves;

    /// The values at program start: mission one open, nothing won, music on.
    static void staticInit();
};
