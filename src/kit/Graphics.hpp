#pragma once

#include "kit/RasterState.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

struct _cairo;
struct _cairo_surface;

namespace kit {

class BitmapData;
class Tilesheet;
struct TileTable;

/// Vector drawing of a display object: a command list of fills, lines, shapes and tile batches,
/// painted in the order issued (later over earlier) whenever the object is composed. Paths are
/// filled with the even-odd rule and their outlines drawn over the fill. clear() keeps the
/// list's storage, so redrawing every frame allocates nothing once it has grown.
class Graphics {
public:
    enum class LineScaleMode { NORMAL, NONE, VERTICAL, HORIZONTAL };
    enum class CapsStyle { ROUND, NONE, SQUARE };
    enum class JointStyle { ROUND, MITER, BEVEL };

    Graphics() = default;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    ~Graphics();

    /// Removes everything drawn and resets the line style and the fill.
    void clear();
    /// An absent (NaN) thickness turns lines off; 0 draws hairlines one pixel wide. Colours are
    /// 0xRRGGBB, alpha 0..1. With LineScaleMode::NONE the thickness is in target pixels.
    void lineStyle(double thickness = std::numeric_limits<double>::quiet_NaN(), std::uint32_t color = 0,
                   double alpha = 1, bool pixelHinting = false,
                   LineScaleMode scaleMode = LineScaleMode::NORMAL, CapsStyle caps = CapsStyle::ROUND,
                   JointStyle joints = JointStyle::ROUND, double miterLimit = 3);
    void beginFill(std::uint32_t color, double alpha = 1);
    void endFill();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void drawRect(double x, double y, double width, double height);
    /// Corners are quarter ellipses ellipseWidth x ellipseHeight (ellipseWidth when absent).
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                       double ellipseHeight = std::numeric_limits<double>::quiet_NaN());
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double width, double height);

    bool empty() const { return _commands.empty(); }

    /// Paints the command list as the state says.
    void render(const RasterState& state) const;
    /// Whether anything drawn covers the target pixel under the stage point, with `toStage` the
    /// owner's full transform: the pixel takes some ink (the owner's own alpha left out). Paints
    /// into `probe`, a 1 x 1 bitmap, so the answer is the renderer's own.
    bool hitTest(const Matrix& toStage, const Point& stagePoint, BitmapData& probe) const;

private:
    friend class Tilesheet;

    enum class Op : std::uint8_t {
        LineStyle,
        NoLine,
        BeginFill,
        EndFill,
        MoveTo,
        LineTo,
        CubicTo,
        Rect,
        Close,
        Tiles
    };
    struct Command {
        Op op;
        std::uint8_t caps = 0;
        std::uint8_t joints = 0;
        std::uint8_t scaleMode = 0;
        std::uint32_t color = 0; // ARGB for fills and lines
        int flags = 0;           // tile flags
        bool smooth = false;
        double v[6] = {};
        std::size_t offset = 0; // tile batch: first float in _tileData, source in _tileSources
        std::size_t count = 0;
    };

    void appendTiles(const std::shared_ptr<const TileTable>& table, const double* data, std::size_t count,
                     bool smooth, int flags);
    void push(const Command& command) { _commands.push_back(command); }
    /// Appends a path command whose operands are these coordinates, in order.
    void push(Op op, std::initializer_list<double> coordinates);
    void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3);
    /// What a group of path commands [begin, end) starts from and holds, found in one walk.
    struct PathGroup {
        std::size_t begin = 0;
        std::size_t end = 0;
        const Command* fill = nullptr;
        const Command* line = nullptr; // the line style in force at the group's start
        double penX = 0;               // where the pen stands at the group's start
        double penY = 0;
        bool anyLine = false;
        bool anyGeometry = false;
        bool onlyRects = true;
        int rects = 0;
    };

    void renderPaths(const RasterState& state, std::size_t begin, std::size_t end, const Command* fill) const;
    PathGroup describe(std::size_t begin, std::size_t end, const Command* fill) const;
    bool fillRectangle(const RasterState& state, const Raster::IntRect& clip, const Matrix& m,
                       const Blit::Modulation& mod, const PathGroup& group) const;
    Raster::IntRect pathArea(const PathGroup& group, const Matrix& m, const Raster::IntRect& clip) const;
    _cairo* pathContext(int width, int height, int stride) const;
    void buildPath(_cairo* cr, const PathGroup& group, std::size_t from, std::size_t to) const;
    void strokePaths(_cairo* cr, const PathGroup& group) const;
    void renderTiles(const RasterState& state, const Command& batch) const;

    std::vector<Command> _commands;
    std::vector<double> _tileData;
    std::vector<std::shared_ptr<const TileTable>> _tileSources;
    mutable std::vector<std::uint32_t> _scratch;
    // The cairo surface over `_scratch` and its context, kept while the scratch area keeps its
    // size and storage, so that a path drawn every frame (a camera's flash or fade) allocates
    // nothing once warm.
    mutable _cairo_surface* _pathSurface = nullptr;
    mutable _cairo* _pathContext = nullptr;
    mutable int _pathWidth = 0;
    mutable int _pathHeight = 0;
};

} // namespace kit
