#pragma once

#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrSignal2.hpp"
#include "kestrel/util/loaders/KrGraphic.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"
#include "kit/Value.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrel {

class CachedGraphics;
class KrCallbackPoint;
class KrCamera;
class KrRect;
class KrSprite;
class KrSpriteFrames;
class KrTile;
class KrTilemapBuffer;
class Region;

/// A grid of tile indices drawn from one tile sheet and collided with cell by cell.
///
/// Cell (column c, row r) holds `_data[r * widthInTiles + c]`. Each tile index has one `KrTile`
/// collision object, which the map moves to every cell it tests, so a large map costs no more
/// objects than its sheet has tiles. Separation hands every pair that involves a map to
/// `overlapsWithCallback`, which calls separation back once per solid tile under the object.
///
/// Built with `kestrel::make<KrTilemap>()`, then `loadMap`. Cells whose value has no tile object
/// (negative, or past the sheet) are open: they never collide and draw nothing.
class KrTilemap : public KrObject {
    KIT_CLASS(KrTilemap, KrObject)

public:
    /// Auto-tiling modes.
    static constexpr std::int32_t OFF = 0;
    static constexpr std::int32_t AUTO = 1;
    static constexpr std::int32_t ALT = 2;

    /// Separation's narrow phase as the map calls it back: (tile, object), or (object, tile) when
    /// flipped; true when it moved something.
    using ProcessCallback =
        std::function<bool(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>;
    /// A source of doubles in [0, 1).
    using RandomSource = std::function<double()>;

    /// Cell data for `loadMap`: comma-separated text, an integer array, or a dynamic value that
    /// holds one of them (anything else is refused by the load).
    class MapData {
    public:
        MapData(const char* csv) : _value(std::string(csv)) {}
        MapData(std::string csv) : _value(std::move(csv)) {}
        MapData(std::vector<std::int32_t> cells) : _value(std::move(cells)) {}
        MapData(kit::Value value) : _value(std::move(value)) {}

        const std::string* csv() const { return std::get_if<std::string>(&_value); }
        const std::vector<std::int32_t>* cells() const {
            return std::get_if<std::vector<std::int32_t>>(&_value);
        }
        const kit::Value* value() const { return std::get_if<kit::Value>(&_value); }

    private:
        std::variant<std::string, std::vector<std::int32_t>, kit::Value> _value;
    };

    /// Measures buffers on a resize; made by `staticInit`.
    static std::shared_ptr<KrTilemapBuffer> _helperBuffer;
    static void staticInit();

    KrTilemap() = default;
    /// Leaves the resize signal when `destroy` did not.
    ~KrTilemap() override;
    void construct();

    std::int32_t auto_ = OFF;
    std::int32_t widthInTiles = 0;
    std::int32_t heightInTiles = 0;
    std::int32_t totalTiles = 0;
    /// Stretches every drawn tile a little so that neighbours leave no seam when scaled.
    double tileScaleHack = 1.01;
    /// Old index to new index, applied by the next load.
    std::shared_ptr<std::vector<std::int32_t>> customTileRemap;
    /// Scale of every tile; a change re-measures widths and buffers. Write through its setters.
    std::shared_ptr<KrCallbackPoint> scale;
    std::shared_ptr<Region> region;
    std::shared_ptr<KrSpriteFrames> framesData;
    /// The tile sheet. Write through `set_cachedGraphics`, which keeps the use counts.
    std::shared_ptr<CachedGraphics> cachedGraphics;
    std::shared_ptr<std::vector<std::int32_t>> _randomIndices;
    std::shared_ptr<std::vector<std::vector<std::int32_t>>> _randomChoices;
    RandomSource _randomLambda;
    kit::Point _flashPoint;
    kit::Rectangle _flashRect;
    /// One buffer per camera index; missing entries are null.
    std::vector<std::shared_ptr<KrTilemapBuffer>> _buffers;
    std::vector<std::int32_t> _data;
    std::int32_t _tileWidth = 0;
    std::int32_t _tileHeight = 0;
    double _scaledTileWidth = 0;
    double _scaledTileHeight = 0;
    /// Entry k stands for tile index k.
    std::vector<std::shared_ptr<KrTile>> _tileObjects;
    /// The tile index that shows the sheet's first frame.
    std::int32_t _startingIndex = 0;
    kit::Point _helperPoint;
    /// Per cell the tile id to draw, -1 for nothing.
    std::vector<std::int32_t> _rectIDs;
    /// Counts the loads and the destruction of the map, so that a walk over its cells can tell
    /// that a callback replaced the cells and tile objects it walks.
    std::uint64_t _loads = 0;

    void destroy() override;
    void draw() override;
    bool overlaps(const std::shared_ptr<KrBasic>& ObjectOrGroup, bool InScreenSpace = false,
                  const std::shared_ptr<KrCamera>& Camera = nullptr) override;
    bool overlapsAt(double X, double Y, const std::shared_ptr<KrBasic>& ObjectOrGroup,
                    bool InScreenSpace = false, const std::shared_ptr<KrCamera>& Camera = nullptr) override;
    bool overlapsPoint(KrPoint* Point, bool InScreenSpace = false,
                       const std::shared_ptr<KrCamera>& Camera = nullptr) override;
    bool set_pixelPerfectRender(bool Value) override;

    /// Reads the cells (text or array), cuts the sheet into tiles of TileWidth x TileHeight (the
    /// sheet's height, square, when below 1) and makes one tile object per tile. Returns the map.
    /// Raises a kit::Error for cell data that is neither text nor an integer array.
    virtual KrTilemap* loadMap(const MapData& Data, const KrGraphic& TileGraphic, std::int32_t TileWidth = 0,
                               std::int32_t TileHeight = 0, std::int32_t AutoTile = OFF,
                               std::int32_t StartingIndex = 0, std::int32_t DrawIndex = 1,
                               std::int32_t CollideIndex = 1);
    /// Stored for the next `loadMap`. Raises a kit::Error when random indices come without choices.
    virtual void
    setCustomTileMappings(std::shared_ptr<std::vector<std::int32_t>> mappings,
                          std::shared_ptr<std::vector<std::int32_t>> randomIndices = nullptr,
                          std::shared_ptr<std::vector<std::vector<std::int32_t>>> randomChoices = nullptr,
                          RandomSource randomLambda = {});
    /// Without Simple the map's own cells, not a copy: changes to them change the map, and
    /// holding them keeps the map alive. With Simple a new array of 1 for solid cells and 0
    /// elsewhere.
    virtual std::shared_ptr<std::vector<std::int32_t>> getData(bool Simple = false);
    virtual void setDirty(bool Dirty = true);
    /// Points from Start to End through open cells, or null when either lies in a solid cell or
    /// outside the map, or End cannot be reached. The points come from the point pool. Sizes
    /// declared larger than the cell array do not widen the search: cells the array does not
    /// hold are outside the map.
    virtual std::shared_ptr<std::vector<KrPoint*>> findPath(KrPoint* Start, KrPoint* End,
                                                            bool Simplify = true, bool RaySimplify = false,
                                                            bool WideDiagonal = true);
    virtual bool tilemapOverlapsCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double X = 0,
                                         double Y = 0, bool InScreenSpace = false,
                                         const std::shared_ptr<KrCamera>& Camera = nullptr);
    virtual bool tilemapOverlapsAtCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double X, double Y,
                                           bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera);
    /// Separation's entry: for every cell under Object, moves the cell's tile object there and,
    /// for solid tiles, calls Callback(tile, Object) (or (Object, tile) when Flip). Runs each
    /// overlapped tile's own callback. True when a solid tile overlapped (or its call said so).
    /// With Position the map is taken to stand there. The callbacks may let go of the map or of
    /// the caller's reference to Object: both are held from the first callback on. A callback that
    /// destroys the map or loads another into it ends the walk.
    virtual bool overlapsWithCallback(const std::shared_ptr<KrObject>& Object,
                                      const ProcessCallback& Callback = {}, bool FlipCallbackParams = false,
                                      KrPoint* Position = nullptr);
    /// The cell value, 0 outside the cell array.
    virtual std::int32_t getTile(std::int32_t X, std::int32_t Y) const;
    virtual std::int32_t getTileByIndex(std::int32_t Index) const;
    /// The tile object's sides, NONE when the index has no tile object.
    virtual std::int32_t getTileCollisions(std::int32_t Index) const;
    virtual std::shared_ptr<std::vector<std::int32_t>> getTileInstances(std::int32_t Index) const;
    virtual std::shared_ptr<std::vector<KrPoint*>> getTileCoords(std::int32_t Index,
                                                                 bool Midpoint = true) const;
    virtual bool setTile(std::int32_t X, std::int32_t Y, std::int32_t Tile, bool UpdateGraphics = true);
    virtual bool setTileByIndex(std::int32_t Index, std::int32_t Tile, bool UpdateGraphics = true);
    /// Callback(tile, object) runs when an object overlaps a cell of these indices.
    using TileCallback =
        std::function<void(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>;
    virtual void setTileProperties(std::int32_t Tile, std::int32_t AllowCollisions = ANY,
                                   TileCallback Callback = {}, const kit::Class* CallbackFilter = nullptr,
                                   std::int32_t Range = 1);
    virtual void follow(const std::shared_ptr<KrCamera>& Camera = nullptr, std::int32_t Border = 0,
                        bool UpdateWorld = true);
    virtual KrRect* getBounds(KrRect* Bounds = nullptr);
    /// False when the segment meets a solid cell; the entry point (map coordinates) goes to Result.
    /// The samples are those of a walk that adds the step to the start again and again, but only
    /// the first sample in each cell is tested: the cost follows the cells crossed, not the
    /// segment's length or the resolution. A map at a place that is not a number meets nothing.
    virtual bool ray(KrPoint* Start, KrPoint* End, KrPoint* Result = nullptr, double Resolution = 1);
    virtual void updateFrameData();
    virtual std::shared_ptr<KrSprite> tileToKrSprite(std::int32_t X, std::int32_t Y,
                                                     std::int32_t NewTile = 0);
    virtual void updateBuffers();
    /// Appends the buffer's cells to the camera's batch. The camera's `getDrawStackItem` may be a
    /// game's own, which may let go of this map or the buffer: the caller holds both for the call
    /// (`draw` does).
    virtual void drawTilemap(KrTilemapBuffer& Buffer, const std::shared_ptr<KrCamera>& Camera);
    virtual void simplifyPath(std::vector<KrPoint*>& Points);
    virtual void raySimplifyPath(std::vector<KrPoint*>& Points);
    /// Steps from the start cell to every cell the fill reached: -2 solid, -1 not reached. One
    /// entry per cell that both the declared grid and the cell array hold; null when either
    /// index lies outside them or the fill never reached the end.
    virtual std::shared_ptr<std::vector<std::int32_t>> computePathDistance(std::int32_t StartIndex,
                                                                           std::int32_t EndIndex,
                                                                           bool WideDiagonal,
                                                                           bool StopOnEnd = true);
    virtual void walkPath(const std::vector<std::int32_t>& Data, std::int32_t Start,
                          std::vector<KrPoint*>& Points);
    virtual void updateTile(std::int32_t Index);
    virtual void autoTile(std::int32_t Index);
    virtual std::shared_ptr<KrTilemapBuffer> createBuffer(const std::shared_ptr<KrCamera>& Camera);
    virtual void onGameResize(std::int32_t Width, std::int32_t Height);
    virtual std::shared_ptr<CachedGraphics> set_cachedGraphics(const std::shared_ptr<CachedGraphics>& Value);
    virtual void setScaleXYCallback(KrCallbackPoint* Scale);
    virtual void setScaleXCallback(KrCallbackPoint* Scale);
    virtual void setScaleYCallback(KrCallbackPoint* Scale);

    /// The largest number of cells a map loaded from text may have: the text sets the size, and
    /// a few kilobytes of commas must not ask for gigabytes.
    static constexpr std::int64_t MAX_CELLS = std::int64_t(1) << 26;

    /// The cell under a world point, false when the point lies outside the map or on a cell the
    /// array does not hold.
    bool cellOf(double X, double Y, std::int32_t& Cell) const;
    /// Whether the cell at the position holds a tile that collides; false outside the cells.
    bool solidAt(std::int64_t Position) const;

    /// The resize signal the map listens to, while it does.
    std::weak_ptr<KrSignal2<std::int32_t, std::int32_t>> _resizeSignal;
    void stopListening();

    /// The tile object of a cell value, or null when the value has none.
    KrTile* tileObjectFor(std::int32_t value) const {
        return value >= 0 && static_cast<std::size_t>(value) < _tileObjects.size() ? _tileObjects[value].get()
                                                                                   : nullptr;
    }

private:
    // The steps of `loadMap`, in its order.
    void readCells(const MapData& Data);
    void readCsv(std::string_view text);
    // Auto-tiling, then the custom mappings and random choices.
    void mapCells();
    void cutTileSheet(const KrGraphic& TileGraphic, std::int32_t TileWidth, std::int32_t TileHeight);
    void makeTileObjects(std::int32_t DrawIndex, std::int32_t CollideIndex);
};

} // namespace kestrel
