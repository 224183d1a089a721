#pragma once

#include "MissionLevel.hpp"

class TiledLevel;
class MapOneState;

extern template class MissionLevel<TiledLevel, MapOneState, false>;

/// The level of mission one: its TMX map read into the tile layers and objects of MapOneState,
/// which has no teleporter (the map's "teleport" objects mean nothing here).
class TiledLevel : public MissionLevel<TiledLevel, MapOneState, false> {
public:
    static constexpr const char* EXIT_PICTURE = "assets/images/exit.png";
};
