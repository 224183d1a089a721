#pragma once

#include "kestrel/addons/editors/tiled/TiledPropertySet.hpp"
#include "kit/Value.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {
class XmlDocument;
}

namespace kestrel {

class TiledLayer;
class TiledObjectGroup;
class TiledTileSet;

/// A map in the TMX format, read whole by `construct`: its attributes and properties, tile sets,
/// tile layers (whose cells decode on request) and object groups.
///
/// A map named by a string is the id of a text asset, looked up through the asset manifest only;
/// no path in the file (a tile set's image or source) is ever opened by the reader. Every broken
/// file raises kit::SourceError naming the file and the problem.
class TiledMap {
public:
    /// The most cells the layers of one map may declare together: what decoding them all may
    /// allocate stays bounded however many layers a file holds.
    static constexpr std::int64_t MAX_CELLS = std::int64_t(1) << 26;

    TiledMap() = default;
    virtual ~TiledMap() = default;
    TiledMap(const TiledMap&) = delete;
    TiledMap& operator=(const TiledMap&) = delete;

    /// An asset id (a string) or a parsed document (`kit::XmlDocument`); anything else raises
    /// "Unknown TMX map format".
    void construct(const kit::Value& data);
    void construct(const std::string& assetId);
    void construct(std::shared_ptr<kit::XmlDocument> document);

    std::string version;
    std::string orientation;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::int32_t fullWidth = 0;
    std::int32_t fullHeight = 0;
    std::shared_ptr<TiledPropertySet> properties;
    std::unordered_map<std::string, bool> noLoadHash;
    /// By name, iterated in name order.
    std::map<std::string, std::shared_ptr<TiledTileSet>> tilesets;
    std::vector<std::shared_ptr<TiledLayer>> layers;
    std::vector<std::shared_ptr<TiledObjectGroup>> objectGroups;

    virtual std::shared_ptr<TiledTileSet> getTileSet(const std::string& name) const;
    /// The last layer of that name, or null.
    virtual std::shared_ptr<TiledLayer> getLayer(const std::string& name) const;
    virtual std::shared_ptr<TiledObjectGroup> getObjectGroup(const std::string& name) const;
    /// The first tile set whose range holds the gid as given, flag bits included; or null.
    virtual std::shared_ptr<TiledTileSet> getGidOwner(std::int64_t gid) const;

    /// The parsed file; the layers decode from it.
    const std::shared_ptr<kit::XmlDocument>& document() const { return _document; }

private:
    std::shared_ptr<kit::XmlDocument> _document;
};

} // namespace kestrel
