/*
 * Instantiates mission five's level class here, once, for the header's extern template.
 */
#include "TiledLevelFive.hpp"

#include "MapFiveState.hpp"

template class MissionLevel<TiledLevelFive, MapFiveState, true>;
