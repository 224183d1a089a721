/*
 * Records drawing calls as a list of commands and replays them onto a BitmapData when rendered.
 * Shapes become move, line, cubic, rectangle and close commands, and fills and line styles are
 * commands too; tile batches keep their numbers in _tileData and their tables in _tileSources.
 * render cuts the list into groups at each fill start, fill end and tile batch. renderTiles draws
 * each batch, and renderPaths draws each group of paths either as a direct rectangle fill or
 * through cairo into the reused scratch image, which is then blended onto the target. hitTest
 * replays the same render into a one-pixel probe.
 */
#include "kit/Graphics.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Blit.hpp"
#include "kit/Tilesheet.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

constexpr double KAPPA = 0.5522847498307936; // cubic approximation of a quarter circle

std::uint32_t argb(std::uint32_t rgb, double alpha) {
    // A NaN alpha counts as fully transparent. Alpha 0.5 gives lround(127.5) = 128 in the top
    // byte, and any bits of rgb above the low 24 are dropped.
    double a = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
    return (static_cast<std::uint32_t>(std::lround(a * 255)) << 24) | (rgb & 0xFFFFFF);
}

void setSource(cairo_t* cr, std::uint32_t colour) {
    // cairo takes straight, not premultiplied, components from 0 to 1.
    cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                          (colour & 0xFF) / 255.0, (colour >> 24) / 255.0);
}

// Whether v lies within rounding noise of a whole number.
bool isWhole(double v) {
    return std::abs(v - std::round(v)) < 1e-7;
}

// A run of pixels along one axis and the part of each that a shape's extent covers.
struct CoverSpan {
    int from;
    int to;
    double cover;
};

// Splits [lo, hi) into its partly covered first pixel, the whole pixels and its partly covered
// last pixel; returns how many spans there are.
int coverSpans(double lo, double hi, CoverSpan out[3]) {
    // Clamped so that the floors below fit in an int. For example, [2.25, 5.5) gives pixel 2 at
    // 0.75, pixels 3 and 4 whole and pixel 5 at 0.5. [2.2, 2.7) gives one span, pixel 2 at 0.5,
    // and an empty or reversed range gives none.
    lo = std::clamp(lo, -1e9, 1e9);
    hi = std::clamp(hi, -1e9, 1e9);
    const double first = std::floor(lo);
    const double last = std::floor(hi);
    int n = 0;
    if (first == last) {
        if (hi > lo) {
            out[n++] = {static_cast<int>(first), static_cast<int>(first) + 1, hi - lo};
        }
        return n;
    }
    int inner = static_cast<int>(first);
    if (lo > first) {
        out[n++] = {inner, inner + 1, first + 1 - lo};
        ++inner;
    }
    // The middle span is left out when the partial ends are neighbours, and an end on a whole
    // pixel, such as 5.0, leaves no trailing part.
    if (static_cast<int>(last) > inner) {
        out[n++] = {inner, static_cast<int>(last), 1.0};
    }
    if (hi > last) {
        out[n++] = {static_cast<int>(last), static_cast<int>(last) + 1, hi - last};
    }
    return n;
}

// A solid axis-aligned rectangle off the pixel grid (a fade under a shaking camera), drawn as an
// area-sampling rasteriser would: whole pixels take the colour as it is, edge pixels its alpha
// scaled by the part of the pixel the rectangle covers. No rasteriser, no allocation.
void fillOffGrid(BitmapData& target, const Raster::IntRect& clip, double x0, double y0, double x1, double y1,
                 std::uint32_t colour, BlendMode mode) {
    // Non-finite corners draw nothing.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        return;
    }
    CoverSpan columns[3];
    CoverSpan rows[3];
    const int nx = coverSpans(std::min(x0, x1), std::max(x0, x1), columns);
    const int ny = coverSpans(std::min(y0, y1), std::max(y0, y1), rows);
    const double alpha = colour >> 24;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            // Each of up to nine cells takes the colour's alpha times its column and row cover:
            // alpha 255 in a corner covered 0.75 by 0.5 gives lround(95.625) = 96. Cells that
            // round to 0 are skipped.
            const auto a = static_cast<std::uint32_t>(std::lround(alpha * columns[i].cover * rows[j].cover));
            if (a == 0) {
                continue;
            }
            const Raster::IntRect area{columns[i].from, rows[j].from, columns[i].to, rows[j].to};
            Raster::fillSolid(target, area.intersect(clip), (a << 24) | (colour & 0xFFFFFF), mode);
        }
    }
}

} // namespace

Graphics::~Graphics() {
    // The context is destroyed before the surface it draws on.
    if (_pathContext != nullptr) {
        cairo_destroy(_pathContext);
    }
    if (_pathSurface != nullptr) {
        cairo_surface_destroy(_pathSurface);
    }
}

void Graphics::clear() {
    // The cairo context and scratch image are kept for the next render.
    _commands.clear();
    _tileData.clear();
    _tileSources.clear();
}

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha, bool pixelHinting,
                         LineScaleMode scaleMode, CapsStyle caps, JointStyle joints, double miterLimit) {
    (void)pixelHinting; // lines are antialiased at their exact positions
    Command c{};
    // A NaN thickness turns lines off by recording NoLine, which later groups treat as having no
    // line style.
    if (std::isnan(thickness)) {
        c.op = Op::NoLine;
        push(c);
        return;
    }
    c.op = Op::LineStyle;
    c.color = argb(color, alpha);
    // A negative thickness becomes 0, which pathArea and strokePaths treat as a one-pixel
    // hairline. A NaN miter limit becomes 3, and any other is raised to at least 1.
    c.v[0] = std::max(thickness, 0.0);
    c.v[1] = std::isnan(miterLimit) ? 3 : std::max(miterLimit, 1.0);
    // Stored as bytes. strokePaths maps caps and joints values 0, 1 and 2 to cairo styles and
    // treats larger values as 2; scale mode 1 keeps the width in target pixels.
    c.caps = static_cast<std::uint8_t>(caps);
    c.joints = static_cast<std::uint8_t>(joints);
    c.scaleMode = static_cast<std::uint8_t>(scaleMode);
    push(c);
}

void Graphics::beginFill(std::uint32_t color, double alpha) {
    Command c{};
    c.op = Op::BeginFill;
    c.color = argb(color, alpha);
    push(c);
}

void Graphics::endFill() {
    push(Op::EndFill, {});
}

void Graphics::moveTo(double x, double y) {
    push(Op::MoveTo, {x, y});
}

void Graphics::lineTo(double x, double y) {
    push(Op::LineTo, {x, y});
}

void Graphics::drawRect(double x, double y, double width, double height) {
    push(Op::Rect, {x, y, width, height});
}

void Graphics::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                             double ellipseHeight) {
    // The radii are half the ellipse size and at most half the rectangle; a NaN ellipseHeight
    // reuses ellipseWidth. A radius that is zero or NaN fails the test below and gives a plain
    // rectangle.
    double rx = std::min(std::abs(ellipseWidth) / 2, std::abs(width) / 2);
    double ry = std::min(std::abs(std::isnan(ellipseHeight) ? ellipseWidth : ellipseHeight) / 2,
                         std::abs(height) / 2);
    if (!(rx > 0 && ry > 0)) {
        drawRect(x, y, width, height);
        return;
    }
    double r = x + width;
    double b = y + height;
    double kx = rx * KAPPA;
    double ky = ry * KAPPA;
    // Runs clockwise on screen from the top edge. Each straight side is followed by a
    // quarter-ellipse corner whose control points sit KAPPA times the radius from its ends.
    moveTo(x + rx, y);
    lineTo(r - rx, y);
    cubicTo(r - rx + kx, y, r, y + ry - ky, r, y + ry);
    lineTo(r, b - ry);
    cubicTo(r, b - ry + ky, r - rx + kx, b, r - rx, b);
    lineTo(x + rx, b);
    cubicTo(x + rx - kx, b, x, b - ry + ky, x, b - ry);
    lineTo(x, y + ry);
    cubicTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
    push(Op::Close, {});
}

void Graphics::drawCircle(double x, double y, double radius) {
    drawEllipse(x - radius, y - radius, radius * 2, radius * 2);
}

void Graphics::drawEllipse(double x, double y, double width, double height) {
    double rx = width / 2;
    double ry = height / 2;
    double cx = x + rx;
    double cy = y + ry;
    double kx = rx * KAPPA;
    double ky = ry * KAPPA;
    // Four quarter arcs run from the rightmost point through the bottom, left and top, since y
    // grows downwards. Each arc's control points lie KAPPA times the radius along the tangents.
    moveTo(cx + rx, cy);
    cubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    cubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    cubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    cubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    push(Op::Close, {});
}

void Graphics::push(Op op, std::initializer_list<double> coordinates) {
    Command c{};
    c.op = op;
    std::copy(coordinates.begin(), coordinates.end(), c.v);
    push(c);
}

void Graphics::cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    push(Op::CubicTo, {x1, y1, x2, y2, x3, y3});
}

void Graphics::appendTiles(const std::shared_ptr<const TileTable>& table, const double* data,
                           std::size_t count, bool smooth, int flags) {
    Command c{};
    c.op = Op::Tiles;
    c.flags = flags;
    c.smooth = smooth;
    // The batch records where its numbers start in the shared _tileData and how many there are.
    // The table's index is kept as a double in v[0], and the shared pointer keeps the table alive
    // until clear.
    c.offset = _tileData.size();
    c.count = count;
    _tileData.insert(_tileData.end(), data, data + count);
    c.v[0] = static_cast<double>(_tileSources.size());
    _tileSources.push_back(table);
    push(c);
}

void Graphics::render(const RasterState& state) const {
    if (state.target == nullptr || _commands.empty()) {
        return;
    }
    // Paths are painted a group at a time: a group ends where a fill begins or ends and where a
    // tile batch comes, so that everything keeps the order in which it was issued.
    const Command* fill = nullptr;
    std::size_t groupStart = 0;
    auto flush = [&](std::size_t end) {
        if (end > groupStart) {
            renderPaths(state, groupStart, end, fill);
        }
    };
    // fill is the BeginFill in force; EndFill and tile batches reset it, so paths after a batch
    // stay unfilled until the next BeginFill. For example, BeginFill, Rect, EndFill, LineTo
    // renders command 1 filled and command 3 stroked only.
    for (std::size_t i = 0; i < _commands.size(); ++i) {
        const Command& c = _commands[i];
        switch (c.op) {
        case Op::BeginFill:
        case Op::EndFill:
        case Op::Tiles:
            flush(i);
            fill = c.op == Op::BeginFill ? &c : nullptr;
            if (c.op == Op::Tiles) {
                renderTiles(state, c);
            }
            groupStart = i + 1;
            break;
        default:
            break;
        }
    }
    // Draws the paths after the last fill change or batch.
    flush(_commands.size());
}

bool Graphics::hitTest(const Matrix& toStage, const Point& stagePoint, BitmapData& probe) const {
    if (_commands.empty() || !std::isfinite(stagePoint.x) || !std::isfinite(stagePoint.y)) {
        return false;
    }
    // Pixel (0, 0) of the probe is cleared, and the matrix is shifted so that the stage pixel
    // holding the point lands there. With the clip at 1 by 1 only that pixel is drawn, and any
    // alpha it gets counts as a hit.
    probe.setPixel32(0, 0, 0);
    RasterState state;
    state.target = &probe;
    state.matrix = toStage;
    state.matrix.translate(-std::floor(stagePoint.x), -std::floor(stagePoint.y));
    state.clip = Raster::IntRect{0, 0, 1, 1};
    render(state);
    return (probe.getPixel32(0, 0) >> 24) != 0;
}

void Graphics::renderPaths(const RasterState& state, std::size_t begin, std::size_t end,
                           const Command* fill) const {
    BitmapData& target = *state.target;
    // The clip is kept within the target, so the fills and copies below never leave it.
    const Raster::IntRect clip = state.clip.intersect(Raster::IntRect{0, 0, target.width(), target.height()});
    if (clip.empty()) {
        return;
    }
    const PathGroup group = describe(begin, end, fill);
    // A group with no lines, curves or rectangles has nothing to draw, and a group without a fill
    // needs a line style to show.
    if (!group.anyGeometry || (fill == nullptr && !group.anyLine)) {
        return;
    }
    const Matrix m = Raster::snapped(state.matrix);
    const Blit::Modulation mod = Blit::Modulation::from(state.colorTransform);
    if (fillRectangle(state, clip, m, mod, group)) {
        return;
    }

    // Everything else goes through cairo into a premultiplied scratch image covering the part of
    // the clip that the group can touch.
    const Raster::IntRect area = pathArea(group, m, clip);
    if (area.empty()) {
        return;
    }
    const int w = area.x1 - area.x0;
    const int h = area.y1 - area.y0;
    // ARGB32 rows may be padded. The stride is a multiple of 4 bytes, so stride / 4 gives the row
    // length in pixels for the copy below.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    cairo_t* cr = pathContext(w, h, stride);
    cairo_matrix_t cm;
    // The path is drawn in target coordinates shifted by the area's corner, so target pixel
    // (area.x0, area.y0) lands at the scratch image's origin.
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx - area.x0, m.ty - area.y0);
    cairo_set_matrix(cr, &cm);
    if (fill != nullptr) {
        buildPath(cr, group, begin, end);
        // Even-odd, so overlapping shapes in one fill cut holes in each other.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        setSource(cr, fill->color);
        cairo_fill(cr);
    }
    strokePaths(cr, group);
    // Completes cairo's writes to _scratch before its pixels are read directly.
    cairo_surface_flush(_pathSurface);
    Raster::drawPremultiplied(target, clip, _scratch.data(), stride / 4, area.x0, area.y0, w, h,
                              state.blendMode, mod);
}

Graphics::PathGroup Graphics::describe(std::size_t begin, std::size_t end, const Command* fill) const {
    PathGroup group;
    group.begin = begin;
    group.end = end;
    group.fill = fill;
    // Line style and pen position carry over from the commands before the group.
    for (std::size_t i = 0; i < begin; ++i) {
        // Each group scans every command before it, so the cost grows with the list's length times
        // the number of groups. Rect and Close do not move the pen in this tracking.
        const Command& c = _commands[i];
        if (c.op == Op::LineStyle) {
            group.line = &c;
        } else if (c.op == Op::NoLine) {
            group.line = nullptr;
        } else if (c.op == Op::MoveTo || c.op == Op::LineTo) {
            group.penX = c.v[0];
            group.penY = c.v[1];
        } else if (c.op == Op::CubicTo) {
            group.penX = c.v[4];
            group.penY = c.v[5];
        }
    }
    // anyLine is true when a style carries in from before or when any LineStyle appears in the
    // group, even if a NoLine follows it.
    group.anyLine = group.line != nullptr;
    for (std::size_t i = begin; i < end; ++i) {
        const Op op = _commands[i].op;
        group.anyLine = group.anyLine || op == Op::LineStyle;
        group.onlyRects = group.onlyRects && (op == Op::Rect || op == Op::NoLine);
        group.anyGeometry = group.anyGeometry || op == Op::Rect || op == Op::LineTo || op == Op::CubicTo;
        group.rects += op == Op::Rect ? 1 : 0;
    }
    return group;
}

bool Graphics::fillRectangle(const RasterState& state, const Raster::IntRect& clip, const Matrix& m,
                             const Blit::Modulation& mod, const PathGroup& group) const {
    // A solid axis-aligned rectangle (a camera background or fade) needs no rasteriser: on whole
    // pixels it is a plain fill, off them an area-sampled one. Overlapping rectangles cancel
    // under the even-odd rule, so only a group of one may take this path.
    if (group.fill == nullptr || group.anyLine || !group.onlyRects || group.rects != 1 || m.b != 0 ||
        m.c != 0) {
        return false;
    }
    const Command* rect = nullptr;
    for (std::size_t i = group.begin; i < group.end && rect == nullptr; ++i) {
        // rects is 1, so the loop always finds the rectangle.
        rect = _commands[i].op == Op::Rect ? &_commands[i] : nullptr;
    }
    const double* v = rect->v;
    // With b and c zero, only a, d and the translation place the corners.
    const double x0 = m.a * v[0] + m.tx;
    const double y0 = m.d * v[1] + m.ty;
    const double x1 = m.a * (v[0] + v[2]) + m.tx;
    const double y1 = m.d * (v[1] + v[3]) + m.ty;
    const std::uint32_t colour = mod.apply(group.fill->color);
    if (!(isWhole(x0) && isWhole(y0) && isWhole(x1) && isWhole(y1))) {
        fillOffGrid(*state.target, clip, x0, y0, x1, y1, colour, state.blendMode);
        return true;
    }
    // The rounded corners go through min and abs, which allows negative sizes and flipped scales.
    // For example, x 10 and width 20 under a = -1 and tx = 100 give x0 90 and x1 70, filled from
    // 70 to 90.
    const double left = std::round(x0);
    const double right = std::round(x1);
    const double top = std::round(y0);
    const double bottom = std::round(y1);
    const Raster::IntRect area = Raster::IntRect::fromRectangle(Rectangle(
        std::min(left, right), std::min(top, bottom), std::abs(right - left), std::abs(bottom - top)));
    Raster::fillSolid(*state.target, area.intersect(clip), colour, state.blendMode);
    return true;
}

Raster::IntRect Graphics::pathArea(const PathGroup& group, const Matrix& m,
                                   const Raster::IntRect& clip) const {
    double minX = INFINITY;
    double minY = INFINITY;
    double maxX = -INFINITY;
    double maxY = -INFINITY;
    auto include = [&](double px, double py) {
        const double tx = m.a * px + m.c * py + m.tx;
        const double ty = m.b * px + m.d * py + m.ty;
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    };
    // A line's reach in target pixels is 1 for a hairline, its width for an unscaled line, and
    // otherwise its width times the larger axis scale of the matrix. That is multiplied by the
    // miter limit, at least 1, to cover how far miter joins can reach past a corner.
    const double scaleMax = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    auto lineReach = [&](const Command* l) {
        if (l == nullptr) {
            return 0.0;
        }
        const double w = l->v[0] == 0 ? 1 : l->v[0] * (l->scaleMode == 1 ? 1 : scaleMax);
        return w * std::max(l->v[1], 1.0);
    };
    double widest = lineReach(group.line);
    // A cubic stays inside the hull of its control points, so taking the box of every point bounds
    // the curves.
    for (std::size_t i = group.begin; i < group.end; ++i) {
        const Command& c = _commands[i];
        switch (c.op) {
        case Op::MoveTo:
        case Op::LineTo:
            include(c.v[0], c.v[1]);
            break;
        case Op::CubicTo:
            include(c.v[0], c.v[1]);
            include(c.v[2], c.v[3]);
            include(c.v[4], c.v[5]);
            break;
        case Op::Rect:
            include(c.v[0], c.v[1]);
            include(c.v[0] + c.v[2], c.v[1] + c.v[3]);
            include(c.v[0] + c.v[2], c.v[1]);
            include(c.v[0], c.v[1] + c.v[3]);
            break;
        case Op::LineStyle:
            widest = std::max(widest, lineReach(&c));
            break;
        default:
            break;
        }
    }
    // Lines start at (0, 0) when nothing moved the pen first.
    include(0, 0);
    // Two extra pixels take in antialiasing at the edges.
    const double margin = widest + 2;
    // A non-finite bound gives an empty area, so nothing is drawn.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY) ||
        !std::isfinite(margin)) {
        return Raster::IntRect{};
    }
    // Clamped before the int cast, so that huge coordinates convert with a defined result.
    return Raster::IntRect{static_cast<int>(std::clamp(std::floor(minX - margin), -1e9, 1e9)),
                           static_cast<int>(std::clamp(std::floor(minY - margin), -1e9, 1e9)),
                           static_cast<int>(std::clamp(std::ceil(maxX + margin), -1e9, 1e9)),
                           static_cast<int>(std::clamp(std::ceil(maxY + margin), -1e9, 1e9))}
        .intersect(clip);
}

cairo_t* Graphics::pathContext(int width, int height, int stride) const {
    // The scratch image is zeroed to transparent on every call. assign may move the buffer, so the
    // surface is remade when the size changes or when its data pointer no longer matches the
    // vector's.
    _scratch.assign(std::size_t(stride / 4) * std::size_t(height), 0);
    unsigned char* pixels = reinterpret_cast<unsigned char*>(_scratch.data());
    if (_pathContext == nullptr || width != _pathWidth || height != _pathHeight ||
        cairo_image_surface_get_data(_pathSurface) != pixels) {
        if (_pathContext != nullptr) {
            cairo_destroy(_pathContext);
            cairo_surface_destroy(_pathSurface);
        }
        _pathSurface =
            cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
        _pathContext = cairo_create(_pathSurface);
        _pathWidth = width;
        _pathHeight = height;
        // The save right after creation holds cairo's default state. Each reuse restores it and
        // saves again, so a group starts with no matrix, source or line settings left from the
        // last one.
        cairo_save(_pathContext);
    } else {
        // Back to a fresh drawing state over the cleared pixels.
        cairo_restore(_pathContext);
        cairo_save(_pathContext);
        // The pixels were cleared outside cairo, so cairo is told to drop anything it holds about
        // them.
        cairo_surface_mark_dirty(_pathSurface);
    }
    return _pathContext;
}

void Graphics::buildPath(cairo_t* cr, const PathGroup& group, std::size_t from, std::size_t to) const {
    cairo_new_path(cr);
    // The pen stands where the commands before this run left it.
    double penX = group.penX;
    double penY = group.penY;
    // Replays pen moves from the group's start up to the run, so a run that begins with LineTo
    // draws from the right point.
    for (std::size_t i = group.begin; i < from; ++i) {
        const Command& c = _commands[i];
        if (c.op == Op::MoveTo || c.op == Op::LineTo) {
            penX = c.v[0];
            penY = c.v[1];
        } else if (c.op == Op::CubicTo) {
            penX = c.v[4];
            penY = c.v[5];
        }
    }
    // The opening move_to gives a leading LineTo or CubicTo a current point.
    cairo_move_to(cr, penX, penY);
    for (std::size_t i = from; i < to; ++i) {
        const Command& c = _commands[i];
        switch (c.op) {
        case Op::MoveTo:
            cairo_move_to(cr, c.v[0], c.v[1]);
            break;
        case Op::LineTo:
            cairo_line_to(cr, c.v[0], c.v[1]);
            break;
        case Op::CubicTo:
            cairo_curve_to(cr, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
            break;
        case Op::Rect:
            cairo_rectangle(cr, c.v[0], c.v[1], c.v[2], c.v[3]);
            break;
        case Op::Close:
            cairo_close_path(cr);
            break;
        default:
            break;
        }
    }
}

void Graphics::strokePaths(cairo_t* cr, const PathGroup& group) const {
    cairo_matrix_t pathMatrix;
    // Saved because a hairline run switches to the identity matrix, and each run must start again
    // from the path's matrix.
    cairo_get_matrix(cr, &pathMatrix);
    // Outlines over the fill, one run per line style.
    auto stroke = [&](std::size_t from, std::size_t to, const Command* style) {
        if (style == nullptr || from >= to) {
            return;
        }
        cairo_set_matrix(cr, &pathMatrix);
        // Filling and stroking consume cairo's path, so each run rebuilds it from its commands.
        buildPath(cr, group, from, to);
        static const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_BUTT,
                                                CAIRO_LINE_CAP_SQUARE};
        static const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_MITER,
                                                  CAIRO_LINE_JOIN_BEVEL};
        cairo_set_line_cap(cr, caps[std::min<int>(style->caps, 2)]);
        cairo_set_line_join(cr, joins[std::min<int>(style->joints, 2)]);
        cairo_set_miter_limit(cr, style->v[1]);
        // The path is already built under the path matrix, so its points are in place. Switching
        // to the identity matrix only makes cairo measure the line width in target pixels.
        if (style->v[0] == 0 || style->scaleMode == 1) {
            // Hairlines and unscaled lines are measured in target pixels.
            cairo_identity_matrix(cr);
            cairo_set_line_width(cr, style->v[0] == 0 ? 1 : style->v[0]);
        } else {
            cairo_set_line_width(cr, style->v[0]);
        }
        setSource(cr, style->color);
        cairo_stroke(cr);
    };
    std::size_t runStart = group.begin;
    const Command* style = group.line;
    // A run ends at each LineStyle or NoLine and is stroked with the style in force before it;
    // runs under NoLine draw nothing.
    for (std::size_t i = group.begin; i < group.end; ++i) {
        const Op op = _commands[i].op;
        if (op == Op::LineStyle || op == Op::NoLine) {
            stroke(runStart, i, style);
            style = op == Op::LineStyle ? &_commands[i] : nullptr;
            runStart = i + 1;
        }
    }
    stroke(runStart, group.end, style);
}

void Graphics::renderTiles(const RasterState& state, const Command& batch) const {
    const TileTable& table = *_tileSources[static_cast<std::size_t>(batch.v[0])];
    if (!table.bitmap) {
        return;
    }
    const BitmapData& image = *table.bitmap;
    const int flags = batch.flags;
    // A 2×2 matrix replaces scale and rotation, which are then ignored even when flagged.
    const bool trans2x2 = (flags & Tilesheet::TILE_TRANS_2x2) != 0;
    const bool hasScale = !trans2x2 && (flags & Tilesheet::TILE_SCALE) != 0;
    const bool hasRotation = !trans2x2 && (flags & Tilesheet::TILE_ROTATION) != 0;
    const bool hasRgb = (flags & Tilesheet::TILE_RGB) != 0;
    const bool hasAlpha = (flags & Tilesheet::TILE_ALPHA) != 0;
    // Each tile takes x, y and tile id, then the optional fields in the order they are read below.
    // For example, scale, rotation and alpha give 3 + 1 + 1 + 1 = 6 numbers per tile.
    const std::size_t stride = 3 + (trans2x2 ? 4 : 0) + (hasScale ? 1 : 0) + (hasRotation ? 1 : 0) +
                               (hasRgb ? 3 : 0) + (hasAlpha ? 1 : 0);
    BlendMode mode = state.blendMode;
    // A tile blend flag overrides the state's mode. When several are set, add wins over multiply
    // and multiply wins over screen.
    if (flags & Tilesheet::TILE_BLEND_ADD) {
        mode = BlendMode::ADD;
    } else if (flags & Tilesheet::TILE_BLEND_MULTIPLY) {
        mode = BlendMode::MULTIPLY;
    } else if (flags & Tilesheet::TILE_BLEND_SCREEN) {
        mode = BlendMode::SCREEN;
    }
    const bool smooth = batch.smooth || state.smoothing;
    const Blit::Modulation plain = Blit::Modulation::from(state.colorTransform);
    // Under a parent that only moves its content, an unturned, unscaled tile is a plain copy:
    // its offset is two sums, the sums the general matrix product below would come to.
    const Matrix& parent = state.matrix;
    const bool copyable = parent.a == 1 && parent.b == 0 && parent.c == 0 && parent.d == 1;
    const Raster::TranslatedDraws copies(*state.target, state.clip, image, mode, smooth);
    Blit::Modulation tinted; // of the current tile, when it has its own colour
    const double* data = _tileData.data() + batch.offset;
    // Stops at the last whole record, so numbers left over at the end are ignored.
    for (std::size_t at = 0; at + stride <= batch.count; at += stride) {
        const double* r = data + at;
        double id = r[2];
        // Rejects NaN and ids outside the table; a fractional id is truncated to its tile.
        if (!(id >= 0 && id < static_cast<double>(table.tiles.size()))) {
            continue;
        }
        const TileTable::Tile& tile = table.tiles[static_cast<std::size_t>(id)];
        std::size_t k = 3;
        double a = 1;
        double b = 0;
        double c = 0;
        double d = 1;
        if (trans2x2) {
            a = r[k];
            b = r[k + 1];
            c = r[k + 2];
            d = r[k + 3];
            k += 4;
        } else {
            double s = hasScale ? r[k++] : 1;
            // Rotation is in radians. With none, q is 0 and the matrix is the scale alone.
            double q = hasRotation ? r[k++] : 0;
            double cs = std::cos(q);
            double sn = std::sin(q);
            a = s * cs;
            b = s * sn;
            c = -s * sn;
            d = s * cs;
        }
        const Blit::Modulation* mod = &plain;
        if (hasRgb || hasAlpha) {
            double red = hasRgb ? r[k] : 1;
            double green = hasRgb ? r[k + 1] : 1;
            double blue = hasRgb ? r[k + 2] : 1;
            double alpha = hasAlpha ? r[k + (hasRgb ? 3 : 0)] : 1;
            // A neutral colour keeps the state's modulation, and a tile whose alpha is 0 or below,
            // or NaN, is skipped.
            if (red != 1 || green != 1 || blue != 1 || alpha != 1) {
                if (!(alpha > 0)) {
                    continue;
                }
                ColorTransform ct = state.colorTransform;
                // The tile's multipliers are concatenated onto the state's transform. tinted is
                // rebuilt for each tinted tile, and mod points at it for that tile only.
                ct.concat(ColorTransform(red, green, blue, alpha));
                tinted = Blit::Modulation::from(ct);
                mod = &tinted;
            }
        }
        // Texels are measured from the tile's centre point inside the bitmap.
        double ox = tile.rect.x + tile.center.x;
        double oy = tile.rect.y + tile.center.y;
        // When the fast copy declines, the tile falls through to the general draw below.
        if (copyable && a == 1 && b == 0 && c == 0 && d == 1 &&
            copies.draw(tile.pixels, (r[0] - ox) + parent.tx, (r[1] - oy) + parent.ty, *mod)) {
            continue;
        }
        // Maps bitmap point (ox, oy) to (r[0], r[1]) through the tile's 2×2 part, then applies the
        // parent. For example, tile.rect.x 32, center.x 8 and r[0] 50 with no turn give ox 40 and
        // tx 10, so texel 40 lands at 50.
        Matrix m(a, b, c, d, r[0] - a * ox - c * oy, r[1] - b * ox - d * oy);
        m.concat(parent);
        Raster::drawImage(*state.target, state.clip, image, tile.pixels, m, mode, *mod, smooth);
    }
}

} // namespace kit
