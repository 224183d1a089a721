/*
 * Reads one layer element of a Tiled map. `construct` takes the layer's attributes and properties
 * and keeps its data node; the cell data is read only on request, either as CSV text through
 * `get_csvData` or as base64, optionally zlib-compressed, through `getByteArrayData` and
 * `get_tileArray`. Either path is checked against the declared width × height, and both results
 * are cached after the first read. Each global tile id is looked up in the map's tilesets, merged
 * into sorted id ranges. The raw id goes into `tiles` together with whether a set holds it, and
 * the layer yields the masked id, or 0 when no set holds it. Problems are reported through `fail`,
 * against the data node.
 */
#include "kestrel/addons/editors/tiled/TiledLayer.hpp"

#include "kestrel/addons/editors/tiled/TiledMap.hpp"
#include "kestrel/addons/editors/tiled/TiledNumber.hpp"
#include "kestrel/addons/editors/tiled/TiledTileSet.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"
#include "kit/SourceError.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace kestrel {

namespace {

// Codes of the lookup table: `INVALID` for characters outside the alphabet, `SPACE` for skippable
// whitespace, and `PAD` for the character at index 64 of `BASE64_CHARS`; any code below `PAD` is a
// 6-bit digit.
constexpr std::uint8_t INVALID = 0xFF;
constexpr std::uint8_t SPACE = 0xFE;
constexpr std::uint8_t PAD = 64;

constexpr std::array<std::uint8_t, 256> makeLookup() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) {
        entry = INVALID;
    }
    constexpr std::string_view chars = TiledLayer::BASE64_CHARS;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // Each alphabet character maps to its index, so with the table built at compile time,
        // decoding costs one table read per character.
        table[static_cast<unsigned char>(chars[i])] = static_cast<std::uint8_t>(i);
    }
    table[' '] = SPACE;
    table['\n'] = SPACE;
    table['\r'] = SPACE;
    return table;
}

constexpr std::array<std::uint8_t, 256> LOOKUP = makeLookup();

// Decodes into out; the text of the problem when the data is not base64.
std::string decodeBase64(std::string_view data, std::vector<std::uint8_t>& out) {
    out.clear();
    // Four characters carry three bytes, so 8 characters reserve 6 bytes.
    out.reserve(data.size() / 4 * 3);
    const std::size_t length = data.size();
    std::size_t position = 0;
    bool padded = false;
    const auto* text = reinterpret_cast<const unsigned char*>(data.data());
    // Only complete groups of four are decoded here; leftovers are checked after the loop.
    while (position + 3 < length) {
        const std::uint8_t a0 = LOOKUP[text[position]];
        // Whitespace is skipped only where a group would start.
        if (a0 == SPACE) {
            ++position;
            continue;
        }
        const std::uint8_t a1 = LOOKUP[text[position + 1]];
        const std::uint8_t a2 = LOOKUP[text[position + 2]];
        const std::uint8_t a3 = LOOKUP[text[position + 3]];
        // `INVALID` and `SPACE` both have the top bit set, while digits and `PAD` stay below 0x80,
        // so a single test catches any of the four that is not a digit or padding.
        if (((a0 | a1 | a2 | a3) & 0x80) != 0) {
            std::size_t bad = position;
            // The scan moves past digits and padding to report the offset of the first offending
            // character, not that of its group.
            while (LOOKUP[text[bad]] <= PAD) {
                ++bad;
            }
            return "base64 data has a character outside the base64 alphabet at offset " + std::to_string(bad);
        }
        // Padding may only fill the last one or two places of the last group: `=` in the first two
        // places, a padded third place with a digit after it, or any group after a padded one is
        // rejected.
        if (padded || a0 == PAD || a1 == PAD || (a2 == PAD && a3 != PAD)) {
            return "base64 data has padding in the middle of the data at offset " + std::to_string(position);
        }
        // The four 6-bit digits form 24 bits, split into three bytes; for example, a0 = 16 and a1
        // = 20 give the first byte (16 << 2) | (20 >> 4) = 65. A padded fourth place yields two
        // bytes, and a padded third place yields one.
        out.push_back(static_cast<std::uint8_t>((a0 << 2) | (a1 >> 4)));
        if (a2 < PAD) {
            out.push_back(static_cast<std::uint8_t>(((a1 & 15) << 4) | (a2 >> 2)));
            if (a3 < PAD) {
                out.push_back(static_cast<std::uint8_t>(((a2 & 3) << 6) | a3));
            } else {
                padded = true;
            }
        } else {
            padded = true;
        }
        position += 4;
    }
    // Trailing characters that cannot form a group are allowed only when all of them are
    // whitespace.
    for (; position < length; ++position) {
        if (LOOKUP[text[position]] != SPACE) {
            return "base64 data ends in a group of fewer than four characters";
        }
    }
    return {};
}

} // namespace

std::shared_ptr<kit::ByteArray> TiledLayer::base64ToByteArray(std::string_view data) {
    auto bytes = std::make_shared<kit::ByteArray>();
    const std::string problem = decodeBase64(data, bytes->bytes());
    if (!problem.empty()) {
        throw kit::Error(problem);
    }
    // Readers then start from the first decoded byte.
    bytes->position = 0;
    return bytes;
}

void TiledLayer::construct(const kit::XmlElement& source, TiledMap* parent) {
    properties = std::make_shared<TiledPropertySet>();
    map = parent;
    name = source.att("name");
    // Missing x and y default to 0, a missing opacity defaults to 1.0, and the layer is visible
    // unless `visible` is exactly "0".
    x = source.has("x") ? TiledNumber::toInt(source.att("x")) : 0;
    y = source.has("y") ? TiledNumber::toInt(source.att("y")) : 0;
    width = TiledNumber::toInt(source.att("width"));
    height = TiledNumber::toInt(source.att("height"));
    visible = !source.has("visible") || source.att("visible") != "0";
    opacity = source.has("opacity") ? TiledNumber::toFloat(source.att("opacity")) : 1.0;
    tiles.clear();
    // Each properties element is merged in document order.
    for (const kit::XmlElement& set : source.nodes("properties")) {
        properties->extend(set);
    }
    if (!source.hasNode("data")) {
        source.fail("Error loading TiledLayer level data");
    }
    _xmlData = source.node("data");
}

void TiledLayer::fail(const std::string& message) const {
    _xmlData.fail(message);
}

std::int64_t TiledLayer::declaredCells() const {
    // The product is taken in 64 bits, so a layer of 70000 × 70000 reaches the `MAX_CELLS` test
    // instead of wrapping around in 32 bits.
    const std::int64_t cells = std::int64_t(width) * height;
    if (width < 0 || height < 0 || cells > MAX_CELLS) {
        fail("layer " + name + " of " + std::to_string(width) + " x " + std::to_string(height) +
             " tiles is not a usable size (at most " + std::to_string(MAX_CELLS) + " cells)");
    }
    return cells;
}

std::shared_ptr<kit::ByteArray> TiledLayer::getByteArrayData() {
    // Null for any other encoding, such as csv; `get_tileArray` relies on this to report the wrong
    // encoding.
    if (_xmlData.att("encoding") != "base64") {
        return nullptr;
    }
    const bool compressed = _xmlData.has("compression");
    // The only compression accepted is zlib; with no compression attribute, the decoded bytes are
    // used as they are.
    if (compressed && _xmlData.att("compression") != "zlib") {
        fail("TiledLayer - data compression type not supported!");
    }
    // The size is checked before any decoding, so an unusable size is reported first, and its cell
    // count gives the inflated size.
    const std::int64_t cells = declaredCells();
    auto bytes = std::make_shared<kit::ByteArray>();
    const std::string problem = decodeBase64(_xmlData.innerData(), bytes->bytes());
    if (!problem.empty()) {
        fail("layer " + name + ": " + problem);
    }
    if (compressed) {
        try {
            // Given cells × 4, the number of bytes the layer's cells take.
            bytes->uncompress(static_cast<std::size_t>(cells) * 4);
        } catch (const kit::Error& error) {
            fail("layer " + name + ": " + error.what());
        }
    }
    bytes->position = 0;
    return bytes;
}

std::vector<TiledLayer::GidRange> TiledLayer::gidRanges() const {
    std::vector<GidRange> ranges;
    if (map != nullptr) {
        for (const auto& [setName, set] : map->tilesets) {
            // Sets with no tiles are left out; a set covers ids in [firstGID, firstGID +
            // numTiles).
            if (set && set->numTiles > 0) {
                ranges.push_back({set->firstGID, std::int64_t(set->firstGID) + set->numTiles});
            }
        }
    }
    // Whether any set holds an id is all a cell needs, so overlapping ranges merge into one and
    // a cell costs a binary search, however many sets the map declares.
    std::sort(ranges.begin(), ranges.end(),
              [](const GidRange& a, const GidRange& b) { return a.first < b.first; });
    std::vector<GidRange> merged;
    for (const GidRange& range : ranges) {
        // Ranges that overlap or touch are merged: [1,11), [11,20) and [30,40) become [1,20) and
        // [30,40).
        if (!merged.empty() && range.first <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, range.end);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

bool TiledLayer::held(std::int32_t tilesetID, const std::vector<GidRange>& ranges) {
    // The last range starting at or before the id is the only one that can hold it.
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), std::int64_t(tilesetID),
                         [](std::int64_t id, const GidRange& range) { return id < range.first; });
    // Using those ranges, id 25 finds [1,20) as the previous range but lies past its end, so it is
    // not held; an id below the first range has no previous range at all.
    return after != ranges.begin() && tilesetID < std::prev(after)->end;
}

std::int32_t TiledLayer::resolveTile(std::uint32_t GlobalTileId) {
    return resolveTile(GlobalTileId, gidRanges());
}

std::int32_t TiledLayer::resolveTile(std::uint32_t GlobalTileId, const std::vector<GidRange>& ranges) {
    // The top three bits are cleared before the lookup, but `tiles` keeps the full value.
    const auto tilesetID = static_cast<std::int32_t>(GlobalTileId & 0x1FFFFFFFu);
    if (held(tilesetID, ranges)) {
        tiles.push(GlobalTileId, true);
        return tilesetID;
    }
    tiles.push(GlobalTileId, false);
    return 0;
}

std::string TiledLayer::resolveCsvTiles(std::string_view CsvData) {
    std::string result;
    // The output is sized a quarter above the input, leaving room for the trailing commas it adds.
    result.reserve(CsvData.size() + CsvData.size() / 4);
    // The sets' ranges, read once for the whole text.
    const std::vector<GidRange> ranges = gidRanges();
    std::size_t start = 0;
    while (true) {
        const std::size_t end = CsvData.find('\n', start);
        const std::string_view row =
            CsvData.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t cellStart = 0;
        // The `<=` still reads the field after a final comma; an empty field such as "1,,2" or
        // "1,2," yields no cell.
        while (cellStart <= row.size()) {
            const std::size_t comma = row.find(',', cellStart);
            const std::string_view cell = row.substr(
                cellStart, comma == std::string_view::npos ? std::string_view::npos : comma - cellStart);
            if (!cell.empty()) {
                // Each resolved id is followed by a comma and each row by a newline, so "1,2\n3"
                // becomes "a,b,\nc,\n", where a, b and c stand for the resolved ids.
                result += std::to_string(resolveTile(TiledNumber::toUInt(cell), ranges));
                result += ',';
            }
            if (comma == std::string_view::npos) {
                break;
            }
            cellStart = comma + 1;
        }
        result += '\n';
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return result;
}

const std::string& TiledLayer::get_csvData() {
    if (!csvData) {
        if (_xmlData.att("encoding") != "csv") {
            fail("Must use CSV encoding in order to get CSV data.");
        }
        std::string text = _xmlData.innerData();
        // Count the cells the way resolving reads them: every non-empty field between commas.
        std::int64_t cells = 0;
        std::size_t fieldStart = 0;
        // Commas and newlines both end a field, and empty fields are not counted: "1,2,\n3,4"
        // holds 4 cells, matching what `resolveCsvTiles` reads.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ',' || text[i] == '\n') {
                if (i > fieldStart) {
                    ++cells;
                }
                fieldStart = i + 1;
            }
        }
        if (cells != declaredCells()) {
            fail("layer " + name + " holds " + std::to_string(cells) + " cells, not " +
                 std::to_string(width) + " x " + std::to_string(height));
        }
        // The text is cached only once its count matches, so later calls skip both the check and
        // the copy.
        csvData = std::move(text);
    }
    return *csvData;
}

const std::vector<std::int32_t>& TiledLayer::get_tileArray() {
    if (!tileArray) {
        std::shared_ptr<kit::ByteArray> bytes = getByteArrayData();
        if (!bytes) {
            fail("Must use Base64 encoding (with or without zlip compression) in order to get 1D Array.");
        }
        const std::size_t length = bytes->length();
        // Cells are 32 bits each, so any remainder means the data is cut off or malformed.
        if (length % 4 != 0) {
            fail("layer " + name + ": " + std::to_string(length) +
                 " bytes of cell data are not a whole number of "
                 "32-bit cells");
        }
        const std::int64_t cells = static_cast<std::int64_t>(length / 4);
        if (cells != declaredCells()) {
            fail("layer " + name + " holds " + std::to_string(cells) + " cells, not " +
                 std::to_string(width) + " x " + std::to_string(height));
        }
        // The cells resolved as resolveTile does, in one pass without a call per cell.
        std::vector<std::int32_t> values(static_cast<std::size_t>(cells));
        const std::vector<GidRange> ranges = gidRanges();
        // `tiles` grows by all the cells at once, and the two sequences it returns are filled per
        // cell below.
        const auto [ids, found] = tiles.extend(static_cast<std::size_t>(cells));
        const std::uint8_t* data = bytes->data();
        for (std::size_t i = 0; i < static_cast<std::size_t>(cells); ++i) {
            const std::uint8_t* cell = data + i * 4;
            // Cells are stored little-endian: bytes 05 00 00 00 give 5.
            const std::uint32_t raw = std::uint32_t(cell[0]) | (std::uint32_t(cell[1]) << 8) |
                                      (std::uint32_t(cell[2]) << 16) | (std::uint32_t(cell[3]) << 24);
            const auto tilesetID = static_cast<std::int32_t>(raw & 0x1FFFFFFFu);
            const bool inSet = held(tilesetID, ranges);
            ids[i] = raw;
            found[i] = inSet ? 1 : 0;
            // The array holds the masked id when a set holds it and 0 otherwise, as `resolveTile`
            // returns.
            values[i] = inSet ? tilesetID : 0;
        }
        tileArray = std::move(values);
    }
    return *tileArray;
}

} // namespace kestrel
