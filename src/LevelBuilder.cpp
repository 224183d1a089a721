/*
 * Turns a TMX map that has been read into game objects, following the game's conventions. Each
 * tile layer becomes a tile map, using the tile set named by the layer's "tileset" property.
 * Objects become the hero, zones, components or the exit according to their type, compared in
 * lowercase. Errors from the map, or from loading its pictures, are thrown again with the map's
 * source name in front. Tile maps that collide are kept in a shared list, which collide later
 * tests against an object.
 */
#include "LevelBuilder.hpp"

#include "kestrel/addons/editors/tiled/TiledLayer.hpp"
#include "kestrel/addons/editors/tiled/TiledPropertySet.hpp"
#include "kestrel/addons/editors/tiled/TiledTileSet.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <algorithm>
#include <cctype>

using kestrel::KrG;
using kestrel::make;

namespace {

// Keeps only what follows the last slash or backslash: "maps/x/t.png" gives "t.png", and a name
// with no slash comes back whole.
std::string withoutFolders(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Matches on the tile set's own name, not on its key in the map, and returns the first match in
// iteration order. It returns null when nothing matches.
std::shared_ptr<kestrel::TiledTileSet> tileSetNamed(kestrel::TiledMap& map, const std::string& name) {
    for (const auto& [key, tileSet] : map.tilesets) {
        if (tileSet && tileSet->name == name) {
            return tileSet;
        }
    }
    return nullptr;
}

} // namespace

void LevelBuilder::buildTileLayers(kestrel::TiledMap& map, const std::string& source,
                                   kestrel::KrGroup& foreground, kestrel::KrGroup& background,
                                   TileLayers& collidable) {
    KrG::camera->setBounds(0, 0, map.fullWidth, map.fullHeight, true);
    for (const auto& layer : map.layers) {
        if (!layer) {
            continue;
        }
        // Every tile layer needs this property. A missing property, or one that names no tile set,
        // stops the whole build with an error that names the source.
        const auto tileSetName = layer->properties->get("tileset");
        if (!tileSetName) {
            throw kit::Error(source + ": 'tileset' property not defined for the '" + layer->name +
                             "' layer. Please add the property to the layer.");
        }
        const auto tileSet = tileSetNamed(map, *tileSetName);
        if (!tileSet) {
            throw kit::Error(source + ": Tileset '" + *tileSetName +
                             " not found. Did you mispell the 'tilesheet' property in " + layer->name +
                             "' layer?");
        }
        // The image is looked for in the tile-sheet folder, whatever folder the map names.
        const std::string picture = std::string(TILESHEETS) + withoutFolders(tileSet->imageSource);
        auto tiles = make<kestrel::KrTilemap>();
        // The tile map's size comes from the map's width and height, not from the layer's.
        tiles->widthInTiles = map.width;
        tiles->heightInTiles = map.height;
        naming(source, [&] {
            return tiles->loadMap(layer->get_tileArray(), picture, tileSet->tileWidth, tileSet->tileHeight,
                                  kestrel::KrTilemap::OFF, 1, 1, 1);
        });
        if (layer->properties->contains("nocollide")) {
            background.add(tiles);
        } else {
            // The list is made only when the first colliding layer is found, so it stays null when
            // every layer has "nocollide". collide treats a null list and an empty list alike.
            if (!collidable) {
                collidable = std::make_shared<std::vector<std::shared_ptr<kestrel::KrTilemap>>>();
            }
            foreground.add(tiles);
            collidable->push_back(tiles);
        }
    }
}

bool LevelBuilder::collide(const TileLayers& collidable, const std::shared_ptr<kestrel::KrObject>& object,
                           const OverlapCallback& notify, const ProcessCallback& process) {
    if (!collidable || collidable->empty()) {
        return false;
    }
    // Only the first colliding tile map is tested. When no process callback is given,
    // KrObject::separate is used as the process step.
    return KrG::overlap(collidable->front(), object, notify,
                        process ? process : ProcessCallback(&kestrel::KrObject::separate));
}

void LevelBuilder::position(kestrel::TiledMap& map, const std::string& source,
                            const kestrel::TiledObject& object, double& x, double& y) {
    x = object.x;
    y = object.y;
    // A gid other than -1 marks a tile object, whose y in the editor is its bottom edge. For
    // example, at y 200 with 16-pixel tiles, the top is at 184.
    if (object.gid != -1) {
        const auto owner = map.getGidOwner(object.gid);
        if (!owner) {
            throw kit::Error(source + ": the tile of object '" + object.name + "' belongs to no tile set");
        }
        y -= owner->tileHeight;
    }
}

std::shared_ptr<kestrel::KrSprite> LevelBuilder::makeHero(double x, double y) {
    auto hero = make<kestrel::KrSprite>(x, y);
    hero->loadGraphic("assets/images/player.png", true, 32, 32);
    hero->animation->add("l", {2, 1, 0}, 6, false);
    hero->animation->add("r", {5, 4, 3}, 6, false);
    hero->animation->add("idle", {3}, 6, false);
    hero->animation->play("idle");
    hero->maxVelocity->set(160, 400);
    hero->acceleration->set_y(400);
    // Horizontal drag is four times the top horizontal speed: 160 x 4 = 640.
    hero->drag->set_x(hero->maxVelocity->x * 4);
    return hero;
}

std::shared_ptr<kestrel::KrSprite> LevelBuilder::makeComponent(kestrel::TiledMap& map,
                                                               const std::string& source,
                                                               const kestrel::TiledObject& object, double x,
                                                               double y) {
    // Components must be tile objects. The picture is the owning tile set's image under TILESHEETS
    // with its folders kept, unlike for tile layers.
    if (object.gid == -1) {
        throw kit::Error(source + ": the \"coin\" object '" + object.name + "' has no tile");
    }
    const auto owner = map.getGidOwner(object.gid);
    if (!owner) {
        throw kit::Error(source + ": the tile of object '" + object.name + "' belongs to no tile set");
    }
    const std::string picture = std::string(TILESHEETS) + owner->imageSource;
    return naming(source, [&] { return make<kestrel::KrSprite>(x, y, picture); });
}

std::shared_ptr<kestrel::KrSprite> LevelBuilder::makeExit(const std::string& source, double x, double y,
                                                          const char* picture) {
    auto exit = naming(source, [&] { return make<kestrel::KrSprite>(x, y, picture); });
    // The exit is made and returned switched off, and stays that way until the level turns it on.
    exit->set_exists(false);
    return exit;
}

std::shared_ptr<kestrel::KrObject> LevelBuilder::makeZone(const kestrel::TiledObject& object, double x,
                                                          double y) {
    return make<kestrel::KrObject>(x, y, object.width, object.height);
}

void LevelBuilder::requireHeroAndExit(const std::string& source, bool hasHero, bool hasExit) {
    // The hero is checked first, so a map that lacks both reports only the missing "player_start".
    if (!hasHero) {
        throw kit::Error(source + ": the map has no \"player_start\" object");
    }
    if (!hasExit) {
        throw kit::Error(source + ": the map has no \"exit\" object");
    }
}

std::string LevelBuilder::lowerCase(const std::string& text) {
    std::string lower = text;
    // Each char goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF. Types then match regardless of case, so "Player_Start" matches
    // "player_start".
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}
