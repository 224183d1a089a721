#include "TiledLevelTwo.hpp"

#include "MapTwoState.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/group/KrGroup.hpp"


void TiledLevelTwo::construct(const std::string& tiledLevel) {
    TiledMap::construct(tiledLevel);
    _source = tiledLevel;
    foregroundTiles = kestrel::make<kestrel::KrGroup>();
    backgroundTiles = kestrel::make<kestrel::KrGroup>();
    LevelBuilder::buildTileLayers(*this, _source, *foregroundTiles, *backgroundTiles, collidableTileLayers);
}

void TiledLevelTwo::loadObjects(MapTwoState& state) {
    LevelBuilder::loadObjects(*this, _source, state);
}

void TiledLevelTwo::loadObject(const kestrel::TiledObject& o, const kestrel::TiledObjectGroup&, MapTwoState& state) {
    LevelBuilder::loadObject<true>(*this, _source, o, state, EXIT_PICTURE);
}

bool TiledLevelTwo::collideWithLevel(const std::shared_ptr<kestrel::KrObject>& obj,
                             const LevelBuilder::OverlapCallback& notifyCallback,
                             const LevelBuilder::ProcessCallback& processCallback) {
    return LevelBuilder::collide(collidableTileLayers, obj, notifyCallback, processCallback);
}
