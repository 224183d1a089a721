/*
 * Reads a Tiled tile set from XML, either a "tileset" element inside a map or the text of a
 * separate tile set file, into the set's fields. All three construct overloads end in read, which
 * resets the grid defaults, takes firstGID, then the image, tile size, set properties and per-tile
 * properties, and finally derives the grid and tile count. The gid methods map between global ids
 * and local ids using firstGID and numTiles. getRect places a local id on the grid that read
 * computed.
 */
#include "kestrel/addons/editors/tiled/TiledTileSet.hpp"

#include "kestrel/addons/editors/tiled/TiledNumber.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"
#include "kit/XmlDocument.hpp"
#include "kit/XmlElement.hpp"

namespace kestrel {

void TiledTileSet::construct(const kit::XmlElement& data) {
    read(data);
}

void TiledTileSet::construct(const kit::ByteArray& data, const std::string& source) {
    // The parsed document is kept as a member, so it outlives the element that read takes from it.
    _document = kit::XmlDocument::parse(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.length()), source);
    read(_document->root().node("tileset"));
}

void TiledTileSet::construct(const kit::Value& data) {
    if (!data.isString()) {
        throw kit::Error("Unknown TMX tileset format");
    }
    const std::string& text = data.asString();
    // The string's bytes are copied into a ByteArray and parsed, with "TMX tile set" passed as the
    // source label.
    construct(kit::ByteArray(std::vector<std::uint8_t>(text.begin(), text.end())), "TMX tile set");
}

void TiledTileSet::read(const kit::XmlElement& element) {
    // Reset on every read, so an element that only names a source file keeps one row, one column
    // and the large default count.
    numCols = 1;
    numRows = 1;
    numTiles = 0xFFFFFF;
    firstGID = element.has("firstgid") ? TiledNumber::toInt(element.att("firstgid")) : 1;
    // A source attribute means the set lives in its own file: only firstGID and the defaults above
    // are set here.
    if (element.has("source")) {
        return;
    }
    const kit::XmlElement image = element.node("image");
    imageSource = image.att("source");
    const std::int32_t imageWidth = TiledNumber::toInt(image.att("width"));
    const std::int32_t imageHeight = TiledNumber::toInt(image.att("height"));
    name = element.att("name");
    // A missing tile size stays 0, which skips the grid computation below.
    tileWidth = element.has("tilewidth") ? TiledNumber::toInt(element.att("tilewidth")) : 0;
    tileHeight = element.has("tileheight") ? TiledNumber::toInt(element.att("tileheight")) : 0;
    spacing = element.has("spacing") ? TiledNumber::toInt(element.att("spacing")) : 0;
    margin = element.has("margin") ? TiledNumber::toInt(element.att("margin")) : 0;

    // A fresh set on each read; every "properties" child is passed to extend in document order.
    properties = std::make_shared<TiledPropertySet>();
    for (const kit::XmlElement& set : element.nodes("properties")) {
        properties->extend(set);
    }
    tileProps.clear();
    // Tiles without an id or with a negative id are skipped; a repeated id replaces the earlier
    // entry.
    for (const kit::XmlElement& tile : element.nodes("tile")) {
        if (!tile.has("id")) {
            continue;
        }
        const std::int32_t id = TiledNumber::toInt(tile.att("id"));
        if (id < 0) {
            continue;
        }
        auto set = std::make_shared<TiledPropertySet>();
        for (const kit::XmlElement& props : tile.nodes("properties")) {
            set->extend(props);
        }
        tileProps[id] = set;
    }
    // Integer division drops leftover pixels, and spacing and margin are not counted: a 100×64
    // image of 32×32 tiles gives numRows 3, numCols 2, numTiles 6.
    if (tileWidth > 0 && tileHeight > 0) {
        numRows = imageWidth / tileWidth;
        numCols = imageHeight / tileHeight;
        const std::int64_t tiles = std::int64_t(numRows) * numCols;
        // A negative image size gives no tiles; one too large for the count is a broken file.
        if (tiles > INT32_MAX) {
            element.fail("tile set " + name + " has " + std::to_string(tiles) + " tiles: too many");
        }
        numTiles = static_cast<std::int32_t>(std::max<std::int64_t>(tiles, 0));
    }
}

// Summed in 64 bits so a firstGID near the int32 limit cannot overflow; firstGID 10 with numTiles
// 6 covers gids 10 to 15.
bool TiledTileSet::hasGid(std::int64_t Gid) const {
    return firstGID <= Gid && Gid < std::int64_t(firstGID) + numTiles;
}

// With firstGID 10, gid 10 gives 1; toGid(0) gives 10 back.
std::int32_t TiledTileSet::fromGid(std::int32_t Gid) const {
    return static_cast<std::int32_t>(std::int64_t(Gid) - firstGID + 1);
}

std::int32_t TiledTileSet::toGid(std::int32_t Id) const {
    return static_cast<std::int32_t>(std::int64_t(Id) + firstGID);
}

std::shared_ptr<TiledPropertySet> TiledTileSet::getPropertiesByGid(std::int64_t Gid) const {
    return getProperties(Gid - firstGID);
}

std::shared_ptr<TiledPropertySet> TiledTileSet::getProperties(std::int64_t Id) const {
    // Ids outside the int32 range return null rather than being narrowed onto some other key.
    if (Id < 0 || Id > INT32_MAX) {
        return nullptr;
    }
    const auto found = tileProps.find(static_cast<std::int32_t>(Id));
    return found != tileProps.end() ? found->second : nullptr;
}

kit::Rectangle TiledTileSet::getRect(std::int32_t Id) const {
    // numRows is at most 0 only when the image is narrower than one tile, and the check keeps the
    // modulo and division below from dividing by zero.
    if (numRows <= 0) {
        return kit::Rectangle(0, 0, 0, 0);
    }
    // With numRows 4 and 16×16 tiles, id 6 lands at (32, 16).
    return kit::Rectangle(static_cast<double>(Id % numRows) * tileWidth,
                          static_cast<double>(Id / numRows) * tileHeight, 0, 0);
}

} // namespace kestrel
