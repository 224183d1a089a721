#pragma once

#include "LevelBuilder.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/addons/editors/tiled/TiledMap.hpp"
#include "kestrel/group/KrGroup.hpp"

#include <memory>
#include <string>

namespace kestrel {
class KrObject;
class TiledObject;
class TiledObjectGroup;
} // namespace kestrel

/// What the five level classes are: a mission's TMX map, its tile layers as tile maps and its
/// objects as the hero, the components, the exit, the kill zone and (with `Teleporter`) the
/// teleporter of the mission state `State`. `Level` is the level class itself, which names its
/// exit picture (`Level::EXIT_PICTURE`). Each level instantiates it once, in its own source.
template <class Level, class State, bool Teleporter>
class MissionLevel : public kestrel::TiledMap {
public:
    static constexpr const char* c_PATH_LEVEL_TILESHEETS = LevelBuilder::TILESHEETS;

    MissionLevel() = default;
    ~MissionLevel() override = default;
    /// `tiledLevel`: the asset id of the TMX map. Raises a kit::Error for a layer that breaks the
    /// conventions.
    void construct(const std::string& tiledLevel) {
        TiledMap::construct(tiledLevel);
        _source = tiledLevel;
        foregroundTiles = kestrel::make<kestrel::KrGroup>();
        backgroundTiles = kestrel::make<kestrel::KrGroup>();
        LevelBuilder::buildTileLayers(*this, _source, *foregroundTiles, *backgroundTiles,
                                      collidableTileLayers);
    }

    /// The colliding tile layers, in map order.
    std::shared_ptr<kestrel::KrGroup> foregroundTiles;
    /// The layers with the "nocollide" property, drawn over the objects.
    std::shared_ptr<kestrel::KrGroup> backgroundTiles;
    /// The same tile maps as `foregroundTiles`; null for a map without colliding layers.
    LevelBuilder::TileLayers collidableTileLayers;

    /// Every object of every object group, in map order. Raises a kit::Error naming the map when
    /// it has no hero or no exit.
    virtual void loadObjects(State& state) { LevelBuilder::loadObjects(*this, _source, state); }
    virtual void loadObject(const kestrel::TiledObject& o, const kestrel::TiledObjectGroup&, State& state) {
        LevelBuilder::loadObject<Teleporter>(*this, _source, o, state, Level::EXIT_PICTURE);
    }
    /// Only the first colliding layer stops anything. Separation when `processCallback` is null.
    virtual bool collideWithLevel(const std::shared_ptr<kestrel::KrObject>& obj,
                                  const LevelBuilder::OverlapCallback& notifyCallback = nullptr,
                                  const LevelBuilder::ProcessCallback& processCallback = nullptr) {
        return LevelBuilder::collide(collidableTileLayers, obj, notifyCallback, processCallback);
    }

private:
    std::string _source;
};
