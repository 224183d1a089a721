#pragma once

#include "MissionLevel.hpp"

class TiledLevelTwo;
class MapTwoState;

extern template class MissionLevel<TiledLevelTwo, MapTwoState, true>;

/// The level of mission two: its TMX map read into the tile layers and objects of MapTwoState.
class TiledLevelTwo : public MissionLevel<TiledLevelTwo, MapTwoState, true> {
public:
    static constexpr const char* EXIT_PICTURE = "assets/images/exit.png";
};
