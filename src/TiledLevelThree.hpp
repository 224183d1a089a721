#pragma once

#include "MissionLevel.hpp"

class TiledLevelThree;
class MapThreeState;

extern template class MissionLevel<TiledLevelThree, MapThreeState, true>;

/// The level of mission three: its TMX map read into the tile layers and objects of MapThreeState.
class TiledLevelThree : public MissionLevel<TiledLevelThree, MapThreeState, true> {
public:
    static constexpr const char* EXIT_PICTURE = "assets/images/exit.png";
};
