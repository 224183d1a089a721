/*
 * Instantiates mission two's level class here, once, for the header's extern template.
 */
#include "TiledLevelTwo.hpp"

#include "MapTwoState.hpp"

template class MissionLevel<TiledLevelTwo, MapTwoState, true>;
