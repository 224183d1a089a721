/*
 * Instantiates mission three's level class here, once, for the header's extern template.
 */
#include "TiledLevelThree.hpp"

#include "MapThreeState.hpp"

template class MissionLevel<TiledLevelThree, MapThreeState, true>;
