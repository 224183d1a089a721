#include "TiledLevelThree.hpp"

#include "MapThreeState.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/group/KrGroup.hpp"


void TiledLevelThree::construct(const std::string& tiledLevel) {
    TiledMap::construct(tiledLevel);
    _source = tiledLevel;
    foregroundTiles = kestrel::make<kestrel::KrGroup>();
    backgroundTiles = kestrel::make<kestrel::KrGroup>();
    LevelBuilder::buildTileLayers(*this, _source, *foregroundTiles, *backgroundTiles, collidableTileLayers);
}

void TiledLevelThree::loadObjects(MapThreeState& state) {
    LevelBuilder::loadObjects(*this, _source, state);
}

void TiledLevelThree::loadObject(const kestrel::TiledObject& o, const kestrel::TiledObjectGroup&, MapThreeState& state) {
    LevelBuilder::loadObject<true>(*this, _source, o, state, EXIT_PICTURE);
}

bool TiledLevelThree::collideWithLevel(const std::shared_ptr<kestrel::KrObject>& obj,
                             const LevelBuilder::OverlapCallback& notifyCallback,
                             const LevelBuilder::ProcessCallback& processCallback) {
    return LevelBuilder::collide(collidableTileLayers, obj, notifyCallback, processCallback);
}
