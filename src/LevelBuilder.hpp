#pragma once

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/addons/editors/tiled/TiledMap.hpp"
#include "kestrel/addons/editors/tiled/TiledObject.hpp"
#include "kestrel/addons/editors/tiled/TiledObjectGroup.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kit/Error.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {
class KrTilemap;
}

/// What the five level classes (TiledLevel ... TiledLevelFive) share: the game's conventions on
/// top of the TMX reader. Tile layers become tile maps, sorted by their "nocollide" property;
/// objects become the hero, the components, the exit, the kill zone and the teleporter of a
/// mission state. A map that breaks the conventions is an error naming the map.
class LevelBuilder {
public:
    LevelBuilder() = delete;

    /// The folder of the tile-sheet images and of the component images.
    static constexpr const char* TILESHEETS = "assets/tiled/";

    using TileLayers = std::shared_ptr<std::vector<std::shared_ptr<kestrel::KrTilemap>>>;
    using OverlapCallback =
        std::function<void(const std::shared_ptr<kestrel::KrObject>&, const std::shared_ptr<kestrel::KrObject>&)>;
    using ProcessCallback =
        std::function<bool(const std::shared_ptr<kestrel::KrObject>&, const std::shared_ptr<kestrel::KrObject>&)>;

    /// Camera and world bounds to the map, then one tile map per tile layer, in map order: into
    /// `background` with the "nocollide" property, else into `foreground` and `collidable`.
    static void buildTileLayers(kestrel::TiledMap& map, const std::string& source, kestrel::KrGroup& foreground,
                                kestrel::KrGroup& background, TileLayers& collidable);

    /// The first colliding tile map against `object`; false at once without one.
    static bool collide(const TileLayers& collidable, const std::shared_ptr<kestrel::KrObject>& object,
                        const OverlapCallback& notify, const ProcessCallback& process);

    /// Where an object stands: a tile object's y is its bottom edge in the editor.
    static void position(kestrel::TiledMap& map, const std::string& source, const kestrel::TiledObject& object,
                         double& x, double& y);
    static std::shared_ptr<kestrel::KrSprite> makeHero(double x, double y);
    /// The whole image of the tile set that owns the object's tile.
    static std::shared_ptr<kestrel::KrSprite> makeComponent(kestrel::TiledMap& map, const std::string& source,
                                                            const kestrel::TiledObject& object, double x, double y);
    /// Hidden until the last component is collected.
    static std::shared_ptr<kestrel::KrSprite> makeExit(const std::string& source, double x, double y,
                                                       const char* picture);
    /// A zone tested for overlap only: neither drawn nor updated.
    static std::shared_ptr<kestrel::KrObject> makeZone(const kestrel::TiledObject& object, double x, double y);

    /// A mission cannot play without a hero and an exit.
    static void requireHeroAndExit(const std::string& source, bool hasHero, bool hasExit);
    /// Runs `load`; a picture that cannot be had (not in the manifest, or broken) is an error
    /// naming the map as well as the picture.
    template <class Load>
    static auto naming(const std::string& source, Load&& load) {
        try {
            return load();
        } catch (const kit::Error& error) {
            throw kit::Error(source + ": " + error.what());
        }
    }
    static std::string lowerCase(const std::string& text);

    /// The objects of every object group, in map order, given to `state` by type. `teleports`:
    /// whether "teleport" objects mean anything to this level.
    template <class Level, class State>
    static void loadObjects(Level& level, const std::string& source, State& state) {
        for (const auto& group : level.objectGroups) {
            if (!group) {
                continue;
            }
            for (const auto& object : group->objects) {
                if (object) {
                    level.loadObject(*object, *group, state);
                }
            }
        }
        requireHeroAndExit(source, state.player != nullptr, state.exit != nullptr);
    }

    template <bool Teleports, class State>
    static void loadObject(kestrel::TiledMap& map, const std::string& source, const kestrel::TiledObject& object,
                           State& state, const char* exitPicture) {
        double x = 0;
        double y = 0;
        position(map, source, object, x, y);
        const std::string type = lowerCase(object.type);
        if (type == "player_start") {
            auto hero = makeHero(x, y);
            kestrel::KrG::camera->follow(hero);
            state.player = hero;
            state.add(hero);
        } else if (type == "floor") {
            state.floor = makeZone(object, x, y);
        } else if (type == "coin") {
            state.coins->add(makeComponent(map, source, object, x, y));
        } else if (type == "exit") {
            auto exit = makeExit(source, x, y, exitPicture);
            state.exit = exit;
            state.add(exit);
        } else if constexpr (Teleports) {
            if (type == "teleport") {
                state.teleport = makeZone(object, x, y);
            }
        }
    }
};
