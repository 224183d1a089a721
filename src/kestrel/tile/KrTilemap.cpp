#include "kestrel/tile/KrTilemap.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrGroupMembers.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/tile/KrTile.hpp"
#include "kestrel/tile/KrTilemapBuffer.hpp"
#include "kestrel/util/KrCallbackPoint.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace kestrel {

KIT_DEFINE_CLASS(KrTilemap, "kestrel.tile.KrTilemap")

std::shared_ptr<KrTilemapBuffer> KrTilemap::_helperBuffer;

namespace {

using ResizeListener = KrSignalListener<void(std::int32_t, std::int32_t)>;

// A whole-number cell coordinate from a double, kept far inside 64-bit range so that objects at
// absurd positions cannot overflow the arithmetic; NaN gives none.
constexpr double COORD_LIMIT = 1e15;

bool toCell(double value, std::int64_t& out) {
    if (std::isnan(value)) {
        return false;
    }
    out = static_cast<std::int64_t>(std::clamp(value, -COORD_LIMIT, COORD_LIMIT));
    return true;
}

// One CSV field as the loader reads it: a field without a number is 0.
std::int32_t parseField(std::string_view field) {
    std::int32_t value = 0;
    KrNumber::parseInt(field, value);
    return value;
}

std::string kindName(const kit::Value& value) {
    if (value.isNone()) {
        return "null";
    }
    if (value.isBool()) {
        return "Bool";
    }
    if (value.isInt()) {
        return "Int";
    }
    if (value.isNumber()) {
        return "Float";
    }
    if (value.isList()) {
        return "Array";
    }
    if (value.isRecord()) {
        return "Object";
    }
    if (auto object = value.asObject()) {
        return object->getClass().name();
    }
    return "Function";
}

} // namespace

void KrTilemap::staticInit() {
    _helperBuffer = std::make_shared<KrTilemapBuffer>();
}

void KrTilemap::construct() {
    KrObject::construct();
    collisionType = KrCollisionType::TILEMAP;
    _buffers.clear();
    _flashPoint = kit::Point();
    _helperPoint = kit::Point();
    set_immovable(true);
    set_moves(false);
    scale = make<KrCallbackPoint>([this](KrCallbackPoint* p) { setScaleXCallback(p); },
                                  [this](KrCallbackPoint* p) { setScaleYCallback(p); },
                                  [this](KrCallbackPoint* p) { setScaleXYCallback(p); });
    scale->set(1, 1);
    if (KrG::signals && KrG::signals->gameResized) {
        _resizeSignal = KrG::signals->gameResized;
        KrG::signals->gameResized->add(ResizeListener::method(this, &KrTilemap::onGameResize));
    }
}

KrTilemap::~KrTilemap() {
    stopListening();
}

void KrTilemap::stopListening() {
    // The signal holds the map by address: it must not outlive the map's place in the list.
    if (auto signal = _resizeSignal.lock()) {
        signal->remove(ResizeListener::method(this, &KrTilemap::onGameResize));
    }
    _resizeSignal.reset();
}

void KrTilemap::destroy() {
    ++_loads;
    _flashPoint = kit::Point();
    _flashRect = kit::Rectangle();
    for (const std::shared_ptr<KrTile>& tile : _tileObjects) {
        if (tile) {
            tile->destroy();
        }
    }
    _tileObjects.clear();
    for (const std::shared_ptr<KrTilemapBuffer>& buffer : _buffers) {
        if (buffer) {
            buffer->destroy();
        }
    }
    _buffers.clear();
    _data.clear();
    _rectIDs.clear();
    framesData = nullptr;
    set_cachedGraphics(nullptr);
    region = nullptr;
    if (scale) {
        scale->destroy();
        scale = nullptr;
    }
    stopListening();
    KrObject::destroy();
}

// ---- loading ------------------------------------------------------------------------------------

KrTilemap* KrTilemap::loadMap(const MapData& Data, const KrGraphic& TileGraphic, std::int32_t TileWidth,
                              std::int32_t TileHeight, std::int32_t AutoTile, std::int32_t StartingIndex,
                              std::int32_t DrawIndex, std::int32_t CollideIndex) {
    // A destroyed map stays destroyed: it has let go of its scale, and a tile callback or a
    // handler may still hold it and ask it to load the next room.
    if (scale == nullptr) {
        return this;
    }
    ++_loads;
    auto_ = AutoTile;
    _startingIndex = StartingIndex <= 0 ? 0 : StartingIndex;
    readCells(Data);
    if (auto_ != OFF) {
        _startingIndex = 1;
        DrawIndex = 1;
        CollideIndex = 1;
    }
    mapCells();
    cutTileSheet(TileGraphic, TileWidth, TileHeight);
    makeTileObjects(DrawIndex, CollideIndex);

    _scaledTileWidth = _tileWidth * scale->x;
    _scaledTileHeight = _tileHeight * scale->y;
    set_width(widthInTiles * _scaledTileWidth);
    set_height(heightInTiles * _scaledTileHeight);

    updateFrameData();
    return this;
}

void KrTilemap::readCells(const MapData& Data) {
    const std::string* csv = Data.csv();
    const std::vector<std::int32_t>* cells = Data.cells();
    std::vector<std::int32_t> fromValue;
    std::string textFromValue;
    if (const kit::Value* value = Data.value()) {
        if (value->isString()) {
            textFromValue = value->asString();
            csv = &textFromValue;
        } else if (value->isList()) {
            const kit::ValueList& list = value->asList();
            bool allInts = true;
            for (const kit::Value& element : list) {
                if (!element.isInt()) {
                    allInts = false;
                    break;
                }
                fromValue.push_back(element.asInt());
            }
            if (allInts) {
                cells = &fromValue;
            }
        }
        if (csv == nullptr && cells == nullptr) {
            throw kit::Error("Unexpected MapData format '" + kindName(*value) +
                             "' passed into loadMap. Map data must be CSV string or Array<Int>.");
        }
    }
    if (csv != nullptr) {
        readCsv(*csv);
    } else {
        _data = *cells;
    }
    totalTiles = static_cast<std::int32_t>(_data.size());
}

void KrTilemap::readCsv(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // Splitting always yields at least one field, so every line counts as a row.
    const std::int64_t rows = static_cast<std::int64_t>(lines.size());
    const std::int64_t columns =
        static_cast<std::int64_t>(std::count(lines.front().begin(), lines.front().end(), ',')) + 1;
    if (rows * columns > MAX_CELLS) {
        throw kit::Error("Map data of " + std::to_string(columns) + " x " + std::to_string(rows) +
                         " cells passed into loadMap is larger than " + std::to_string(MAX_CELLS) + " cells");
    }
    heightInTiles = static_cast<std::int32_t>(rows);
    widthInTiles = static_cast<std::int32_t>(columns);
    _data.assign(static_cast<std::size_t>(rows * columns), 0);
    std::size_t out = 0;
    for (std::string_view line : lines) {
        std::size_t fieldStart = 0;
        for (std::int32_t column = 0; column < widthInTiles; ++column) {
            if (fieldStart > line.size()) {
                break;
            }
            const std::size_t comma = line.find(',', fieldStart);
            const std::size_t fieldEnd = comma == std::string_view::npos ? line.size() : comma;
            _data[out + static_cast<std::size_t>(column)] =
                parseField(line.substr(fieldStart, fieldEnd - fieldStart));
            fieldStart = fieldEnd + 1;
        }
        out += static_cast<std::size_t>(widthInTiles);
    }
}

void KrTilemap::mapCells() {
    if (auto_ != OFF) {
        for (std::int32_t i = 0; i < totalTiles; ++i) {
            autoTile(i);
        }
    }
    if (customTileRemap) {
        const std::vector<std::int32_t>& remap = *customTileRemap;
        for (std::int32_t& cell : _data) {
            if (cell < 0) {
                cell = 0;
            } else if (static_cast<std::size_t>(cell) < remap.size()) {
                cell = remap[static_cast<std::size_t>(cell)];
            }
        }
    }

    if (_randomIndices && _randomChoices && !_randomChoices->empty()) {
        const RandomSource random = _randomLambda ? _randomLambda : RandomSource(&KrRandom::float_);
        const std::vector<std::int32_t>& indices = *_randomIndices;
        const std::vector<std::vector<std::int32_t>>& choices = *_randomChoices;
        for (std::int32_t& cell : _data) {
            const std::int32_t old = cell;
            std::int32_t replacement = old;
            for (std::size_t j = 0; j < indices.size(); ++j) {
                if (indices[j] != old) {
                    continue;
                }
                if (j >= choices.size()) {
                    replacement = 0;
                    continue;
                }
                const std::vector<std::int32_t>& list = choices[j];
                const double k = std::trunc(static_cast<double>(list.size()) * random());
                replacement =
                    k >= 0 && k < static_cast<double>(list.size()) ? list[static_cast<std::size_t>(k)] : 0;
            }
            cell = replacement;
        }
    }
}

void KrTilemap::cutTileSheet(const KrGraphic& TileGraphic, std::int32_t TileWidth, std::int32_t TileHeight) {
    set_cachedGraphics(KrG::bitmap ? KrG::bitmap->addWithSpaces(TileGraphic, 0, 0, 1, 1) : nullptr);
    const std::shared_ptr<kit::BitmapData> sheet = cachedGraphics ? cachedGraphics->bitmap : nullptr;
    const std::int32_t sheetWidth = sheet ? sheet->width() : 0;
    const std::int32_t sheetHeight = sheet ? sheet->height() : 0;

    _tileWidth = TileWidth < 1 ? sheetHeight : TileWidth;
    _tileHeight = TileHeight < 1 ? _tileWidth : TileHeight;

    if (std::shared_ptr<TextureRegion> textureRegion = TileGraphic.textureRegion();
        textureRegion && textureRegion->region) {
        region = textureRegion->region->clone();
        if (region->tileWidth > 0) {
            _tileWidth = region->tileWidth;
        } else {
            region->tileWidth = _tileWidth;
        }
        if (region->tileHeight > 0) {
            _tileHeight = region->tileHeight;
        } else {
            region->tileHeight = _tileHeight;
        }
    } else {
        // A sheet without pixels, or tiles of size 0, gives a region with no tiles rather than a
        // division by zero.
        const std::int32_t regionWidth = _tileWidth > 0 ? (sheetWidth / _tileWidth) * _tileWidth : 0;
        const std::int32_t regionHeight = _tileHeight > 0 ? (sheetHeight / _tileHeight) * _tileHeight : 0;
        region = std::make_shared<Region>();
        region->construct(0, 0, _tileWidth, _tileHeight, 0, 0, regionWidth, regionHeight);
    }
}

void KrTilemap::makeTileObjects(std::int32_t DrawIndex, std::int32_t CollideIndex) {
    for (const std::shared_ptr<KrTile>& tile : _tileObjects) {
        if (tile) {
            tile->destroy();
        }
    }
    const std::int32_t numTiles =
        (_tileWidth > 0 && _tileHeight > 0) ? std::max(0, region->get_numTiles()) : 0;
    _tileObjects.clear();
    _tileObjects.reserve(static_cast<std::size_t>(numTiles) + static_cast<std::size_t>(_startingIndex));
    for (std::int64_t k = 0; k < std::int64_t(numTiles) + _startingIndex; ++k) {
        const auto index = static_cast<std::int32_t>(k);
        _tileObjects.push_back(make<KrTile>(this, index, static_cast<double>(_tileWidth),
                                            static_cast<double>(_tileHeight), index >= DrawIndex,
                                            index >= CollideIndex ? allowCollisions : NONE));
    }
}

void KrTilemap::setCustomTileMappings(std::shared_ptr<std::vector<std::int32_t>> mappings,
                                      std::shared_ptr<std::vector<std::int32_t>> randomIndices,
                                      std::shared_ptr<std::vector<std::vector<std::int32_t>>> randomChoices,
                                      RandomSource randomLambda) {
    customTileRemap = std::move(mappings);
    _randomIndices = std::move(randomIndices);
    _randomChoices = std::move(randomChoices);
    _randomLambda = std::move(randomLambda);
    if (_randomIndices && (!_randomChoices || _randomChoices->empty())) {
        throw kit::Error(
            "You must provide valid 'randomChoices' if you wish to randomize tilemap indicies, please "
            "read documentation of 'setCustomTileMappings' function.");
    }
}

void KrTilemap::autoTile(std::int32_t Index) {
    if (Index < 0 || Index >= static_cast<std::int32_t>(_data.size()) ||
        _data[static_cast<std::size_t>(Index)] == 0) {
        return;
    }
    const std::int32_t w = widthInTiles;
    const auto size = static_cast<std::int64_t>(_data.size());
    const auto at = [&](std::int64_t p) {
        return p >= 0 && p < size ? _data[static_cast<std::size_t>(p)] : 0;
    };
    // A map without columns has no neighbours: every side is its edge.
    const bool topRow = w <= 0 || Index - w < 0;
    const bool lastColumn = w <= 0 || Index % w == w - 1;
    const bool firstColumn = w <= 0 || Index % w == 0;
    const bool lastRow = w <= 0 || std::int64_t(Index) + w >= totalTiles;
    std::int32_t mask = 0;
    _data[static_cast<std::size_t>(Index)] = 0;
    if (topRow || at(std::int64_t(Index) - w) > 0) {
        mask += 1;
    }
    if (lastColumn || at(std::int64_t(Index) + 1) > 0) {
        mask += 2;
    }
    if (lastRow || at(std::int64_t(Index) + w) > 0) {
        mask += 4;
    }
    if (firstColumn || at(std::int64_t(Index) - 1) > 0) {
        mask += 8;
    }
    if (auto_ == ALT && mask == 15) {
        if (!firstColumn && !lastRow && at(std::int64_t(Index) + w - 1) <= 0) {
            mask = 1;
        }
        if (!firstColumn && !topRow && at(std::int64_t(Index) - w - 1) <= 0) {
            mask = 2;
        }
        if (!lastColumn && !topRow && at(std::int64_t(Index) - w + 1) <= 0) {
            mask = 4;
        }
        if (!lastColumn && !lastRow && at(std::int64_t(Index) + w + 1) <= 0) {
            mask = 8;
        }
    }
    _data[static_cast<std::size_t>(Index)] = mask + 1;
}

// ---- cells --------------------------------------------------------------------------------------

std::shared_ptr<std::vector<std::int32_t>> KrTilemap::getData(bool Simple) {
    if (!Simple) {
        // Shares ownership with the map; a map not held by a shared_ptr gives a plain view.
        return std::shared_ptr<std::vector<std::int32_t>>(weak_from_this().lock(), &_data);
    }
    auto solid = std::make_shared<std::vector<std::int32_t>>(_data.size(), 0);
    for (std::size_t i = 0; i < _data.size(); ++i) {
        const KrTile* tile = tileObjectFor(_data[i]);
        (*solid)[i] = tile != nullptr && tile->allowCollisions > 0 ? 1 : 0;
    }
    return solid;
}

std::int32_t KrTilemap::getTile(std::int32_t X, std::int32_t Y) const {
    const std::int64_t position = std::int64_t(Y) * widthInTiles + X;
    return position >= 0 && position < static_cast<std::int64_t>(_data.size())
               ? _data[static_cast<std::size_t>(position)]
               : 0;
}

std::int32_t KrTilemap::getTileByIndex(std::int32_t Index) const {
    return Index >= 0 && Index < static_cast<std::int32_t>(_data.size())
               ? _data[static_cast<std::size_t>(Index)]
               : 0;
}

std::int32_t KrTilemap::getTileCollisions(std::int32_t Index) const {
    const KrTile* tile = tileObjectFor(Index);
    return tile != nullptr ? tile->allowCollisions : NONE;
}

bool KrTilemap::setTile(std::int32_t X, std::int32_t Y, std::int32_t Tile, bool UpdateGraphics) {
    if (X >= widthInTiles || Y >= heightInTiles) {
        return false;
    }
    const std::int64_t position = std::int64_t(Y) * widthInTiles + X;
    if (position < 0 || position > INT32_MAX) {
        return false;
    }
    return setTileByIndex(static_cast<std::int32_t>(position), Tile, UpdateGraphics);
}

bool KrTilemap::setTileByIndex(std::int32_t Index, std::int32_t Tile, bool UpdateGraphics) {
    if (Index < 0 || Index >= totalTiles || Index >= static_cast<std::int32_t>(_data.size())) {
        return false;
    }
    _data[static_cast<std::size_t>(Index)] = Tile;
    if (!UpdateGraphics) {
        return true;
    }
    setDirty();
    if (auto_ == OFF) {
        updateTile(Index);
        return true;
    }
    if (widthInTiles <= 0) {
        return true;
    }
    const std::int32_t row = Index / widthInTiles;
    const std::int32_t column = Index % widthInTiles;
    for (std::int32_t r = row - 1; r <= row + 1; ++r) {
        for (std::int32_t c = column - 1; c <= column + 1; ++c) {
            if (r < 0 || r >= heightInTiles || c < 0 || c >= widthInTiles) {
                continue;
            }
            const std::int32_t position = r * widthInTiles + c;
            autoTile(position);
            updateTile(position);
        }
    }
    return true;
}

void KrTilemap::setTileProperties(std::int32_t Tile, std::int32_t AllowCollisions, TileCallback Callback,
                                  const kit::Class* CallbackFilter, std::int32_t Range) {
    if (Range <= 0) {
        Range = 1;
    }
    for (std::int64_t i = Tile; i < std::int64_t(Tile) + Range; ++i) {
        // Indices past the sheet have no tile object to carry the properties.
        if (i < 0 || i >= static_cast<std::int64_t>(_tileObjects.size())) {
            continue;
        }
        KrTile& tile = *_tileObjects[static_cast<std::size_t>(i)];
        tile.allowCollisions = AllowCollisions;
        tile.callbackFunction = Callback;
        tile.filter = CallbackFilter;
    }
}

// ---- overlap ------------------------------------------------------------------------------------

bool KrTilemap::overlapsWithCallback(const std::shared_ptr<KrObject>& Target, const ProcessCallback& Callback,
                                     bool FlipCallbackParams, KrPoint* Position) {
    if (!Target || _data.empty() || !(_scaledTileWidth > 0) || !(_scaledTileHeight > 0) || last == nullptr) {
        return false;
    }
    // Game code runs here only through the callbacks. It may let go of the last reference to this
    // map (an exit that replaces the level) or clear the caller's reference to the object (a
    // field the callback resets): before the first callback both are held for the rest of the
    // call; the callbacks get the held copy.
    const KrObject& object = *Target;
    std::shared_ptr<kit::Object> heldMap;
    std::shared_ptr<KrObject> heldTarget;
    const auto hold = [&] {
        if (!heldTarget) {
            heldMap = weak_from_this().lock();
            heldTarget = Target;
        }
    };
    const double X = Position != nullptr ? Position->x : x;
    const double Y = Position != nullptr ? Position->y : y;
    const double movedX = X - last->x;
    const double movedY = Y - last->y;
    const double sw = _scaledTileWidth;
    const double sh = _scaledTileHeight;

    std::int64_t firstColumn = 0;
    std::int64_t firstRow = 0;
    std::int64_t spanColumns = 0;
    std::int64_t spanRows = 0;
    if (!toCell(std::floor((object.x - X) / sw), firstColumn) ||
        !toCell(std::floor((object.y - Y) / sh), firstRow) ||
        !toCell(std::ceil(object.width / sw) + 1, spanColumns) ||
        !toCell(std::ceil(object.height / sh) + 1, spanRows)) {
        return false;
    }
    // Columns past the object's own span cannot touch it; stopping there keeps an object far to
    // the left of the map from walking every column between it and the map.
    const std::int64_t endColumn = std::min(
        firstColumn + spanColumns, std::clamp<std::int64_t>(firstColumn + spanColumns, 0, widthInTiles));
    const std::int64_t endRow = std::clamp<std::int64_t>(firstRow + spanRows, 0, heightInTiles);
    auto cellCount = static_cast<std::int64_t>(_data.size());
    // A callback that loads another map into this one, or destroys it, ends the walk: the cells
    // it had left belong to a map that is gone. What it found until then is the answer.
    const std::uint64_t loads = _loads;

    bool results = false;
    for (std::int64_t row = std::max<std::int64_t>(firstRow, 0); row < endRow; ++row) {
        for (std::int64_t column = firstColumn; column < endColumn; ++column) {
            const std::int64_t position = row * widthInTiles + column;
            if (position < 0 || position >= cellCount) {
                continue;
            }
            const std::int32_t value = _data[static_cast<std::size_t>(position)];
            if (value < 0) {
                continue;
            }
            const std::shared_ptr<KrTile>* slot = static_cast<std::size_t>(value) < _tileObjects.size()
                                                      ? &_tileObjects[static_cast<std::size_t>(value)]
                                                      : nullptr;
            if (slot == nullptr || !*slot) {
                continue;
            }
            KrTile& tile = **slot;
            // A tile object that game code destroyed (it is handed to callbacks) meets nothing.
            if (tile.last == nullptr) {
                continue;
            }
            tile.width = sw;
            tile.height = sh;
            tile.x = X + static_cast<double>(column) * sw;
            tile.y = Y + static_cast<double>(row) * sh;
            tile.last->x = tile.x - movedX;
            tile.last->y = tile.y - movedY;

            bool overlapFound = object.x + object.width > tile.x && object.x < tile.x + tile.width &&
                                object.y + object.height > tile.y && object.y < tile.y + tile.height;
            if (tile.allowCollisions != NONE && Callback) {
                hold();
                const std::shared_ptr<KrObject> tileObject = *slot;
                overlapFound =
                    FlipCallbackParams ? Callback(heldTarget, tileObject) : Callback(tileObject, heldTarget);
                if (_loads != loads) {
                    return results || overlapFound;
                }
            }
            if (overlapFound) {
                if (tile.callbackFunction && (tile.filter == nullptr || object.isInstanceOf(*tile.filter))) {
                    hold();
                    tile.mapIndex = static_cast<std::int32_t>(position);
                    // Both held: the callback may destroy the tile objects (with a load or a
                    // destroy) or give the tile another callback.
                    const std::shared_ptr<KrObject> tileObject = *slot;
                    const KrTile::Callback callback = tile.callbackFunction;
                    callback(tileObject, heldTarget);
                    if (_loads != loads) {
                        return results || tile.allowCollisions != NONE;
                    }
                    // The game may have resized the cells it holds through `getData`.
                    cellCount = static_cast<std::int64_t>(_data.size());
                }
                if (tile.allowCollisions != NONE) {
                    results = true;
                }
            }
        }
    }
    return results;
}

bool KrTilemap::tilemapOverlapsCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double, double,
                                        bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera) {
    if (!ObjectOrGroup) {
        return false;
    }
    const std::int32_t kind = ObjectOrGroup->collisionType;
    if (kind == KrCollisionType::OBJECT || kind == KrCollisionType::TILEMAP) {
        auto object = std::dynamic_pointer_cast<KrObject>(ObjectOrGroup);
        return object && overlapsWithCallback(object);
    }
    return overlaps(ObjectOrGroup, InScreenSpace, Camera);
}

bool KrTilemap::tilemapOverlapsAtCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double X, double Y,
                                          bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera) {
    if (!ObjectOrGroup) {
        return false;
    }
    const std::int32_t kind = ObjectOrGroup->collisionType;
    if (kind == KrCollisionType::OBJECT || kind == KrCollisionType::TILEMAP) {
        auto object = std::dynamic_pointer_cast<KrObject>(ObjectOrGroup);
        if (!object) {
            return false;
        }
        _point->set(X, Y);
        return overlapsWithCallback(object, {}, false, _point);
    }
    return overlapsAt(X, Y, ObjectOrGroup, InScreenSpace, Camera);
}

bool KrTilemap::overlaps(const std::shared_ptr<KrBasic>& ObjectOrGroup, bool InScreenSpace,
                         const std::shared_ptr<KrCamera>& Camera) {
    if (!ObjectOrGroup) {
        return false;
    }
    const std::int32_t kind = ObjectOrGroup->collisionType;
    if (kind == KrCollisionType::GROUP || kind == KrCollisionType::SPRITEGROUP) {
        if (std::shared_ptr<KrGroupMembers> group = KrGroup::resolveGroup(ObjectOrGroup)) {
            return KrGroup::overlaps(
                [this](const std::shared_ptr<KrBasic>& member, double, double, bool screen,
                       const std::shared_ptr<KrCamera>& camera) {
                    return tilemapOverlapsCallback(member, 0, 0, screen, camera);
                },
                group, 0, 0, InScreenSpace, Camera, this);
        }
    }
    // Anything that is neither an object nor a map overlaps nothing.
    if (kind != KrCollisionType::OBJECT && kind != KrCollisionType::TILEMAP) {
        return false;
    }
    return tilemapOverlapsCallback(ObjectOrGroup, 0, 0, InScreenSpace, Camera);
}

bool KrTilemap::overlapsAt(double X, double Y, const std::shared_ptr<KrBasic>& ObjectOrGroup,
                           bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera) {
    if (!ObjectOrGroup) {
        return false;
    }
    const std::int32_t kind = ObjectOrGroup->collisionType;
    if (kind == KrCollisionType::GROUP || kind == KrCollisionType::SPRITEGROUP) {
        if (std::shared_ptr<KrGroupMembers> group = KrGroup::resolveGroup(ObjectOrGroup)) {
            return KrGroup::overlaps(
                [this](const std::shared_ptr<KrBasic>& member, double atX, double atY, bool screen,
                       const std::shared_ptr<KrCamera>& camera) {
                    return tilemapOverlapsAtCallback(member, atX, atY, screen, camera);
                },
                group, X, Y, InScreenSpace, Camera, this);
        }
    }
    if (kind != KrCollisionType::OBJECT && kind != KrCollisionType::TILEMAP) {
        return false;
    }
    return tilemapOverlapsAtCallback(ObjectOrGroup, X, Y, InScreenSpace, Camera);
}

bool KrTilemap::overlapsPoint(KrPoint* Point, bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera) {
    if (Point == nullptr) {
        return false;
    }
    double position = 0;
    if (!InScreenSpace) {
        position = std::floor(std::floor((Point->y - y) / _scaledTileHeight) * widthInTiles +
                              (Point->x - x) / _scaledTileWidth);
    } else {
        const std::shared_ptr<KrCamera>& camera = Camera ? Camera : KrG::camera;
        // The caller's point itself moves by the scroll, as callers of tile maps expect.
        if (camera && camera->scroll != nullptr) {
            Point->x -= camera->scroll->x;
            Point->y -= camera->scroll->y;
        }
        getScreenXY(_point, camera);
        position = std::trunc(std::trunc((Point->y - _point->y) / _scaledTileHeight) * widthInTiles +
                              (Point->x - _point->x) / _scaledTileWidth);
        Point->putWeak();
    }
    // A zero tile size gives NaN or infinities here: no cell.
    if (!(position >= 0) || position >= static_cast<double>(_data.size())) {
        return false;
    }
    const KrTile* tile = tileObjectFor(_data[static_cast<std::size_t>(position)]);
    return tile != nullptr && tile->allowCollisions > 0;
}

KrRect* KrTilemap::getBounds(KrRect* Bounds) {
    KrRect* bounds = Bounds != nullptr ? Bounds : KrRect::get();
    return bounds->set(x, y, width, height);
}

void KrTilemap::follow(const std::shared_ptr<KrCamera>& Camera, std::int32_t Border, bool UpdateWorld) {
    const std::shared_ptr<KrCamera>& camera = Camera ? Camera : KrG::camera;
    if (!camera) {
        return;
    }
    camera->setBounds(x + Border * _scaledTileWidth, y + Border * _scaledTileHeight,
                      width - Border * _scaledTileWidth * 2, height - Border * _scaledTileHeight * 2,
                      UpdateWorld);
}

// ---- queries ------------------------------------------------------------------------------------

namespace {

// A ray samples its segment by adding a fixed step to the previous sample again and again, each
// sum rounded to a double. The walk below computes exactly those sums, but takes runs of them at
// once: the doubles between two neighbouring powers of two (a binade) are whole multiples of one
// unit, a sum that stays inside the binade is rounded to that unit, and so every addition there
// adds the same whole number of units (once one sum inside the binade has been rounded: a tie
// then leaves the value even, and every later tie goes the same way). A walk over any distance
// costs a few operations per binade.

// One binade: the exponent of its unit and its values as whole multiples of the unit. Below the
// smallest normal power of two the unit is the same on both sides of zero.
struct Binade {
    int exponent;
    std::int64_t low;
    std::int64_t high;
    bool operator==(const Binade&) const = default;
};

constexpr std::int64_t LEADING_BIT = std::int64_t(1) << (std::numeric_limits<double>::digits - 1);

Binade binadeOf(double finite) {
    constexpr int smallest = std::numeric_limits<double>::min_exponent - 1;
    constexpr int fraction = std::numeric_limits<double>::digits - 1;
    const int exponent = finite == 0 ? smallest : std::max(std::ilogb(finite), smallest);
    if (exponent == smallest) {
        return {smallest - fraction, -(2 * LEADING_BIT - 1), 2 * LEADING_BIT - 1};
    }
    if (finite > 0) {
        return {exponent - fraction, LEADING_BIT, 2 * LEADING_BIT - 1};
    }
    return {exponent - fraction, -(2 * LEADING_BIT - 1), -LEADING_BIT};
}

// Adds Step (> 0) to Value at most Limit times, each sum rounded as `Value += Step` rounds it,
// and stops at the first sum that is at least Threshold (none is, for a NaN threshold). Returns
// the number of additions.
std::int64_t climb(double& Value, double Step, double Threshold, std::int64_t Limit) {
    double value = Value;
    std::int64_t taken = 0;
    while (taken < Limit) {
        const double next = value + Step;
        if (next == value || std::isnan(next)) {
            // The step is lost in the value's precision (or the value is infinite): every further
            // sum is this one.
            taken = next >= Threshold ? taken + 1 : Limit;
            break;
        }
        const double before = value;
        value = next;
        ++taken;
        if (value >= Threshold || taken == Limit) {
            break;
        }
        // The value is the rounded sum of a value of its own binade, so it is even in a tie; from
        // here each sum inside the binade adds `stride` units, while it stays one unit inside.
        const double after = value + Step;
        if (!(after > value) || !std::isfinite(after)) {
            continue;
        }
        const Binade binade = binadeOf(value);
        if (!(binadeOf(before) == binade) || !(binadeOf(after) == binade)) {
            continue;
        }
        const auto units = [&](double v) {
            return static_cast<std::int64_t>(std::ldexp(v, -binade.exponent));
        };
        const auto valueOf = [&](std::int64_t u) {
            return std::ldexp(static_cast<double>(u), binade.exponent);
        };
        const std::int64_t first = units(value);
        const std::int64_t stride = units(after) - first;
        std::int64_t run = std::min((binade.high - 1 - first) / stride, Limit - taken);
        if (run <= 0) {
            continue;
        }
        if (valueOf(first + run * stride) >= Threshold) {
            // The first sum of the run to reach the threshold: an estimate, then the exact one.
            const double estimate = std::ceil((Threshold - value) / (after - value));
            std::int64_t k = estimate >= static_cast<double>(run) ? run
                             : estimate <= 1                      ? 1
                                                                  : static_cast<std::int64_t>(estimate);
            while (k > 1 && valueOf(first + (k - 1) * stride) >= Threshold) {
                --k;
            }
            while (valueOf(first + k * stride) < Threshold) {
                ++k;
            }
            run = k;
        }
        value = valueOf(first + run * stride);
        taken += run;
        if (value >= Threshold) {
            break;
        }
    }
    Value = value;
    return taken;
}

// One coordinate of the ray's samples.
struct SampleAxis {
    double value;
    double step;

    // Moves to the first of the next Limit samples that lies outside [Low, High) on the side the
    // step heads for, and returns true; when none does, moves Limit samples on and returns false.
    // A NaN bound is no bound. Taken is the number of samples moved.
    bool leave(double Low, double High, std::int64_t Limit, std::int64_t& Taken) {
        Taken = 0;
        if (Limit <= 0) {
            return false;
        }
        if (step > 0) {
            Taken = climb(value, step, High, Limit);
            return value >= High;
        }
        if (step < 0) {
            // The same sums mirrored: rounding to nearest is symmetric, except that a sum of
            // exactly zero is +0 both ways.
            double mirrored = -value;
            Taken = climb(mirrored, -step, std::nextafter(-Low, HUGE_VAL), Limit);
            value = mirrored == 0 ? 0.0 : -mirrored;
            return value < Low;
        }
        // A step of zero changes at most the sign of a zero, at the first sum.
        value += step;
        Taken = Limit;
        return false;
    }

    void advance(std::int64_t Count) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        std::int64_t taken = 0;
        leave(none, none, Count, taken);
    }

    // Whether no later sample can come back over the map, given this one's place.
    bool gone(std::int64_t Place, std::int64_t Cells) const {
        if (step > 0) {
            return Place >= Cells;
        }
        if (step < 0) {
            return Place < 0;
        }
        return Place < 0 || Place >= Cells;
    }
};

// Where a sample's coordinate lies along one axis of the map, as the ray tests it: -1 before the
// map, the cell 0 .. cells - 1, `cells` when the division rounds up to past the last cell, and
// cells + 1 at or past the map's extent. The place never goes down as the coordinate grows.
struct MapAxis {
    double extent;
    double tile;
    std::int64_t cells;

    std::int64_t place(double v) const {
        if (v < 0) {
            return -1;
        }
        if (v >= extent) {
            return cells + 1;
        }
        const double cell = std::floor(v / tile);
        return cell < static_cast<double>(cells) ? static_cast<std::int64_t>(cell) : cells;
    }

    // The smallest coordinate that the division puts in cell Cell (>= 1) or later.
    double cellStart(std::int64_t Cell) const {
        const auto c = static_cast<double>(Cell);
        double t = c * tile;
        while (t > 0 && std::nextafter(t, 0.0) / tile >= c) {
            t = std::nextafter(t, 0.0);
        }
        while (t < HUGE_VAL && t / tile < c) {
            t = std::nextafter(t, HUGE_VAL);
        }
        return t;
    }

    // The coordinates [Low, High) whose place is Place, known to hold a sample; NaN for no bound.
    void span(std::int64_t Place, double& Low, double& High) const {
        const double none = std::numeric_limits<double>::quiet_NaN();
        if (Place < 0) {
            Low = none;
            High = 0;
        } else if (Place > cells) {
            Low = extent > 0 ? extent : 0;
            High = none;
        } else {
            Low = Place == 0 ? 0 : cellStart(Place);
            const double next = Place == cells ? HUGE_VAL : cellStart(Place + 1);
            // An extent that is not a number never ends the map.
            High = std::isnan(extent) ? (Place == cells ? none : next) : std::min(extent, next);
        }
    }
};

} // namespace

bool KrTilemap::ray(KrPoint* Start, KrPoint* End, KrPoint* Result, double Resolution) {
    if (Start == nullptr || End == nullptr) {
        return true;
    }
    const double startX = Start->x;
    const double startY = Start->y;
    const double endX = End->x;
    const double endY = End->y;
    Start->putWeak();
    End->putWeak();

    const double step = std::min(_scaledTileWidth, _scaledTileHeight) / Resolution;
    const double dx = endX - startX;
    const double dy = endY - startY;
    const double steps = std::ceil(std::sqrt(dx * dx + dy * dy) / step);
    // No tiles, no distance, or a resolution that gives no usable step: nothing to meet.
    if (!(steps >= 1) || !std::isfinite(steps) || !(step > 0)) {
        return true;
    }
    const double stepX = dx / steps;
    const double stepY = dy / steps;
    // Sample i (1 .. count) is the start plus i steps, in map coordinates, summed step by step.
    SampleAxis sampleX{startX - stepX - x, stepX};
    SampleAxis sampleY{startY - stepY - y, stepY};
    // A map at a position that is not a number, or infinitely far, lies under no sample.
    if (!std::isfinite(sampleX.value) || !std::isfinite(sampleY.value) || widthInTiles <= 0 ||
        heightInTiles <= 0) {
        return true;
    }
    const auto count = static_cast<std::int64_t>(std::min(steps, COORD_LIMIT));
    const auto cellCount = static_cast<std::int64_t>(_data.size());
    const MapAxis across{width, _scaledTileWidth, widthInTiles};
    const MapAxis down{height, _scaledTileHeight, heightInTiles};
    sampleX.advance(1);
    sampleY.advance(1);
    std::int64_t sample = 1;
    // Only the first sample in each cell is tested: the ones after it in the same cell meet the
    // same tile. So the walk costs a few steps per cell it crosses, however fine the samples or
    // long the segment.
    while (true) {
        // The right and bottom edges belong to no cell of the map: a column of widthInTiles
        // would read the first cell of the next row.
        const std::int64_t column = across.place(sampleX.value);
        const std::int64_t row = down.place(sampleY.value);
        if (column >= 0 && column < widthInTiles && row >= 0 && row < heightInTiles) {
            const std::int64_t position = row * widthInTiles + column;
            const std::int32_t value = position < cellCount ? _data[static_cast<std::size_t>(position)] : 0;
            const KrTile* tile = tileObjectFor(value);
            if (tile != nullptr && tile->allowCollisions != NONE) {
                const double curX = sampleX.value;
                const double curY = sampleY.value;
                KrPoint* result = Result != nullptr ? Result : KrPoint::get();
                const double tileX = static_cast<double>(column) * std::trunc(_scaledTileWidth);
                const double tileY = static_cast<double>(row) * std::trunc(_scaledTileHeight);
                const double lastX = curX - stepX;
                const double lastY = curY - stepY;

                double edgeX = tileX;
                if (dx < 0) {
                    edgeX += _scaledTileWidth;
                }
                const double crossY = lastY + stepY * ((edgeX - lastX) / stepX);
                if (crossY > tileY && crossY < tileY + _scaledTileHeight) {
                    result->set(edgeX, crossY);
                    return false;
                }
                double edgeY = tileY;
                if (dy < 0) {
                    edgeY += _scaledTileHeight;
                }
                const double crossX = lastX + stepX * ((edgeY - lastY) / stepY);
                if (crossX > tileX && crossX < tileX + _scaledTileWidth) {
                    result->set(crossX, edgeY);
                    return false;
                }
                // Met a solid cell without crossing one of its edges between two samples (it
                // started in it, or passed exactly through a corner): the line is still blocked,
                // here.
                result->set(curX, curY);
                return false;
            }
        }
        const std::int64_t remaining = count - sample;
        if (remaining <= 0 || sampleX.gone(column, widthInTiles) || sampleY.gone(row, heightInTiles)) {
            return true;
        }
        // On to the first sample in another place on either axis.
        double low = 0;
        double high = 0;
        SampleAxis nextX = sampleX;
        across.span(column, low, high);
        std::int64_t movedX = 0;
        const bool leftX = nextX.leave(low, high, remaining, movedX);
        SampleAxis nextY = sampleY;
        down.span(row, low, high);
        std::int64_t movedY = 0;
        const bool leftY = nextY.leave(low, high, movedX, movedY);
        if (!leftX && !leftY) {
            return true;
        }
        if (leftY && movedY < movedX) {
            nextX = sampleX;
            nextX.advance(movedY);
        }
        sampleX = nextX;
        sampleY = nextY;
        sample += leftY ? movedY : movedX;
    }
}

bool KrTilemap::cellOf(double X, double Y, std::int32_t& Cell) const {
    const double column = std::trunc((X - x) / _scaledTileWidth);
    const double row = std::trunc((Y - y) / _scaledTileHeight);
    if (!(column >= 0) || !(row >= 0) || column >= widthInTiles || row >= heightInTiles) {
        return false;
    }
    // Sizes declared larger than the cell array name cells that do not exist: those are off the
    // map too.
    const std::int64_t cell =
        static_cast<std::int64_t>(row) * widthInTiles + static_cast<std::int64_t>(column);
    if (cell >= std::min<std::int64_t>(static_cast<std::int64_t>(_data.size()), INT32_MAX)) {
        return false;
    }
    Cell = static_cast<std::int32_t>(cell);
    return true;
}

bool KrTilemap::solidAt(std::int64_t Position) const {
    if (Position < 0 || Position >= static_cast<std::int64_t>(_data.size())) {
        return false;
    }
    const KrTile* tile = tileObjectFor(_data[static_cast<std::size_t>(Position)]);
    return tile != nullptr && tile->allowCollisions > 0;
}

std::shared_ptr<std::vector<KrPoint*>> KrTilemap::findPath(KrPoint* Start, KrPoint* End, bool Simplify,
                                                           bool RaySimplify, bool WideDiagonal) {
    if (Start == nullptr || End == nullptr) {
        return nullptr;
    }
    std::int32_t startIndex = 0;
    std::int32_t endIndex = 0;
    // An end outside the map has no cell in the distance array: no path, rather than a write
    // past its end.
    if (!cellOf(Start->x, Start->y, startIndex) || !cellOf(End->x, End->y, endIndex)) {
        return nullptr;
    }
    if (solidAt(startIndex) || solidAt(endIndex)) {
        return nullptr;
    }
    std::shared_ptr<std::vector<std::int32_t>> distances =
        computePathDistance(startIndex, endIndex, WideDiagonal);
    if (!distances) {
        return nullptr;
    }
    std::vector<KrPoint*> points;
    walkPath(*distances, endIndex, points);
    if (points.empty()) {
        return nullptr;
    }
    points.back()->set(Start->x, Start->y);
    points.front()->set(End->x, End->y);
    if (Simplify) {
        simplifyPath(points);
    }
    if (RaySimplify) {
        raySimplifyPath(points);
    }
    auto path = std::make_shared<std::vector<KrPoint*>>();
    for (auto point = points.rbegin(); point != points.rend(); ++point) {
        if (*point != nullptr) {
            path->push_back(*point);
        }
    }
    return path;
}

std::shared_ptr<std::vector<std::int32_t>> KrTilemap::computePathDistance(std::int32_t StartIndex,
                                                                          std::int32_t EndIndex,
                                                                          bool WideDiagonal, bool StopOnEnd) {
    const std::int64_t w = widthInTiles;
    const std::int64_t h = heightInTiles;
    const std::int64_t declared = w > 0 && h > 0 ? w * h : 0;
    // Only the cells the array holds are searched. Sizes declared larger than the array name
    // cells that do not exist; they are no place to walk through, and a distance for each of
    // them would be memory for nothing (a 65536 x 65536 map over ten cells asks for 16 GB).
    const std::int64_t size = std::min(declared, static_cast<std::int64_t>(_data.size()));
    if (StartIndex < 0 || StartIndex >= size || EndIndex < 0 || EndIndex >= size) {
        return nullptr;
    }
    auto distances = std::make_shared<std::vector<std::int32_t>>(static_cast<std::size_t>(size));
    std::vector<std::int32_t>& d = *distances;
    for (std::int64_t i = 0; i < size; ++i) {
        d[static_cast<std::size_t>(i)] = solidAt(i) ? -2 : -1;
    }
    d[static_cast<std::size_t>(StartIndex)] = 0;
    std::vector<std::int32_t> current{StartIndex};
    std::vector<std::int32_t> next;
    std::int32_t distance = 1;
    bool found = false;
    // A declared cell past the array blocks a diagonal like a solid one; outside the declared
    // grid nothing does.
    const auto at = [&](std::int64_t p) {
        if (p >= 0 && p < size) {
            return d[static_cast<std::size_t>(p)];
        }
        return p >= 0 && p < declared ? -2 : -1;
    };
    const auto take = [&](std::int64_t p) {
        if (p >= 0 && p < size && d[static_cast<std::size_t>(p)] == -1) {
            d[static_cast<std::size_t>(p)] = distance;
            next.push_back(static_cast<std::int32_t>(p));
        }
    };
    while (!current.empty()) {
        next.clear();
        for (const std::int32_t c : current) {
            if (c == EndIndex) {
                found = true;
                if (StopOnEnd) {
                    next.clear();
                    break;
                }
            }
            const bool left = c % w > 0;
            const bool right = c % w < w - 1;
            const bool up = c > 0;
            const bool down = static_cast<double>(c) / static_cast<double>(w) < static_cast<double>(h - 1);
            if (up) {
                take(c - w);
            }
            if (right) {
                take(c + 1);
            }
            if (down) {
                take(c + w);
            }
            if (left) {
                take(c - 1);
            }
            if (up && right && (!WideDiagonal || (at(c - w) >= -1 && at(c + 1) >= -1))) {
                take(c - w + 1);
            }
            if (right && down && (!WideDiagonal || (at(c + w) >= -1 && at(c + 1) >= -1))) {
                take(c + w + 1);
            }
            if (left && down && (!WideDiagonal || (at(c + w) >= -1 && at(c - 1) >= -1))) {
                take(c + w - 1);
            }
            if (up && left && (!WideDiagonal || (at(c - w) >= -1 && at(c - 1) >= -1))) {
                take(c - w - 1);
            }
        }
        std::swap(current, next);
        ++distance;
    }
    return found ? distances : nullptr;
}

void KrTilemap::walkPath(const std::vector<std::int32_t>& Data, std::int32_t Start,
                         std::vector<KrPoint*>& Points) {
    const std::int64_t w = widthInTiles;
    const std::int64_t h = heightInTiles;
    const auto size = static_cast<std::int64_t>(Data.size());
    if (w <= 0) {
        return;
    }
    std::int64_t cell = Start;
    // Each step goes to a strictly smaller distance, so the walk ends; the bound is a backstop.
    for (std::int64_t guard = 0; guard <= size; ++guard) {
        Points.push_back(KrPoint::get(
            x + static_cast<double>(cell % w) * _scaledTileWidth + _scaledTileWidth * 0.5,
            y + std::floor(static_cast<double>(cell) / static_cast<double>(w)) * _scaledTileHeight +
                _scaledTileHeight * 0.5));
        if (cell < 0 || cell >= size || Data[static_cast<std::size_t>(cell)] == 0) {
            return;
        }
        const std::int32_t current = Data[static_cast<std::size_t>(cell)];
        const bool left = cell % w > 0;
        const bool right = cell % w < w - 1;
        const bool up = cell > 0;
        const bool down = static_cast<double>(cell) / static_cast<double>(w) < static_cast<double>(h - 1);
        const auto better = [&](std::int64_t p) {
            return p >= 0 && p < size && Data[static_cast<std::size_t>(p)] >= 0 &&
                   Data[static_cast<std::size_t>(p)] < current;
        };
        std::int64_t nextCell = -1;
        if (up && better(cell - w)) {
            nextCell = cell - w;
        } else if (right && better(cell + 1)) {
            nextCell = cell + 1;
        } else if (down && better(cell + w)) {
            nextCell = cell + w;
        } else if (left && better(cell - 1)) {
            nextCell = cell - 1;
        } else if (up && right && better(cell - w + 1)) {
            nextCell = cell - w + 1;
        } else if (right && down && better(cell + w + 1)) {
            nextCell = cell + w + 1;
        } else if (left && down && better(cell + w - 1)) {
            nextCell = cell + w - 1;
        } else if (up && left && better(cell - w - 1)) {
            nextCell = cell - w - 1;
        }
        if (nextCell < 0) {
            return;
        }
        cell = nextCell;
    }
}

void KrTilemap::simplifyPath(std::vector<KrPoint*>& Points) {
    if (Points.size() < 3 || Points.front() == nullptr) {
        return;
    }
    KrPoint* lastKept = Points.front();
    for (std::size_t i = 1; i + 1 < Points.size(); ++i) {
        KrPoint* node = Points[i];
        KrPoint* next = Points[i + 1];
        if (node == nullptr || next == nullptr) {
            continue;
        }
        const double slopeBefore = (node->x - lastKept->x) / (node->y - lastKept->y);
        const double slopeAfter = (node->x - next->x) / (node->y - next->y);
        if (lastKept->x == next->x || lastKept->y == next->y || slopeBefore == slopeAfter) {
            Points[i] = nullptr;
        } else {
            lastKept = node;
        }
    }
}

void KrTilemap::raySimplifyPath(std::vector<KrPoint*>& Points) {
    if (Points.empty() || Points.front() == nullptr) {
        return;
    }
    KrPoint* source = Points.front();
    std::int64_t kept = -1;
    for (std::size_t i = 1; i < Points.size(); ++i) {
        KrPoint* node = Points[i];
        if (node == nullptr) {
            continue;
        }
        if (ray(source, node, _point)) {
            if (kept >= 0) {
                Points[static_cast<std::size_t>(kept)] = nullptr;
            }
        } else if (kept >= 0 && Points[static_cast<std::size_t>(kept)] != nullptr) {
            // Without a kept point the source stays where it is: it must remain a real point.
            source = Points[static_cast<std::size_t>(kept)];
        }
        kept = static_cast<std::int64_t>(i);
    }
}

std::shared_ptr<std::vector<std::int32_t>> KrTilemap::getTileInstances(std::int32_t Index) const {
    std::shared_ptr<std::vector<std::int32_t>> result;
    for (std::size_t i = 0; i < _data.size(); ++i) {
        if (_data[i] == Index) {
            if (!result) {
                result = std::make_shared<std::vector<std::int32_t>>();
            }
            result->push_back(static_cast<std::int32_t>(i));
        }
    }
    return result;
}

std::shared_ptr<std::vector<KrPoint*>> KrTilemap::getTileCoords(std::int32_t Index, bool Midpoint) const {
    if (widthInTiles <= 0) {
        return nullptr;
    }
    std::shared_ptr<std::vector<KrPoint*>> result;
    for (std::size_t i = 0; i < _data.size(); ++i) {
        if (_data[i] != Index) {
            continue;
        }
        if (!result) {
            result = std::make_shared<std::vector<KrPoint*>>();
        }
        const auto p = static_cast<std::int64_t>(i);
        KrPoint* point = KrPoint::get(x + static_cast<double>(p % widthInTiles) * _scaledTileWidth,
                                      y + static_cast<double>(p / widthInTiles) * _scaledTileHeight);
        if (Midpoint) {
            point->add(_scaledTileWidth * 0.5, _scaledTileHeight * 0.5);
        }
        result->push_back(point);
    }
    return result;
}

std::shared_ptr<KrSprite> KrTilemap::tileToKrSprite(std::int32_t X, std::int32_t Y, std::int32_t NewTile) {
    const std::int64_t position = std::int64_t(Y) * widthInTiles + X;
    const KrTile* tile = position >= 0 && position < static_cast<std::int64_t>(_data.size())
                             ? tileObjectFor(_data[static_cast<std::size_t>(position)])
                             : nullptr;
    bool hasSource = false;
    kit::Rectangle source;
    if (tile != nullptr && tile->visible && region && region->width > 0) {
        const std::int64_t k = std::int64_t(_data[static_cast<std::size_t>(position)]) - _startingIndex;
        std::int64_t rx = (std::int64_t(region->spacingX) + _tileWidth) * k;
        std::int64_t ry = 0;
        if (rx >= region->width) {
            ry = (std::int64_t(region->spacingY) + _tileHeight) * (rx / region->width);
            rx %= region->width;
        }
        source = kit::Rectangle(static_cast<double>(region->startX + rx),
                                static_cast<double>(region->startY + ry), _tileWidth, _tileHeight);
        hasSource = true;
    }
    auto sprite = make<KrSprite>();
    sprite->makeGraphic(_tileWidth, _tileHeight, 0, true);
    // In doubles: the place of a far cell lies outside the int range.
    sprite->setPosition(static_cast<double>(_tileWidth) * X + x, static_cast<double>(_tileHeight) * Y + y);
    sprite->scale->set(scale->x, scale->y);
    std::shared_ptr<kit::BitmapData> pixels = sprite->get_pixels();
    if (hasSource && pixels && cachedGraphics && cachedGraphics->bitmap) {
        pixels->copyPixels(*cachedGraphics->bitmap, source, kit::Point(0, 0));
    }
    sprite->dirty = true;
    sprite->updateFrameData();
    if (NewTile >= 0) {
        setTile(X, Y, NewTile);
    }
    return sprite;
}

// ---- drawing ------------------------------------------------------------------------------------

void KrTilemap::draw() {
    const std::shared_ptr<KrCameraList> cams = get_cameras();
    if (!cams) {
        return;
    }
    // A camera of the game's own may, while it hands out its batch, change the list or this
    // map, let go of its buffers, or let go of the last reference to the map: the map, the list,
    // the camera and the buffer are held for the call.
    const std::shared_ptr<kit::Object> held = weak_from_this().lock();
    for (std::size_t i = 0; i < cams->size(); ++i) {
        const std::shared_ptr<KrCamera> camera = (*cams)[i];
        if (!camera || !camera->visible || !camera->exists) {
            continue;
        }
        if (_buffers.size() <= i) {
            _buffers.resize(i + 1);
        }
        if (!_buffers[i]) {
            _buffers[i] = createBuffer(camera);
        }
        const std::shared_ptr<KrTilemapBuffer> buffer = _buffers[i];
        buffer->dirty = true;
        drawTilemap(*buffer, camera);
    }
}

void KrTilemap::drawTilemap(KrTilemapBuffer& Buffer, const std::shared_ptr<KrCamera>& Camera) {
    if (!Camera || Camera->scroll == nullptr || !cachedGraphics || _rectIDs.empty() ||
        !(_scaledTileWidth > 0) || !(_scaledTileHeight > 0) || widthInTiles <= 0) {
        return;
    }
    const double scrollX = Camera->scroll->x * scrollFactor->x;
    const double scrollY = Camera->scroll->y * scrollFactor->y;
    _helperPoint.x = x - scrollX;
    _helperPoint.y = y - scrollY;
    const double a = tileScaleHack * scale->x;
    const double d = tileScaleHack * scale->y;

    const std::uint64_t loads = _loads;
    DrawStackItem* item = Camera->getDrawStackItem(cachedGraphics, false, 0);
    // A map destroyed or reloaded meanwhile has other cells, or none, and may have let go of the
    // buffer: its tiles wait for the next frame.
    if (item == nullptr || _loads != loads) {
        return;
    }
    _point->x = scrollX - x;
    _point->y = scrollY - y;
    std::int64_t startColumn = 0;
    std::int64_t startRow = 0;
    if (!toCell(std::floor(_point->x / _scaledTileWidth), startColumn) ||
        !toCell(std::floor(_point->y / _scaledTileHeight), startRow)) {
        return;
    }
    startColumn = std::max<std::int64_t>(startColumn, 0);
    startColumn = std::min<std::int64_t>(startColumn, widthInTiles - Buffer.columns);
    startRow = std::max<std::int64_t>(startRow, 0);
    startRow = std::min<std::int64_t>(startRow, heightInTiles - Buffer.rows);

    const std::int32_t rows = std::max(Buffer.rows, 0);
    const std::int32_t columns = std::max(Buffer.columns, 0);
    // Room for every record up front, so the loop writes without checking for growth.
    const std::size_t begin = static_cast<std::size_t>(std::max(item->position, 0));
    const std::size_t needed = begin + static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * 8;
    if (item->drawData.size() < needed) {
        item->drawData.resize(needed);
    }
    double* out = item->drawData.data() + begin;
    const auto cellCount = static_cast<std::int64_t>(_rectIDs.size());
    const std::int32_t* ids = _rectIDs.data();
    const bool snap = pixelPerfectRender;
    const double originX = _helperPoint.x;
    const double originY = _helperPoint.y;
    const double sw = _scaledTileWidth;
    const double sh = _scaledTileHeight;
    for (std::int64_t row = startRow; row < startRow + rows; ++row) {
        for (std::int64_t column = startColumn; column < startColumn + columns; ++column) {
            const std::int64_t p = row * widthInTiles + column;
            const std::int32_t id = p >= 0 && p < cellCount ? ids[p] : 0;
            if (id == -1) {
                continue;
            }
            // The cell's own place, from its position, as the records always have been.
            double drawX = originX + static_cast<double>(p % widthInTiles) * sw;
            double drawY = originY + std::floor(static_cast<double>(p) / widthInTiles) * sh;
            if (snap) {
                drawX = std::floor(drawX);
                drawY = std::floor(drawY);
            }
            out[0] = drawX;
            out[1] = drawY;
            out[2] = id;
            out[3] = a;
            out[4] = 0;
            out[5] = 0;
            out[6] = d;
            out[7] = 1.0;
            out += 8;
        }
    }
    item->position = static_cast<std::int32_t>(out - item->drawData.data());
    Buffer.x = static_cast<double>(startColumn) * sw;
    Buffer.y = static_cast<double>(startRow) * sh;
}

void KrTilemap::updateFrameData() {
    if (!cachedGraphics || _tileWidth < 1 || _tileHeight < 1 || !region) {
        return;
    }
    const std::shared_ptr<TileSheetData>& tilesheet = cachedGraphics->get_tilesheet();
    if (!tilesheet) {
        return;
    }
    const kit::Point origin(0, 0);
    framesData = tilesheet->getSpriteSheetFrames(*region, &origin);
    // One id per cell; a count of cells written larger than the array (or negative) names cells
    // that do not exist.
    const auto cells = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(totalTiles, 0, std::min<std::int64_t>(_data.size(), INT32_MAX)));
    _rectIDs.assign(static_cast<std::size_t>(cells), 0);
    for (std::int32_t i = 0; i < cells; ++i) {
        updateTile(i);
    }
}

void KrTilemap::updateTile(std::int32_t Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= _rectIDs.size() ||
        static_cast<std::size_t>(Index) >= _data.size()) {
        return;
    }
    const std::int32_t value = _data[static_cast<std::size_t>(Index)];
    const KrTile* tile = tileObjectFor(value);
    std::int32_t id = -1;
    if (tile != nullptr && tile->visible && framesData) {
        const std::int64_t frame = std::int64_t(value) - _startingIndex;
        // A visible index with no frame (a draw index below the starting index) draws nothing.
        if (frame >= 0 && frame < static_cast<std::int64_t>(framesData->frames.size()) &&
            framesData->frames[static_cast<std::size_t>(frame)]) {
            id = framesData->frames[static_cast<std::size_t>(frame)]->tileID;
        }
    }
    _rectIDs[static_cast<std::size_t>(Index)] = id;
}

void KrTilemap::setDirty(bool Dirty) {
    for (const std::shared_ptr<KrTilemapBuffer>& buffer : _buffers) {
        if (buffer) {
            buffer->dirty = Dirty;
        }
    }
}

void KrTilemap::updateBuffers() {
    for (const std::shared_ptr<KrTilemapBuffer>& buffer : _buffers) {
        if (buffer) {
            buffer->destroy();
        }
    }
    _buffers.clear();
}

std::shared_ptr<KrTilemapBuffer> KrTilemap::createBuffer(const std::shared_ptr<KrCamera>& Camera) {
    auto buffer = std::make_shared<KrTilemapBuffer>();
    buffer->construct(_tileWidth, _tileHeight, widthInTiles, heightInTiles, Camera, scale ? scale->x : 1.0,
                      scale ? scale->y : 1.0);
    buffer->pixelPerfectRender = pixelPerfectRender;
    return buffer;
}

void KrTilemap::onGameResize(std::int32_t, std::int32_t) {
    const std::shared_ptr<KrCameraList> cams = get_cameras();
    if (!cams || !scale) {
        return;
    }
    for (std::size_t i = 0; i < cams->size(); ++i) {
        const std::shared_ptr<KrCamera>& camera = (*cams)[i];
        _helperBuffer->updateColumns(_tileWidth, widthInTiles, scale->x, camera);
        _helperBuffer->updateRows(_tileHeight, heightInTiles, scale->y, camera);
        if (_buffers.size() <= i) {
            _buffers.resize(i + 1);
        }
        std::shared_ptr<KrTilemapBuffer>& buffer = _buffers[i];
        if (!buffer || buffer->columns != _helperBuffer->columns || buffer->rows != _helperBuffer->rows) {
            if (buffer) {
                buffer->destroy();
            }
            buffer = createBuffer(camera);
        }
    }
}

bool KrTilemap::set_pixelPerfectRender(bool Value) {
    for (const std::shared_ptr<KrTilemapBuffer>& buffer : _buffers) {
        if (buffer) {
            buffer->pixelPerfectRender = Value;
        }
    }
    return KrObject::set_pixelPerfectRender(Value);
}

std::shared_ptr<CachedGraphics> KrTilemap::set_cachedGraphics(const std::shared_ptr<CachedGraphics>& Value) {
    CachedGraphics::hold(cachedGraphics, Value);
    return Value;
}

void KrTilemap::setScaleXYCallback(KrCallbackPoint* Scale) {
    setScaleXCallback(Scale);
    setScaleYCallback(Scale);
}

void KrTilemap::setScaleXCallback(KrCallbackPoint*) {
    if (!scale) {
        return;
    }
    _scaledTileWidth = _tileWidth * scale->x;
    set_width(widthInTiles * _scaledTileWidth);
    const std::shared_ptr<KrCameraList> cams = get_cameras();
    if (!cams) {
        return;
    }
    for (std::size_t i = 0; i < cams->size() && i < _buffers.size(); ++i) {
        if (_buffers[i]) {
            _buffers[i]->updateColumns(_tileWidth, widthInTiles, scale->x, (*cams)[i]);
        }
    }
}

void KrTilemap::setScaleYCallback(KrCallbackPoint*) {
    if (!scale) {
        return;
    }
    _scaledTileHeight = _tileHeight * scale->y;
    set_height(heightInTiles * _scaledTileHeight);
    const std::shared_ptr<KrCameraList> cams = get_cameras();
    if (!cams) {
        return;
    }
    for (std::size_t i = 0; i < cams->size() && i < _buffers.size(); ++i) {
        if (_buffers[i]) {
            _buffers[i]->updateRows(_tileHeight, heightInTiles, scale->y, (*cams)[i]);
        }
    }
}

} // namespace kestrel
