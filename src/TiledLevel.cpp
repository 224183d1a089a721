/*
 * Instantiates mission one's level class here, once, for the header's extern template.
 */
#include "TiledLevel.hpp"

#include "MapOneState.hpp"

template class MissionLevel<TiledLevel, MapOneState, false>;
