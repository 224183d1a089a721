#pragma once

#include "LevelBuilder.hpp"

#include "kestrel/addons/editors/tiled/TiledMap.hpp"

#include <memory>
#include <string>

namespace kestrel {
class KrGroup;
class KrObject;
class TiledObject;
class TiledObjectGroup;
} // namespace kestrel

class MapFourState;

/// The level of mission four, read from a TMX map: its tile layers as tile maps, and its objects as
/// the hero, the components, the exit, the kill zone and the teleporter of MapFourState.
class TiledLevelFour : public kestrel::TiledMap {
public:
    static constexpr const char* c_PATH_LEVEL_TILESHEETS = LevelBuilder::TILESHEETS;
    static constexpr const char* EXIT_PICTURE = "assets/images/exit.png";

    TiledLevelFour() = default;
    ~TiledLevelFour() override = default;
    /// `tiledLevel`: the asset id of the TMX map. Raises a kit::Error for a layer that breaks the
    /// conventions.
    void construct(const std::string& tiledLevel);

    /// The colliding tile layers, in map order.
    std::shared_ptr<kestrel::KrGroup> foregroundTiles;
    /// The layers with the "nocollide" property, drawn over the objects.
    std::shared_ptr<kestrel::KrGroup> backgroundTiles;
    /// The same tile maps as `foregroundTiles`; null for a map without colliding layers.
    LevelBuilder::TileLayers collidableTileLayers;

    /// Every object of every object group, in map order. Raises a kit::Error naming the map when
    /// it has no hero or no exit.
    virtual void loadObjects(MapFourState& state);
    virtual void loadObject(const kestrel::TiledObject& o, const kestrel::TiledObjectGroup& g, MapFourState& state);
    /// Only the first colliding layer stops anything. Separation when `processCallback` is null.
    virtual bool collideWithLevel(const std::shared_ptr<kestrel::KrObject>& obj,
                                  const LevelBuilder::OverlapCallback& notifyCallback = nullptr,
                                  const LevelBuilder::ProcessCallback& processCallback = nullptr);

private:
    std::string _source;
};
