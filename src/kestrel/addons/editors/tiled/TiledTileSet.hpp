#pragma once

#include "kestrel/addons/editors/tiled/TiledPropertySet.hpp"
#include "kit/Rectangle.hpp"
#include "kit/Value.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace kit {
class ByteArray;
class XmlDocument;
class XmlElement;
} // namespace kit

namespace kestrel {

/// A tile set of a TMX map: the range of global ids it answers for, its image as the map names
/// it, and its properties. The image is only named here; whoever loads it looks the name up as
/// an asset id.
class TiledTileSet {
public:
    TiledTileSet() = default;
    virtual ~TiledTileSet() = default;

    /// From a "tileset" element of a map.
    void construct(const kit::XmlElement& data);
    /// From the text of a separate tile set file, read as its document's "tileset" child.
    void construct(const kit::ByteArray& data, const std::string& source);
    /// A string is taken as a tile set file's text; anything else raises "Unknown TMX tileset format".
    void construct(const kit::Value& data);

    std::int32_t firstGID = 1;
    std::string name;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::int32_t spacing = 0;
    std::int32_t margin = 0;
    std::string imageSource;
    std::int32_t numTiles = 0xFFFFFF;
    /// Tiles across the image.
    std::int32_t numRows = 1;
    /// Tiles down the image.
    std::int32_t numCols = 1;
    std::shared_ptr<TiledPropertySet> properties;
    /// Per-tile properties by local id. Kept sparse: an id in the file must not size an array.
    std::map<std::int32_t, std::shared_ptr<TiledPropertySet>> tileProps;

    virtual bool hasGid(std::int64_t Gid) const;
    /// Gid - firstGID + 1: the set's first tile counts as 1.
    virtual std::int32_t fromGid(std::int32_t Gid) const;
    /// Id + firstGID: the set's first tile counts as 0.
    virtual std::int32_t toGid(std::int32_t Id) const;
    virtual std::shared_ptr<TiledPropertySet> getPropertiesByGid(std::int64_t Gid) const;
    virtual std::shared_ptr<TiledPropertySet> getProperties(std::int64_t Id) const;
    /// A zero-sized rectangle at the tile's place in the image (no spacing or margin).
    virtual kit::Rectangle getRect(std::int32_t Id) const;

private:
    void read(const kit::XmlElement& element);
    std::shared_ptr<kit::XmlDocument> _document;
};

} // namespace kestrel
