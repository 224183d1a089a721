#pragma once

#include "kestrel/addons/editors/tiled/TiledPropertySet.hpp"
#include "kestrel/addons/editors/tiled/TiledTile.hpp"
#include "kestrel/addons/editors/tiled/TiledTileList.hpp"
#include "kit/XmlElement.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class ByteArray;
}

namespace kestrel {

class TiledMap;

/// A tile layer of a TMX map. Its cells are decoded on first request, as CSV text or as an
/// array, and every problem with them raises kit::SourceError naming the map's file.
class TiledLayer {
public:
    static constexpr const char* BASE64_CHARS =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    /// The most cells a layer may declare: the declared size bounds what decoding may allocate.
    static constexpr std::int64_t MAX_CELLS = std::int64_t(1) << 24;

    /// Decodes base64 text, skipping blanks and line breaks between groups of four characters.
    /// Raises kit::Error for a character outside the alphabet, misplaced padding, or a last
    /// group that is cut short.
    static std::shared_ptr<kit::ByteArray> base64ToByteArray(std::string_view data);

    TiledLayer() = default;
    virtual ~TiledLayer() = default;
    /// Reads the layer's attributes; the map owns the layer and outlives it.
    void construct(const kit::XmlElement& source, TiledMap* parent);

    TiledMap* map = nullptr;
    std::string name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double opacity = 1;
    bool visible = true;
    std::shared_ptr<TiledPropertySet> properties;
    /// One entry per cell resolved so far; none for cells of no tile set.
    TiledTileList tiles;
    kit::XmlElement _xmlData;
    std::optional<std::string> csvData;
    std::optional<std::vector<std::int32_t>> tileArray;

    /// The layer's base64 data decoded (and inflated with "zlib"), or null for another encoding.
    virtual std::shared_ptr<kit::ByteArray> getByteArrayData();
    /// The global id of the cell's tile set, or 0; appends the resolved tile to `tiles`.
    virtual std::int32_t resolveTile(std::uint32_t GlobalTileId);
    /// CSV text of resolved ids, each followed by a comma, each row by a line break.
    virtual std::string resolveCsvTiles(std::string_view CsvData);
    virtual const std::string& get_csvData();
    /// The resolved ids, row by row; exactly width x height of them.
    virtual const std::vector<std::int32_t>& get_tileArray();

private:
    // Global ids some tile set answers for, [first, end).
    struct GidRange {
        std::int64_t first;
        std::int64_t end;
    };
    // The ids the map's sets answer for, as disjoint ranges sorted by their first id.
    std::vector<GidRange> gidRanges() const;
    static bool held(std::int32_t tilesetID, const std::vector<GidRange>& ranges);
    std::int32_t resolveTile(std::uint32_t GlobalTileId, const std::vector<GidRange>& ranges);
    [[noreturn]] void fail(const std::string& message) const;
    std::int64_t declaredCells() const;
};

} // namespace kestrel
