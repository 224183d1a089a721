#pragma once

#include "MissionLevel.hpp"

class TiledLevelFour;
class MapFourState;

extern template class MissionLevel<TiledLevelFour, MapFourState, true>;

/// The level of mission four: its TMX map read into the tile layers and objects of MapFourState.
class TiledLevelFour : public MissionLevel<TiledLevelFour, MapFourState, true> {
public:
    static constexpr const char* EXIT_PICTURE = "assets/images/exit.png";
};
