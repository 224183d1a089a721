#include "TiledLevelFour.hpp"

#include "MapFourState.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/group/KrGroup.hpp"


void TiledLevelFour::construct(const std::string& tiledLevel) {
    TiledMap::construct(tiledLevel);
    _source = tiledLevel;
    foregroundTiles = kestrel::make<kestrel::KrGroup>();
    backgroundTiles = kestrel::make<kestrel::KrGroup>();
    LevelBuilder::buildTileLayers(*this, _source, *foregroundTiles, *backgroundTiles, collidableTileLayers);
}

void TiledLevelFour::loadObjects(MapFourState& state) {
    LevelBuilder::loadObjects(*this, _source, state);
}

void TiledLevelFour::loadObject(const kestrel::TiledObject& o, const kestrel::TiledObjectGroup&, MapFourState& state) {
    LevelBuilder::loadObject<true>(*this, _source, o, state, EXIT_PICTURE);
}

bool TiledLevelFour::collideWithLevel(const std::shared_ptr<kestrel::KrObject>& obj,
                             const LevelBuilder::OverlapCallback& notifyCallback,
                             const LevelBuilder::ProcessCallback& processCallback) {
    return LevelBuilder::collide(collidableTileLayers, obj, notifyCallback, processCallback);
}
