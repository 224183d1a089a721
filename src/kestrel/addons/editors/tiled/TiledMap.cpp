/*
 * Reads a TMX map into its size fields, properties, tile sets, layers and object groups, in that
 * order. The string overload fetches the text through KrAssets and parses it, and the Value
 * overload only dispatches, so all reading happens in the document overload. The map's "noload"
 * property is read before any children and names up to two tile sets, layers or object groups to
 * skip. Size checks on the map, on each tile set and on the running total of layer cells fail
 * through the element before oversized data is kept. The lookup methods scan the containers built
 * here.
 */
#include "kestrel/addons/editors/tiled/TiledMap.hpp"

#include "kestrel/addons/editors/tiled/TiledLayer.hpp"
#include "kestrel/addons/editors/tiled/TiledNumber.hpp"
#include "kestrel/addons/editors/tiled/TiledObjectGroup.hpp"
#include "kestrel/addons/editors/tiled/TiledTileSet.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kit/Error.hpp"
#include "kit/SourceError.hpp"
#include "kit/XmlDocument.hpp"
#include "kit/XmlElement.hpp"

namespace kestrel {

namespace {

// Strips spaces, tabs, carriage returns and line feeds from both ends; text that is all blanks
// gives an empty string.
std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    // The length runs from the first to the last non-blank inclusive: for "  ab " first is 2, last
    // is 3, so two characters are kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

void TiledMap::construct(const kit::Value& data) {
    if (data.isString()) {
        construct(data.asString());
        return;
    }
    if (auto document = data.asObjectOf<kit::XmlDocument>()) {
        construct(document);
        return;
    }
    // Set before throwing, so the map's properties are an empty set rather than null even when
    // construction fails.
    properties = std::make_shared<TiledPropertySet>();
    throw kit::Error("Unknown TMX map format");
}

void TiledMap::construct(const std::string& assetId) {
    // Done before the lookup for the same reason: a failed read still leaves an empty property
    // set.
    properties = std::make_shared<TiledPropertySet>();
    std::optional<std::string> text = KrAssets::getText(assetId);
    if (!text) {
        throw kit::SourceError(assetId, "no TMX map of that id can be read through the asset manifest");
    }
    construct(kit::XmlDocument::parse(*text, assetId));
}

void TiledMap::construct(std::shared_ptr<kit::XmlDocument> document) {
    properties = std::make_shared<TiledPropertySet>();
    if (!document) {
        throw kit::Error("Unknown TMX map format");
    }
    // Kept because layers decode their cells from the parsed file later, on request.
    _document = std::move(document);
    const kit::XmlElement source = _document->root().node("map");
    version = source.attOr("version", "unknown");
    orientation = source.attOr("orientation", "orthogonal");
    width = TiledNumber::toInt(source.att("width"));
    height = TiledNumber::toInt(source.att("height"));
    tileWidth = TiledNumber::toInt(source.att("tilewidth"));
    tileHeight = TiledNumber::toInt(source.att("tileheight"));
    // Multiplied in 64 bits so a product such as 100000 x 100000 tiles does not wrap before it is
    // compared with INT32_MAX.
    const std::int64_t pixelsWide = std::int64_t(width) * tileWidth;
    const std::int64_t pixelsHigh = std::int64_t(height) * tileHeight;
    // Zero sizes pass; only negative sizes or a pixel extent past INT32_MAX fail.
    if (width < 0 || height < 0 || tileWidth < 0 || tileHeight < 0 || pixelsWide > INT32_MAX ||
        pixelsHigh > INT32_MAX) {
        source.fail("map of " + std::to_string(width) + " x " + std::to_string(height) + " tiles of " +
                    std::to_string(tileWidth) + " x " + std::to_string(tileHeight) +
                    " pixels is not a usable size");
    }
    // After the check, neither cast can truncate.
    fullWidth = static_cast<std::int32_t>(pixelsWide);
    fullHeight = static_cast<std::int32_t>(pixelsHigh);

    // Cleared so that constructing the same map a second time does not keep the entries of the
    // first.
    noLoadHash.clear();
    tilesets.clear();
    layers.clear();
    objectGroups.clear();

    for (const kit::XmlElement& set : source.nodes("properties")) {
        properties->extend(set);
    }
    if (std::optional<std::string> noLoad = properties->get("noload")) {
        // Cut once, at the first separator only: at most two names.
        const std::size_t cut = noLoad->find_first_of(",;|");
        // For a noload of "trees, rocks; water", the cut falls at the first comma, so the names
        // are "trees" and "rocks; water".
        noLoadHash[trim(noLoad->substr(0, cut))] = true;
        if (cut != std::string::npos) {
            noLoadHash[trim(noLoad->substr(cut + 1))] = true;
        }
    }
    // Only the upper bound is checked for a set. A later set with the same name replaces the
    // earlier one in the map.
    for (const kit::XmlElement& element : source.nodes("tileset")) {
        const std::string name = element.att("name");
        if (noLoadHash.count(name) != 0) {
            continue;
        }
        auto set = std::make_shared<TiledTileSet>();
        set->construct(element);
        // A layer's tile map cuts its tiles at its set's size (taking the width for a height of
        // 0), and the camera and the world follow the tile map: a set must not make the map
        // larger than the map's own size may be, or any file could make the world as large as it
        // liked.
        const std::int32_t setTileHeight = set->tileHeight > 0 ? set->tileHeight : set->tileWidth;
        // For a map 1000 tiles wide, a set of 4000000-pixel tiles gives 4000000000 pixels, which
        // is past INT32_MAX and fails.
        const std::int64_t setPixelsWide = std::int64_t(width) * set->tileWidth;
        const std::int64_t setPixelsHigh = std::int64_t(height) * setTileHeight;
        if (setPixelsWide > INT32_MAX || setPixelsHigh > INT32_MAX) {
            element.fail("tile set " + name + " of " + std::to_string(set->tileWidth) + " x " +
                         std::to_string(set->tileHeight) + " pixel tiles makes the map of " +
                         std::to_string(width) + " x " + std::to_string(height) + " tiles " +
                         std::to_string(setPixelsWide) + " x " + std::to_string(setPixelsHigh) +
                         " pixels: not a usable size");
        }
        tilesets[name] = std::move(set);
    }
    // Each layer is bounded alone; so is the map, or many layers of the largest size would
    // decode to gigabytes from a small file.
    std::int64_t cells = 0;
    for (const kit::XmlElement& element : source.nodes("layer")) {
        if (noLoadHash.count(element.att("name")) != 0) {
            continue;
        }
        auto layer = std::make_shared<TiledLayer>();
        layer->construct(element, this);
        // A layer too large alone fails on its own when decoded, with its own message.
        const std::int64_t layerCells = std::int64_t(layer->width) * layer->height;
        // Empty layers and layers over TiledLayer::MAX_CELLS add nothing. Four layers of 4096 x
        // 4096 (2^24 cells each) reach MAX_CELLS exactly and pass; a fifth fails.
        if (layer->width > 0 && layer->height > 0 && layerCells <= TiledLayer::MAX_CELLS) {
            cells += layerCells;
        }
        // Checked after each layer is added, so the message names the layer that pushed the total
        // over.
        if (cells > MAX_CELLS) {
            source.fail("layers of more than " + std::to_string(MAX_CELLS) + " cells in all (at layer " +
                        layer->name + ")");
        }
        // Kept in document order; several layers may share a name.
        layers.push_back(std::move(layer));
    }
    for (const kit::XmlElement& element : source.nodes("objectgroup")) {
        if (noLoadHash.count(element.att("name")) != 0) {
            continue;
        }
        auto group = std::make_shared<TiledObjectGroup>();
        group->construct(element, this);
        objectGroups.push_back(std::move(group));
    }
}

std::shared_ptr<TiledTileSet> TiledMap::getTileSet(const std::string& name) const {
    const auto found = tilesets.find(name);
    return found != tilesets.end() ? found->second : nullptr;
}

std::shared_ptr<TiledLayer> TiledMap::getLayer(const std::string& name) const {
    std::shared_ptr<TiledLayer> result;
    for (const auto& layer : layers) {
        if (layer->name == name) {
            result = layer;
        }
    }
    return result;
}

// Like getLayer, the whole list is scanned and the last match is kept; this gives null when no
// group has that name.
std::shared_ptr<TiledObjectGroup> TiledMap::getObjectGroup(const std::string& name) const {
    std::shared_ptr<TiledObjectGroup> result;
    for (const auto& group : objectGroups) {
        if (group->name == name) {
            result = group;
        }
    }
    return result;
}

// Sets are tried in name order, so when ranges overlap, the set whose name sorts first wins. Null
// entries are skipped.
std::shared_ptr<TiledTileSet> TiledMap::getGidOwner(std::int64_t gid) const {
    for (const auto& [name, set] : tilesets) {
        if (set && set->hasGid(gid)) {
            return set;
        }
    }
    return nullptr;
}

} // namespace kestrel
