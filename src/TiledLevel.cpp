#include "TiledLevel.hpp"

#include "MapOneState.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/group/KrGroup.hpp"


void TiledLevel::construct(const std::string& tiledLevel) {
    TiledMap::construct(tiledLevel);
    _source = tiledLevel;
    foregroundTiles = kestrel::make<kestrel::KrGroup>();
    backgroundTiles = kestrel::make<kestrel::KrGroup>();
    LevelBuilder::buildTileLayers(*this, _source, *foregroundTiles, *backgroundTiles, collidableTileLayers);
}

void TiledLevel::loadObjects(MapOneState& state) {
    LevelBuilder::loadObjects(*this, _source, state);
}

void TiledLevel::loadObject(const kestrel::TiledObject& o, const kestrel::TiledObjectGroup&, MapOneState& state) {
    LevelBuilder::loadObject<false>(*this, _source, o, state, EXIT_PICTURE);
}

bool TiledLevel::collideWithLevel(const std::shared_ptr<kestrel::KrObject>& obj,
                             const LevelBuilder::OverlapCallback& notifyCallback,
                             const LevelBuilder::ProcessCallback& processCallback) {
    return LevelBuilder::collide(collidableTileLayers, obj, notifyCallback, processCallback);
}
