#pragma once

#include "MissionLevel.hpp"

class TiledLevelFive;
class MapFiveState;

extern template class MissionLevel<TiledLevelFive, MapFiveState, true>;

/// The level of mission five: its TMX map read into the tile layers and objects of MapFiveState.
class TiledLevelFive : public MissionLevel<TiledLevelFive, MapFiveState, true> {
public:
    static constexpr const char* EXIT_PICTURE = "assets/images/pcon.png";
};
