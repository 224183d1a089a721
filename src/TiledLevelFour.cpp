/*
 * Instantiates mission four's level class here, once, for the header's extern template.
 */
#include "TiledLevelFour.hpp"

#include "MapFourState.hpp"

template class MissionLevel<TiledLevelFour, MapFourState, true>;
