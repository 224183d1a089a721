#include "kit/Raster.hpp"
#include "kit/IsaTarget.hpp"

#include "kit/BitmapData.hpp"
#include "kit/BlitAvx2.hpp"
#include "kit/BlitAvx512.hpp"
#include "kit/Rectangle.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kit {

namespace {

constexpr int CHUNK = 256;
constexpr double FIXED_ONE = 4294967296.0; // 32 fractional bits

int clampToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0));
}

// std::floor and std::round are library calls on processors without SSE4.1; these give the same
// values inline (but for the sign of a zero) and without branches, whose direction would follow
// the fractions of sprite positions, which are anything.
constexpr double WHOLE_FROM = 4503599627370496.0; // 2^52: every double from here on is whole

double floorOf(double v) {
    if (!(std::abs(v) < WHOLE_FROM)) {
        return v; // whole already, infinite or NaN
    }
    double t = double(std::int64_t(v));
    return t - double(t > v);
}

// The nearest whole number, halves to even, for |v| < 2^51 (further out, v itself): adding and
// taking away 1.5 * 2^52 leaves no fraction. Where it matters below, halves never count.
double nearestWhole(double v) {
    constexpr double SHIFT = 6755399441055744.0;
    return std::abs(v) < WHOLE_FROM / 2 ? (v + SHIFT) - SHIFT : v;
}

double snapValue(double v, double eps) {
    double r = nearestWhole(v);
    return std::abs(v - r) < eps ? r : v;
}

// How far a translation may be from whole pixels and still count as whole.
constexpr double TRANSLATION_NOISE = 1e-7;

std::uint32_t premultiply(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 255) {
        return p;
    }
    std::uint32_t r = Blit::div255(((p >> 16) & 0xFF) * a);
    std::uint32_t g = Blit::div255(((p >> 8) & 0xFF) * a);
    std::uint32_t b = Blit::div255((p & 0xFF) * a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

std::uint32_t unpremultiply(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    if (a == 0) {
        return 0;
    }
    if (a == 255) {
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>((c * 255 + a / 2) / a, 255); };
    return (a << 24) | (un(r) << 16) | (un(g) << 8) | un(b);
}

// What the samplers need of a source: its pixels and the rectangle samples may come from.
struct Source {
    const std::uint32_t* pixels;
    int width;
    int height;
    Raster::IntRect rect; // may reach outside the bitmap; those texels are transparent

    std::uint32_t texel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0;
        }
        return pixels[std::size_t(y) * width + x];
    }
};

// Largest source position, in texels, that a walk may meet, and largest texel step per pixel:
// together they keep every sum and product of the 32.32 walk inside 64 bits. A draw that needs
// more squeezes its image below a millionth of a pixel in some direction.
constexpr double POSITION_LIMIT = 1073741824.0; // 2^30
constexpr double STEP_LIMIT = 1048576.0;        // 2^20

// Bilinear sample at fixed-point texel coordinates, on premultiplied values.
std::uint32_t sampleBilinear(const Source& s, std::int64_t ufp, std::int64_t vfp) {
    std::int64_t fu = ufp - (std::int64_t(1) << 31);
    std::int64_t fv = vfp - (std::int64_t(1) << 31);
    int x0 = static_cast<int>(fu >> 32);
    int y0 = static_cast<int>(fv >> 32);
    std::uint32_t wx = static_cast<std::uint32_t>((fu >> 24) & 0xFF);
    std::uint32_t wy = static_cast<std::uint32_t>((fv >> 24) & 0xFF);
    int x1 = x0 + 1;
    int y1 = y0 + 1;
    // Never blend in texels of a neighbouring tile.
    x0 = std::clamp(x0, s.rect.x0, s.rect.x1 - 1);
    x1 = std::clamp(x1, s.rect.x0, s.rect.x1 - 1);
    y0 = std::clamp(y0, s.rect.y0, s.rect.y1 - 1);
    y1 = std::clamp(y1, s.rect.y0, s.rect.y1 - 1);
    if (wx == 0 && wy == 0) {
        // On a texel's centre the sample is that texel (a transparent one has no colour): the trip
        // through premultiplied values would only lose precision, and mirrors and quarter turns
        // stay exact permutations.
        std::uint32_t t = s.texel(x0, y0);
        return t >> 24 == 0 ? 0 : t;
    }
    std::uint32_t p[4] = {premultiply(s.texel(x0, y0)), premultiply(s.texel(x1, y0)),
                          premultiply(s.texel(x0, y1)), premultiply(s.texel(x1, y1))};
    std::uint32_t w[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
    std::uint32_t acc[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        for (int ch = 0; ch < 4; ++ch) {
            acc[ch] += ((p[i] >> (24 - 8 * ch)) & 0xFF) * w[i];
        }
    }
    for (auto& v : acc) {
        v = (v + 32768) >> 16;
    }
    return unpremultiply(acc[0], acc[1], acc[2], acc[3]);
}

// A transformed draw in 32.32 fixed point: the centre of pixel x of a row samples the source at
// (uRow + du x, vRow + dv x), and from one row to the next uRow and vRow advance by duRow and
// dvRow. A pixel is drawn when that position lies in [u0, u1) x [v0, v1).
struct Walk {
    Raster::IntRect box; // the pixels that may be drawn
    std::int64_t du = 0;
    std::int64_t dv = 0;
    std::int64_t duRow = 0;
    std::int64_t dvRow = 0;
    std::int64_t uRow = 0; // of row box.y0
    std::int64_t vRow = 0;
    std::int64_t u0 = 0;
    std::int64_t u1 = 0;
    std::int64_t v0 = 0;
    std::int64_t v1 = 0;

    bool inside(std::int64_t u, std::int64_t v) const { return u >= u0 && u < u1 && v >= v0 && v < v1; }
};

enum class Plan { Nothing, Translate, Walk };

// A draw that is a plain copy: texel (x - ox, y - oy) lands on pixel (x, y) for the pixels of
// `area`.
struct Shift {
    Raster::IntRect area;
    int ox = 0;
    int oy = 0;
};

struct Setup {
    Shift shift; // Plan::Translate
    Walk walk;   // Plan::Walk
};

// The offsets of a snapped translation (tx, ty) that is drawn as a copy. Without smoothing any
// offset qualifies, since the centre of pixel X samples texel floor(X + 0.5 - t) = X - ox with
// ox = -floor(0.5 - t); with smoothing only whole ones do.
bool copyOffsets(double tx, double ty, bool smooth, int& ox, int& oy) {
    if (!(std::abs(tx) < 1e9 && std::abs(ty) < 1e9) ||
        (smooth && (tx != nearestWhole(tx) || ty != nearestWhole(ty)))) {
        return false;
    }
    ox = -static_cast<int>(floorOf(0.5 - tx));
    oy = -static_cast<int>(floorOf(0.5 - ty));
    return true;
}

// The pixels of `clip` that a copy of `srcRect` through the offsets draws: texels outside the
// bitmap are transparent, and a copy leaves them out.
Raster::IntRect copiedArea(const BitmapData& src, const Raster::IntRect& srcRect, int ox, int oy,
                           const Raster::IntRect& clip) {
    using IntRect = Raster::IntRect;
    const IntRect visible = srcRect.intersect(IntRect{0, 0, src.width(), src.height()});
    return IntRect{visible.x0 + ox, visible.y0 + oy, visible.x1 + ox, visible.y1 + oy}.intersect(clip);
}

// The pixels a nearest-sampling walk along one axis draws, [first, end) within [lo, hi): those
// whose position start + step * i lies in [from, to). Steps are positive.
void drawnSpan(std::int64_t start, std::int64_t step, std::int64_t from, std::int64_t to, int lo, int hi,
               int& first, int& end) {
    // Estimated in floating point (a division per tile would cost more than the copy saves),
    // then settled exactly: the smallest i in [lo, hi] with start + step * i >= target.
    const auto firstAtLeast = [&](std::int64_t target) {
        const double estimate = std::ceil(double(target - start) / double(step));
        std::int64_t i = std::int64_t(std::clamp(estimate, double(lo), double(hi)));
        while (i > lo && start + step * (i - 1) >= target) {
            --i;
        }
        while (i < hi && start + step * i < target) {
            ++i;
        }
        return static_cast<int>(i);
    };
    first = firstAtLeast(from);
    end = std::max(first, firstAtLeast(to));
}

// An upscale of at most 1 along each axis without rotation or shear (a tile map's 1.01 scale,
// drawn at whole pixels) often samples one texel after the next: each pixel steps its texel by
// 0 or 1, so when the first and last drawn pixels are as far apart as their texels, every step
// is 1 and the walk is exactly a translation. Taken then, as a straight row copy.
bool nearestIsTranslation(const Walk& w, Setup& out) {
    constexpr std::int64_t ONE = std::int64_t(1) << 32;
    if (w.dv != 0 || w.duRow != 0 || w.du <= 0 || w.du > ONE || w.dvRow <= 0 || w.dvRow > ONE) {
        return false;
    }
    int x0 = 0;
    int x1 = 0;
    drawnSpan(w.uRow, w.du, w.u0, w.u1, w.box.x0, w.box.x1, x0, x1);
    // Rows count from the box's top: row y samples vRow + dvRow * (y - box.y0).
    int r0 = 0;
    int r1 = 0;
    drawnSpan(w.vRow, w.dvRow, w.v0, w.v1, 0, w.box.y1 - w.box.y0, r0, r1);
    if (x0 >= x1 || r0 >= r1) {
        return false;
    }
    const std::int64_t uFirst = (w.uRow + w.du * x0) >> 32;
    const std::int64_t uLast = (w.uRow + w.du * (x1 - 1)) >> 32;
    const std::int64_t vFirst = (w.vRow + w.dvRow * r0) >> 32;
    const std::int64_t vLast = (w.vRow + w.dvRow * (r1 - 1)) >> 32;
    if (uLast - uFirst != x1 - 1 - x0 || vLast - vFirst != r1 - 1 - r0) {
        return false;
    }
    const int y0 = w.box.y0 + r0;
    out.shift.area = Raster::IntRect{x0, y0, x1, w.box.y0 + r1};
    out.shift.ox = static_cast<int>(x0 - uFirst);
    out.shift.oy = static_cast<int>(y0 - vFirst);
    return true;
}

Plan plan(const BitmapData& target, const Raster::IntRect& clipIn, const BitmapData& src,
          const Raster::IntRect& srcRect, const Matrix& matrix, bool smooth, Setup& out) {
    using IntRect = Raster::IntRect;
    IntRect clip = clipIn.intersect(IntRect{0, 0, target.width(), target.height()});
    if (clip.empty() || srcRect.empty()) {
        return Plan::Nothing;
    }
    Matrix m = Raster::snapped(matrix);
    double det = m.determinant();
    if (det == 0 || !std::isfinite(det) || !std::isfinite(m.tx) || !std::isfinite(m.ty)) {
        return Plan::Nothing;
    }

    // Plain translation: straight row blits.
    Shift& shift = out.shift;
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && copyOffsets(m.tx, m.ty, smooth, shift.ox, shift.oy)) {
        shift.area = copiedArea(src, srcRect, shift.ox, shift.oy, clip);
        return shift.area.empty() ? Plan::Nothing : Plan::Translate;
    }

    // Bounding box of the transformed source rectangle.
    double xs[4] = {double(srcRect.x0), double(srcRect.x1), double(srcRect.x0), double(srcRect.x1)};
    double ys[4] = {double(srcRect.y0), double(srcRect.y0), double(srcRect.y1), double(srcRect.y1)};
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (int i = 0; i < 4; ++i) {
        double px = m.a * xs[i] + m.c * ys[i] + m.tx;
        double py = m.b * xs[i] + m.d * ys[i] + m.ty;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    Walk& w = out.walk;
    w.box = IntRect{clampToInt(std::floor(minX)), clampToInt(std::floor(minY)), clampToInt(std::ceil(maxX)),
                    clampToInt(std::ceil(maxY))}
                .intersect(clip);
    if (w.box.empty()) {
        return Plan::Nothing;
    }

    Matrix inv = m;
    inv.invert();
    for (double step : {inv.a, inv.b, inv.c, inv.d}) {
        if (!(std::abs(step) <= STEP_LIMIT)) {
            return Plan::Nothing;
        }
    }
    // The walk starts at x = 0 of each row, so its positions span [0, box.x1) across.
    for (double x : {0.5, w.box.x1 - 0.5}) {
        for (double y : {w.box.y0 + 0.5, w.box.y1 - 0.5}) {
            if (!(std::abs(inv.a * x + inv.c * y + inv.tx) <= POSITION_LIMIT &&
                  std::abs(inv.b * x + inv.d * y + inv.ty) <= POSITION_LIMIT)) {
                return Plan::Nothing;
            }
        }
    }
    // Without smoothing a texel outside the bitmap is simply not drawn, so the rectangle can be
    // narrowed to the bitmap and sampling needs no bounds tests.
    IntRect sampled = smooth ? srcRect : srcRect.intersect(IntRect{0, 0, src.width(), src.height()});
    if (sampled.empty()) {
        return Plan::Nothing;
    }
    w.u0 = std::int64_t(sampled.x0) << 32;
    w.u1 = std::int64_t(sampled.x1) << 32;
    w.v0 = std::int64_t(sampled.y0) << 32;
    w.v1 = std::int64_t(sampled.y1) << 32;
    w.du = std::llround(inv.a * FIXED_ONE);
    w.dv = std::llround(inv.b * FIXED_ONE);
    // Row starts advance in fixed point too, so a row costs no rounding.
    w.duRow = std::llround(inv.c * FIXED_ONE);
    w.dvRow = std::llround(inv.d * FIXED_ONE);
    const double firstY = w.box.y0 + 0.5;
    w.uRow = std::llround((inv.c * firstY + inv.tx + inv.a * 0.5) * FIXED_ONE);
    w.vRow = std::llround((inv.d * firstY + inv.ty + inv.b * 0.5) * FIXED_ONE);
    if (!smooth && nearestIsTranslation(w, out)) {
        return Plan::Translate;
    }
    return Plan::Walk;
}

// Where each row of a walk is drawn, found without testing pixel by pixel. Along a row each
// coordinate of the sampled position is linear in x, so the pixels drawn are one run, bounded on
// each axis by the first x at which the coordinate reaches one edge of the sampled rectangle and
// the first x at which it reaches the other. Those x are followed from row to row in integers,
// the way a line is stepped, so that every run holds exactly the pixels the per-pixel test accepts.
class RowSpans {
public:
    /// The pixels [xs, xe) of row y are drawn; pixel xs samples (u, v).
    struct Run {
        int y = 0;
        int xs = 0;
        int xe = 0;
        std::int64_t u = 0;
        std::int64_t v = 0;
    };

    explicit RowSpans(const Walk& w)
        : _box(w.box), _y(w.box.y0), _du(w.du), _dv(w.dv), _duRow(w.duRow), _dvRow(w.dvRow), _uRow(w.uRow),
          _vRow(w.vRow), _u(w.uRow, w.du, w.duRow, w.u0, w.u1), _v(w.vRow, w.dv, w.dvRow, w.v0, w.v1) {}

    /// The run [xs, xe) of the current row, then moves on to the next row; false when the run
    /// is empty. For callers that follow the row position themselves.
    bool row(int& xs, int& xe) {
        std::int64_t lo = _box.x0;
        std::int64_t hi = _box.x1;
        const bool inU = _u.limit(lo, hi);
        const bool inV = _v.limit(lo, hi);
        xs = static_cast<int>(lo);
        xe = static_cast<int>(hi);
        return inU && inV && lo < hi;
    }

    /// The next row's run that draws anything; false past the last row.
    bool next(Run& run) {
        for (; _y < _box.y1; ++_y, _uRow += _duRow, _vRow += _dvRow) {
            std::int64_t lo = _box.x0;
            std::int64_t hi = _box.x1;
            const bool inU = _u.limit(lo, hi);
            const bool inV = _v.limit(lo, hi);
            if (inU && inV && lo < hi) {
                run = Run{_y, static_cast<int>(lo), static_cast<int>(hi), _uRow + _du * lo, _vRow + _dv * lo};
                ++_y;
                _uRow += _duRow;
                _vRow += _dvRow;
                return true;
            }
        }
        return false;
    }

private:
    // The first x at which start + step x >= bound, for a step > 0 and a start that moves by
    // rowStep from one row to the next: x = ceil((bound - start) / step), kept with the slack
    // x step - (bound - start), which stays in [0, step).
    struct Edge {
        std::int64_t x = 0;
        std::int64_t slack = 0;
        std::int64_t step = 1;
        std::int64_t rowQuotient = 0;  // floor(rowStep / step)
        std::int64_t rowRemainder = 0; // rowStep - rowQuotient step, in [0, step)

        Edge() = default;
        Edge(std::int64_t start, std::int64_t bound, std::int64_t stepIn, std::int64_t rowStep)
            : step(stepIn) {
            std::int64_t gap = bound - start;
            x = gap / step;
            if (x * step < gap) {
                ++x;
            }
            slack = x * step - gap;
            rowQuotient = rowStep / step;
            if (rowQuotient * step > rowStep) {
                --rowQuotient;
            }
            rowRemainder = rowStep - rowQuotient * step;
        }

        void advance() {
            // The gap shrinks by rowStep = rowQuotient step + rowRemainder, which moves x back by
            // rowQuotient, or by one more when the slack would reach a whole step. Arithmetic
            // rather than a branch: which way it goes changes from row to row unpredictably.
            const std::int64_t s = slack + rowRemainder - step;
            const std::int64_t under = s >> 63; // -1 when the slack stays below a step
            slack = s + (step & under);
            x -= rowQuotient + 1 + under;
        }
    };

    // One coordinate, negated when it decreases along the row so that it always increases; then
    // it lies in [from, to) exactly from from.x up to, not including, to.x. A coordinate that does
    // not change along the row admits the whole row or none of it.
    struct Axis {
        Axis(std::int64_t start, std::int64_t step, std::int64_t rowStep, std::int64_t lo, std::int64_t hi)
            : flat(step == 0), position(start), rowStepFlat(rowStep), flatFrom(lo), flatTo(hi) {
            if (flat) {
                return;
            }
            const bool negated = step < 0;
            const std::int64_t s = negated ? -start : start;
            const std::int64_t r = negated ? -rowStep : rowStep;
            const std::int64_t k = negated ? -step : step;
            from = Edge(s, negated ? 1 - hi : lo, k, r);
            to = Edge(s, negated ? 1 - lo : hi, k, r);
        }

        bool limit(std::int64_t& lo, std::int64_t& hi) {
            if (flat) {
                const bool in = position >= flatFrom && position < flatTo;
                position += rowStepFlat;
                return in;
            }
            lo = std::max(lo, from.x);
            hi = std::min(hi, to.x);
            from.advance();
            to.advance();
            return true;
        }

        bool flat;
        std::int64_t position;
        std::int64_t rowStepFlat;
        std::int64_t flatFrom;
        std::int64_t flatTo;
        Edge from;
        Edge to;
    };

    Raster::IntRect _box;
    int _y;
    std::int64_t _du;
    std::int64_t _dv;
    std::int64_t _duRow;
    std::int64_t _dvRow;
    std::int64_t _uRow; // of row _y
    std::int64_t _vRow;
    Axis _u;
    Axis _v;
};

// Nearest texels along a walk.
struct NearestTexels {
    const std::uint32_t* texels;
    std::int64_t stride;
    std::int64_t du;
    std::int64_t dv;
    // Whole-texel steps (mirrors, quarter turns, whole scales) never change the fraction, so
    // the walk is index arithmetic.
    bool wholeSteps;
    std::int64_t indexStep;
    // Eight or sixteen pixels at a time, positions are kept exactly in 64-bit lanes, the even
    // pixels of a group in one vector and the odd ones in another so that their texel columns
    // (the high halves) interleave back into pixel order with one blend. These are the lanes'
    // offsets from the group's first pixel.
    alignas(64) std::int64_t uEven[8];
    alignas(64) std::int64_t uOdd[8];
    alignas(64) std::int64_t vEven[8];
    alignas(64) std::int64_t vOdd[8];

    NearestTexels(const BitmapData& src, const Walk& w)
        : texels(src.pixels()), stride(src.width()), du(w.du), dv(w.dv),
          wholeSteps((w.du & 0xFFFFFFFF) == 0 && (w.dv & 0xFFFFFFFF) == 0),
          indexStep((w.du >> 32) + (w.dv >> 32) * stride) {
        for (int i = 0; i < 8; ++i) {
            uEven[i] = 2 * i * du;
            uOdd[i] = (2 * i + 1) * du;
            vEven[i] = 2 * i * dv;
            vOdd[i] = (2 * i + 1) * dv;
        }
    }

    std::int64_t index(std::int64_t u, std::int64_t v) const { return (v >> 32) * stride + (u >> 32); }
};

} // namespace

// The vector draws, once per instruction set.
KIT_ISA_BEGIN_AVX2
namespace avx2 {
#include "kit/RasterLanes.hpp"
} // namespace avx2
KIT_ISA_END

KIT_ISA_BEGIN_AVX512
namespace avx512 {
#include "kit/RasterLanes.hpp"
} // namespace avx512
KIT_ISA_END

namespace {

// Whether the vector source-over draws (translateOver, walkOver) draw this blend: the first part
// settled by the blend mode, the second by the modulation.
bool overModeInLanes(Blit::Isa isa, BlendMode mode) {
    return isa != Blit::Isa::Sse2 && Blit::effective(mode) == BlendMode::NORMAL;
}

bool overInLanes(Blit::Isa isa, BlendMode mode, const Blit::Modulation& mod) {
    return overModeInLanes(isa, mode) && (mod.identity || mod.fitsLanes());
}

void translateInLanes(BitmapData& target, const BitmapData& src, const Shift& s, const Blit::Modulation& mod,
                      Blit::Isa isa) {
    using Draw = void (*)(BitmapData&, const BitmapData&, const Shift&, const Blit::Modulation&);
    // By instruction set, then by whether the modulation counts.
    static constexpr Draw draws[2][2] = {{&avx2::translateOver<false>, &avx2::translateOver<true>},
                                         {&avx512::translateOver<false>, &avx512::translateOver<true>}};
    draws[isa == Blit::Isa::Avx512][!mod.identity](target, src, s, mod);
}

void translateBySpans(BitmapData& target, const BitmapData& src, const Shift& s, BlendMode mode,
                      const Blit::Modulation& mod) {
    const Blit::SpanFunction blend = Blit::spanFunction(mode, mod);
    const Raster::IntRect& area = s.area;
    for (int y = area.y0; y < area.y1; ++y) {
        const std::uint32_t* texels = src.pixels() + std::size_t(y - s.oy) * src.width() + (area.x0 - s.ox);
        blend(target.pixels() + std::size_t(y) * target.width() + area.x0, texels,
              std::size_t(area.x1 - area.x0), mod);
    }
}

void drawTranslated(BitmapData& target, const BitmapData& src, const Shift& s, BlendMode mode,
                    const Blit::Modulation& mod) {
    const Blit::Isa isa = Blit::isa();
    if (overInLanes(isa, mode, mod)) {
        translateInLanes(target, src, s, mod, isa);
    } else {
        translateBySpans(target, src, s, mode, mod);
    }
}

// The row loop of the draws that sample a chunk of a run into a buffer, then blend the buffer
// with a span kernel. `sample(out, u, v, n)` writes the n samples from (u, v) on.
// Always inlined, so that a sampler built for a vector instruction set is inlined into its loop
// inside a caller built for that set.
template <class Sampler>
__attribute__((always_inline)) inline void walkBuffered(BitmapData& target, const Walk& w, Sampler&& sample,
                                                        Blit::SpanFunction blend,
                                                        const Blit::Modulation& mod) {
    RowSpans spans(w);
    std::uint32_t* dstPixels = target.pixels();
    const std::size_t dstStride = std::size_t(target.width());
    alignas(64) std::uint32_t buffer[CHUNK];
    for (RowSpans::Run run; spans.next(run);) {
        std::uint32_t* dstRow = dstPixels + std::size_t(run.y) * dstStride;
        std::int64_t u = run.u;
        std::int64_t v = run.v;
        for (int x = run.xs; x < run.xe;) {
            const int n = std::min(CHUNK, run.xe - x);
            sample(buffer, u, v, std::size_t(n));
            blend(dstRow + x, buffer, std::size_t(n), mod);
            u += w.du * n;
            v += w.dv * n;
            x += n;
        }
    }
}

void fetchScalar(const NearestTexels& t, std::uint32_t* out, std::int64_t u, std::int64_t v, std::size_t n) {
    if (t.wholeSteps) {
        std::int64_t at = t.index(u, v);
        for (std::size_t i = 0; i < n; ++i, at += t.indexStep) {
            out[i] = t.texels[at];
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i, u += t.du, v += t.dv) {
        out[i] = t.texels[t.index(u, v)];
    }
}

using FetchFunction = void (*)(const NearestTexels&, std::uint32_t*, std::int64_t, std::int64_t, std::size_t);

// Nearest texels a chunk at a time, through the fetch the instruction set allows.
struct NearestSampler {
    const NearestTexels& texels;
    FetchFunction fetch;

    void operator()(std::uint32_t* out, std::int64_t u, std::int64_t v, std::size_t n) const {
        fetch(texels, out, u, v, n);
    }
};

void walkNearest(BitmapData& target, const BitmapData& src, const Walk& w, BlendMode mode,
                 const Blit::Modulation& mod) {
    const Blit::Isa isa = Blit::isa();
    const NearestTexels texels(src, w);
    if (overInLanes(isa, mode, mod)) {
        using Draw = void (*)(BitmapData&, const NearestTexels&, const Walk&, const Blit::Modulation&);
        // By instruction set, then by cursor, then by whether the modulation counts.
        static constexpr Draw draws[2][2][2] = {
            {{&avx2::walkOver<avx2::FractionalCursor, false>, &avx2::walkOver<avx2::FractionalCursor, true>},
             {&avx2::walkOver<avx2::WholeStepCursor, false>, &avx2::walkOver<avx2::WholeStepCursor, true>}},
            {{&avx512::walkOver<avx512::FractionalCursor, false>,
              &avx512::walkOver<avx512::FractionalCursor, true>},
             {&avx512::walkOver<avx512::WholeStepCursor, false>,
              &avx512::walkOver<avx512::WholeStepCursor, true>}}};
        draws[isa == Blit::Isa::Avx512][texels.wholeSteps][!mod.identity](target, texels, w, mod);
        return;
    }
    // Both vector levels fetch eight lanes at a time here.
    const FetchFunction fetch = isa == Blit::Isa::Sse2 ? &fetchScalar
                                : texels.wholeSteps    ? &avx2::fetch<avx2::WholeStepCursor>
                                                       : &avx2::fetch<avx2::FractionalCursor>;
    walkBuffered(target, w, NearestSampler{texels, fetch}, Blit::spanFunction(mode, mod), mod);
}

// unpremultiply's division as a multiplication: for n < 2^16, (n * reciprocal(a)) >> 32 is n / a
// exactly. The multiplication overshoots by less than 2^-16, and a quotient that is not whole
// falls at least 1 / 255 short of the next integer.
std::uint64_t reciprocal(std::uint32_t a) {
    static constexpr auto table = [] {
        std::array<std::uint64_t, 256> t{};
        for (std::uint64_t i = 1; i < 256; ++i) {
            t[i] = ((std::uint64_t(1) << 32) + i - 1) / i;
        }
        return t;
    }();
    return table[a];
}

// Bilinear sampling as sampleBilinear does it, quicker where the four texels lie inside both the
// source rectangle and the bitmap (nearly everywhere): no clamps, no bounds tests, channels
// premultiplied and weighted two at a time in 16-bit lanes, no division.
class BilinearTexels {
public:
    explicit BilinearTexels(const Source& s)
        : _source(s), _inner(s.rect.intersect(Raster::IntRect{0, 0, s.width, s.height})) {}

    std::uint32_t sample(std::int64_t u, std::int64_t v) const {
        const std::int64_t fu = u - (std::int64_t(1) << 31);
        const std::int64_t fv = v - (std::int64_t(1) << 31);
        const std::int64_t x0 = fu >> 32;
        const std::int64_t y0 = fv >> 32;
        if (x0 < _inner.x0 || x0 + 1 >= _inner.x1 || y0 < _inner.y0 || y0 + 1 >= _inner.y1) {
            return sampleBilinear(_source, u, v);
        }
        const std::uint32_t wx = static_cast<std::uint32_t>((fu >> 24) & 0xFF);
        const std::uint32_t wy = static_cast<std::uint32_t>((fv >> 24) & 0xFF);
        const std::uint32_t* top =
            _source.pixels + std::size_t(y0) * std::size_t(_source.width) + std::size_t(x0);
        const std::uint32_t* bottom = top + _source.width;
        if ((wx | wy) == 0) {
            return top[0] >> 24 == 0 ? 0 : top[0];
        }
        const Lanes t0 = premultiplied(top[0]);
        const Lanes t1 = premultiplied(top[1]);
        const Lanes b0 = premultiplied(bottom[0]);
        const Lanes b1 = premultiplied(bottom[1]);
        // Across: each 16-bit lane stays below 255 * 256. Down: 32-bit lanes, below 2^24.
        const std::uint32_t left = 256 - wx;
        const std::uint64_t up = 256 - wy;
        const std::uint64_t rb =
            widen(t0.rb * left + t1.rb * wx) * up + widen(b0.rb * left + b1.rb * wx) * wy;
        const std::uint64_t ag =
            widen(t0.ag * left + t1.ag * wx) * up + widen(b0.ag * left + b1.ag * wx) * wy;
        const std::uint64_t round = 0x0000800000008000;
        const std::uint64_t rbOut = (rb + round) >> 16;
        const std::uint64_t agOut = (ag + round) >> 16;
        return unpremultiplied(
            static_cast<std::uint32_t>(agOut >> 32), static_cast<std::uint32_t>(rbOut >> 32),
            static_cast<std::uint32_t>(agOut & 0xFF), static_cast<std::uint32_t>(rbOut & 0xFF));
    }

private:
    // A premultiplied texel as two words of two 16-bit lanes: red and blue, alpha and green.
    struct Lanes {
        std::uint32_t rb;
        std::uint32_t ag;
    };

    static Lanes premultiplied(std::uint32_t p) {
        const std::uint32_t a = p >> 24;
        // div255 in both lanes at once; no lane carries into the other.
        std::uint32_t rb = (p & 0x00FF00FF) * a + 0x00800080;
        rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
        const std::uint32_t g = Blit::div255(((p >> 8) & 0xFF) * a);
        return {rb, (a << 16) | g};
    }

    // Two 16-bit lanes moved 32 bits apart.
    static std::uint64_t widen(std::uint32_t lanes) {
        return std::uint64_t(lanes & 0xFFFF) | (std::uint64_t(lanes >> 16) << 32);
    }

    static std::uint32_t unpremultiplied(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        if (a == 0 || a == 255) {
            return unpremultiply(a, r, g, b);
        }
        const std::uint64_t m = reciprocal(a);
        auto un = [a, m](std::uint32_t c) {
            return std::min<std::uint32_t>(
                static_cast<std::uint32_t>((std::uint64_t(c * 255 + a / 2) * m) >> 32), 255);
        };
        return (a << 24) | (un(r) << 16) | (un(g) << 8) | un(b);
    }

    const Source& _source;
    Raster::IntRect _inner;
};

// Bilinear samples one at a time.
struct SmoothSampler {
    BilinearTexels texels;
    std::int64_t du;
    std::int64_t dv;

    void operator()(std::uint32_t* out, std::int64_t u, std::int64_t v, std::size_t n) const {
        for (std::size_t i = 0; i < n; ++i, u += du, v += dv) {
            out[i] = texels.sample(u, v);
        }
    }
};

// sampleBilinear on eight pixels at once, with the same clamps, the same transparent texels
// outside the bitmap and the same integer arithmetic, so every sample is the same to the bit.
// Positions are kept as in FractionalCursor, less half a texel (the sample's top-left texel).
class BilinearCursor {
public:
    KIT_AVX2 BilinearCursor(const Source& s, const Walk& w)
        : _base(reinterpret_cast<const int*>(s.pixels)), _stride(_mm256_set1_epi32(s.width)),
          _width(_mm256_set1_epi32(s.width)), _height(_mm256_set1_epi32(s.height)),
          _x0(_mm256_set1_epi32(s.rect.x0)), _xLast(_mm256_set1_epi32(s.rect.x1 - 1)),
          _y0(_mm256_set1_epi32(s.rect.y0)), _yLast(_mm256_set1_epi32(s.rect.y1 - 1)),
          _uAdvance(_mm256_set1_epi64x(8 * w.du)), _vAdvance(_mm256_set1_epi64x(8 * w.dv)),
          _uEvenFrom(_mm256_setr_epi64x(0, 2 * w.du, 4 * w.du, 6 * w.du)),
          _uOddFrom(_mm256_setr_epi64x(w.du, 3 * w.du, 5 * w.du, 7 * w.du)),
          _vEvenFrom(_mm256_setr_epi64x(0, 2 * w.dv, 4 * w.dv, 6 * w.dv)),
          _vOddFrom(_mm256_setr_epi64x(w.dv, 3 * w.dv, 5 * w.dv, 7 * w.dv)) {}

    /// Starts a run whose first pixel samples (u, v).
    KIT_AVX2 void start(std::int64_t u, std::int64_t v) {
        const __m256i us = _mm256_set1_epi64x(u - (std::int64_t(1) << 31));
        const __m256i vs = _mm256_set1_epi64x(v - (std::int64_t(1) << 31));
        _uEven = _mm256_add_epi64(us, _uEvenFrom);
        _uOdd = _mm256_add_epi64(us, _uOddFrom);
        _vEven = _mm256_add_epi64(vs, _vEvenFrom);
        _vOdd = _mm256_add_epi64(vs, _vOddFrom);
    }

    /// The next eight samples; lanes left out of `lanes` read no texel and come out as anything.
    KIT_AVX2 __m256i next(__m256i lanes) {
        // Whole parts (texel columns and rows) and the top eight bits of the fractions (weights).
        const __m256i x0 = _mm256_blend_epi32(_mm256_srli_epi64(_uEven, 32), _uOdd, 0xAA);
        const __m256i y0 = _mm256_blend_epi32(_mm256_srli_epi64(_vEven, 32), _vOdd, 0xAA);
        const __m256i wx =
            _mm256_srli_epi32(_mm256_blend_epi32(_uEven, _mm256_slli_epi64(_uOdd, 32), 0xAA), 24);
        const __m256i wy =
            _mm256_srli_epi32(_mm256_blend_epi32(_vEven, _mm256_slli_epi64(_vOdd, 32), 0xAA), 24);
        _uEven = _mm256_add_epi64(_uEven, _uAdvance);
        _uOdd = _mm256_add_epi64(_uOdd, _uAdvance);
        _vEven = _mm256_add_epi64(_vEven, _vAdvance);
        _vOdd = _mm256_add_epi64(_vOdd, _vAdvance);

        // Never a texel of a neighbouring tile.
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i xa = clamp(x0, _x0, _xLast);
        const __m256i xb = clamp(_mm256_add_epi32(x0, one), _x0, _xLast);
        const __m256i ya = clamp(y0, _y0, _yLast);
        const __m256i yb = clamp(_mm256_add_epi32(y0, one), _y0, _yLast);
        const __m256i p00 = texels(xa, ya, lanes);
        const __m256i p10 = texels(xb, ya, lanes);
        const __m256i p01 = texels(xa, yb, lanes);
        const __m256i p11 = texels(xb, yb, lanes);

        // Eight bytes a pixel's worth at a time: pixels 0, 1, 4, 5 in the low halves of the lanes,
        // 2, 3, 6, 7 in the high halves, each channel in 16 bits.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i wxPair = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
        const __m256i wyPair = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        __m256i lo[2];
        __m256i hi[2];
        weigh(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p10, zero),
              _mm256_unpacklo_epi8(p01, zero), _mm256_unpacklo_epi8(p11, zero),
              _mm256_unpacklo_epi32(wxPair, wxPair), _mm256_unpacklo_epi32(wyPair, wyPair), lo);
        weigh(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p10, zero),
              _mm256_unpackhi_epi8(p01, zero), _mm256_unpackhi_epi8(p11, zero),
              _mm256_unpackhi_epi32(wxPair, wxPair), _mm256_unpackhi_epi32(wyPair, wyPair), hi);
        const __m256i straight = unpremultiplied(lo[0], lo[1], hi[0], hi[1]);

        // On a texel's centre the sample is the texel itself, transparent ones without colour.
        const __m256i alphaMask = avx2::Lanes::alphas();
        const __m256i centre = _mm256_cmpeq_epi32(_mm256_or_si256(wx, wy), zero);
        const __m256i texel =
            _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(p00, alphaMask), zero), p00);
        return _mm256_blendv_epi8(straight, texel, centre);
    }

private:
    KIT_AVX2 static __m256i clamp(__m256i v, __m256i lo, __m256i hi) {
        return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
    }

    // The texels at (x, y), transparent outside the bitmap.
    KIT_AVX2 __m256i texels(__m256i x, __m256i y, __m256i lanes) const {
        const __m256i minusOne = _mm256_set1_epi32(-1);
        __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(x, minusOne), _mm256_cmpgt_epi32(_width, x));
        inside = _mm256_and_si256(
            inside, _mm256_and_si256(_mm256_cmpgt_epi32(y, minusOne), _mm256_cmpgt_epi32(_height, y)));
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, _stride), x);
        return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), _base, at, _mm256_and_si256(inside, lanes),
                                           4);
    }

    // Premultiplied channels, 16 bits each: c a / 255 rounded, alpha kept.
    KIT_AVX2 static __m256i premultiplied(__m256i p) {
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, 0xFF), 0xFF);
        const __m256i scaled = _mm256_mulhi_epu16(
            _mm256_add_epi16(_mm256_mullo_epi16(p, a), _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
        return _mm256_blend_epi16(scaled, p, 0x88);
    }

    // The weighted sum of four premultiplied texels, (sum p w + 32768) >> 16, in 32-bit lanes:
    // out[0] holds the first pixel of each 64-bit half, out[1] the second. Across each 16-bit
    // lane stays below 255 * 256; the products down are put together from their two halves.
    KIT_AVX2 static void weigh(__m256i p00, __m256i p10, __m256i p01, __m256i p11, __m256i wx, __m256i wy,
                               __m256i* out) {
        const __m256i full = _mm256_set1_epi16(256);
        const __m256i ix = _mm256_sub_epi16(full, wx);
        const __m256i iy = _mm256_sub_epi16(full, wy);
        const __m256i top = _mm256_add_epi16(_mm256_mullo_epi16(premultiplied(p00), ix),
                                             _mm256_mullo_epi16(premultiplied(p10), wx));
        const __m256i bottom = _mm256_add_epi16(_mm256_mullo_epi16(premultiplied(p01), ix),
                                                _mm256_mullo_epi16(premultiplied(p11), wx));
        const __m256i topLo = _mm256_mullo_epi16(top, iy);
        const __m256i topHi = _mm256_mulhi_epu16(top, iy);
        const __m256i bottomLo = _mm256_mullo_epi16(bottom, wy);
        const __m256i bottomHi = _mm256_mulhi_epu16(bottom, wy);
        const __m256i round = _mm256_set1_epi32(32768);
        for (int k = 0; k < 2; ++k) {
            __m256i t = k == 0 ? _mm256_unpacklo_epi16(topLo, topHi) : _mm256_unpackhi_epi16(topLo, topHi);
            __m256i b = k == 0 ? _mm256_unpacklo_epi16(bottomLo, bottomHi)
                               : _mm256_unpackhi_epi16(bottomLo, bottomHi);
            out[k] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(t, b), round), 16);
        }
    }

    // unpremultiply on two pixels a vector (32-bit channels): min((c 255 + a / 2) / a, 255),
    // alpha kept, nothing where alpha is 0. The quotient is exact in single precision: it is
    // correctly rounded, and a fraction n / a that is not whole sits at least 1 / 255 below the
    // next integer, far more than its rounding error.
    KIT_AVX2 static __m256i straight(__m256i p) {
        const __m256i a = _mm256_shuffle_epi32(p, 0xFF);
        const __m256i n =
            _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(p, 8), p), _mm256_srli_epi32(a, 1));
        __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_cvtepi32_ps(a)));
        q = _mm256_blend_epi32(_mm256_min_epi32(q, _mm256_set1_epi32(255)), a, 0x88);
        return _mm256_andnot_si256(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()), q);
    }

    // The eight samples packed back into pixels, in order. Opaque samples need no division.
    KIT_AVX2 static __m256i unpremultiplied(__m256i p0, __m256i p1, __m256i p2, __m256i p3) {
        const __m256i alphas = _mm256_and_si256(_mm256_and_si256(p0, p1), _mm256_and_si256(p2, p3));
        const __m256i opaque = _mm256_set1_epi32(255);
        const __m256i alphaLanes = _mm256_setr_epi32(0, 0, 0, 255, 0, 0, 0, 255);
        if (!_mm256_testc_si256(_mm256_or_si256(alphas, _mm256_andnot_si256(alphaLanes, opaque)), opaque)) {
            p0 = straight(p0);
            p1 = straight(p1);
            p2 = straight(p2);
            p3 = straight(p3);
        }
        return _mm256_packus_epi16(_mm256_packus_epi32(p0, p1), _mm256_packus_epi32(p2, p3));
    }

    const int* _base;
    __m256i _stride;
    __m256i _width;
    __m256i _height;
    __m256i _x0;
    __m256i _xLast;
    __m256i _y0;
    __m256i _yLast;
    __m256i _uAdvance;
    __m256i _vAdvance;
    __m256i _uEvenFrom;
    __m256i _uOddFrom;
    __m256i _vEvenFrom;
    __m256i _vOddFrom;
    __m256i _uEven = _mm256_setzero_si256();
    __m256i _uOdd = _mm256_setzero_si256();
    __m256i _vEven = _mm256_setzero_si256();
    __m256i _vOdd = _mm256_setzero_si256();
};

// Bilinear samples eight at a time.
class SmoothSamplerAvx2 {
public:
    KIT_AVX2 SmoothSamplerAvx2(const Source& source, const Walk& walk) : _cursor(source, walk) {}

    KIT_AVX2 void operator()(std::uint32_t* out, std::int64_t u, std::int64_t v, std::size_t n) {
        _cursor.start(u, v);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _cursor.next(_mm256_set1_epi32(-1)));
        }
        if (i < n) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _cursor.next(avx2::Lanes::tail(n - i)));
        }
    }

private:
    BilinearCursor _cursor;
};

KIT_AVX2 void walkSmoothAvx2(BitmapData& target, const Source& source, const Walk& w,
                             Blit::SpanFunction blend, const Blit::Modulation& mod) {
    // The blend kernels leave the upper halves clean on their own.
    walkBuffered(target, w, SmoothSamplerAvx2(source, w), blend, mod);
    _mm256_zeroupper();
}

void walkSmooth(BitmapData& target, const Source& source, const Walk& w, BlendMode mode,
                const Blit::Modulation& mod) {
    const Blit::SpanFunction blend = Blit::spanFunction(mode, mod);
    if (Blit::isa() == Blit::Isa::Sse2) {
        walkBuffered(target, w, SmoothSampler{BilinearTexels(source), w.du, w.dv}, blend, mod);
    } else {
        walkSmoothAvx2(target, source, w, blend, mod);
    }
}

} // namespace

Raster::IntRect Raster::IntRect::fromRectangle(const Rectangle& r) {
    if (r.isEmpty()) {
        return IntRect{};
    }
    // Pixel i is inside when its centre i + 0.5 is: i >= left - 0.5 and i < right - 0.5.
    return IntRect{clampToInt(std::ceil(r.x - 0.5)), clampToInt(std::ceil(r.y - 0.5)),
                   clampToInt(std::ceil(r.x + r.width - 0.5)), clampToInt(std::ceil(r.y + r.height - 0.5))};
}

Matrix Raster::snapped(const Matrix& m) {
    // The nearest of 0, 1 and -1 when within rounding noise of it (NaN stays NaN).
    auto unit = [](double v) {
        double r = v < -0.5 ? -1.0 : v > 0.5 ? 1.0 : 0.0;
        return std::abs(v - r) < 1e-9 ? r : v;
    };
    return Matrix(unit(m.a), unit(m.b), unit(m.c), unit(m.d), snapValue(m.tx, TRANSLATION_NOISE),
                  snapValue(m.ty, TRANSLATION_NOISE));
}

void Raster::drawImage(BitmapData& target, const IntRect& clip, const BitmapData& src, const IntRect& srcRect,
                       const Matrix& matrix, BlendMode mode, const Blit::Modulation& mod, bool smooth) {
    Setup setup;
    Plan p = plan(target, clip, src, srcRect, matrix, smooth, setup);
    if (p == Plan::Nothing) {
        return;
    }
    if (p == Plan::Translate) {
        drawTranslated(target, src, setup.shift, mode, mod);
    } else if (smooth) {
        walkSmooth(target, Source{src.pixels(), src.width(), src.height(), srcRect}, setup.walk, mode, mod);
    } else {
        walkNearest(target, src, setup.walk, mode, mod);
    }
}

Raster::TranslatedDraws::TranslatedDraws(BitmapData& target, const IntRect& clip, const BitmapData& src,
                                         BlendMode mode, bool smooth)
    : _target(&target), _src(&src), _clip(clip.intersect(IntRect{0, 0, target.width(), target.height()})),
      _mode(mode), _smooth(smooth), _isa(Blit::isa()), _overInLanes(overModeInLanes(_isa, mode)) {}

bool Raster::TranslatedDraws::draw(const IntRect& srcRect, double tx, double ty,
                                   const Blit::Modulation& mod) const {
    // What plan does for this matrix, less what a translation leaves out.
    Shift shift;
    if (!copyOffsets(snapValue(tx, TRANSLATION_NOISE), snapValue(ty, TRANSLATION_NOISE), _smooth, shift.ox,
                     shift.oy)) {
        return false;
    }
    shift.area = copiedArea(*_src, srcRect, shift.ox, shift.oy, _clip);
    if (shift.area.empty()) {
        return true;
    }
    if (_overInLanes && (mod.identity || mod.fitsLanes())) {
        translateInLanes(*_target, *_src, shift, mod, _isa);
    } else {
        translateBySpans(*_target, *_src, shift, _mode, mod);
    }
    return true;
}

void Raster::drawImageReference(BitmapData& target, const IntRect& clip, const BitmapData& src,
                                const IntRect& srcRect, const Matrix& matrix, BlendMode mode,
                                const Blit::Modulation& mod, bool smooth) {
    Setup setup;
    Plan p = plan(target, clip, src, srcRect, matrix, smooth, setup);
    if (p == Plan::Nothing) {
        return;
    }
    const Source source{src.pixels(), src.width(), src.height(), srcRect};
    if (p == Plan::Translate) {
        const Shift& shift = setup.shift;
        const IntRect& a = shift.area;
        for (int y = a.y0; y < a.y1; ++y) {
            std::uint32_t* dstRow = target.pixels() + std::size_t(y) * target.width();
            for (int x = a.x0; x < a.x1; ++x) {
                dstRow[x] = Blit::blend(dstRow[x], mod.apply(source.texel(x - shift.ox, y - shift.oy)), mode);
            }
        }
        return;
    }
    const Walk& w = setup.walk;
    std::int64_t uRow = w.uRow;
    std::int64_t vRow = w.vRow;
    for (int y = w.box.y0; y < w.box.y1; ++y, uRow += w.duRow, vRow += w.dvRow) {
        std::uint32_t* dstRow = target.pixels() + std::size_t(y) * target.width();
        for (int x = w.box.x0; x < w.box.x1; ++x) {
            std::int64_t u = uRow + w.du * x;
            std::int64_t v = vRow + w.dv * x;
            if (!w.inside(u, v)) {
                continue;
            }
            std::uint32_t texel =
                smooth ? sampleBilinear(source, u, v) : source.texel(int(u >> 32), int(v >> 32));
            dstRow[x] = Blit::blend(dstRow[x], mod.apply(texel), mode);
        }
    }
}

void Raster::drawPremultiplied(BitmapData& target, const IntRect& clipIn, const std::uint32_t* pixels,
                               int stride, int x, int y, int width, int height, BlendMode mode,
                               const Blit::Modulation& mod) {
    IntRect area = IntRect{x, y, x + width, y + height}.intersect(clipIn).intersect(
        IntRect{0, 0, target.width(), target.height()});
    std::uint32_t buffer[CHUNK];
    for (int row = area.y0; row < area.y1; ++row) {
        const std::uint32_t* s = pixels + std::size_t(row - y) * stride + (area.x0 - x);
        std::uint32_t* d = target.pixels() + std::size_t(row) * target.width();
        for (int col = area.x0; col < area.x1;) {
            int n = std::min(CHUNK, area.x1 - col);
            for (int i = 0; i < n; ++i) {
                std::uint32_t p = s[col - area.x0 + i];
                buffer[i] = unpremultiply(p >> 24, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
            Blit::blendSpan(d + col, buffer, std::size_t(n), mode, mod);
            col += n;
        }
    }
}

void Raster::fillSolid(BitmapData& target, const IntRect& areaIn, std::uint32_t colour, BlendMode mode) {
    IntRect area = areaIn.intersect(IntRect{0, 0, target.width(), target.height()});
    for (int row = area.y0; row < area.y1; ++row) {
        Blit::blendSolid(target.pixels() + std::size_t(row) * target.width() + area.x0,
                         std::size_t(area.x1 - area.x0), colour, mode);
    }
}

} // namespace kit
