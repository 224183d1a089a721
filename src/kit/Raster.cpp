#include "kit/Raster.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Rectangle.hpp"

#include <algorithm>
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

double snapValue(double v, double eps) {
    double r = std::round(v);
    return std::abs(v - r) < eps ? r : v;
}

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

} // namespace

Raster::IntRect Raster::IntRect::intersect(const IntRect& o) const {
    IntRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    if (r.empty()) {
        return IntRect{};
    }
    return r;
}

Raster::IntRect Raster::IntRect::fromRectangle(const Rectangle& r) {
    if (r.isEmpty()) {
        return IntRect{};
    }
    // Pixel i is inside when its centre i + 0.5 is: i >= left - 0.5 and i < right - 0.5.
    return IntRect{clampToInt(std::ceil(r.x - 0.5)), clampToInt(std::ceil(r.y - 0.5)),
                   clampToInt(std::ceil(r.x + r.width - 0.5)), clampToInt(std::ceil(r.y + r.height - 0.5))};
}

Matrix Raster::snapped(const Matrix& m) {
    constexpr double eps = 1e-9;
    auto unit = [](double v) {
        if (std::abs(v) < eps) {
            return 0.0;
        }
        if (std::abs(v - 1) < eps) {
            return 1.0;
        }
        if (std::abs(v + 1) < eps) {
            return -1.0;
        }
        return v;
    };
    return Matrix(unit(m.a), unit(m.b), unit(m.c), unit(m.d), snapValue(m.tx, 1e-7), snapValue(m.ty, 1e-7));
}

void Raster::drawImage(BitmapData& target, const IntRect& clipIn, const BitmapData& src,
                       const IntRect& srcRect, const Matrix& matrix, BlendMode mode,
                       const Blit::Modulation& mod, bool smooth) {
    IntRect clip = clipIn.intersect(IntRect{0, 0, target.width(), target.height()});
    if (clip.empty() || srcRect.empty()) {
        return;
    }
    Matrix m = snapped(matrix);
    double det = m.determinant();
    if (det == 0 || !std::isfinite(det) || !std::isfinite(m.tx) || !std::isfinite(m.ty)) {
        return;
    }
    std::uint32_t* dstPixels = target.pixels();
    const int dstStride = target.width();

    // Plain translation: straight row blits. Without smoothing any offset qualifies, since the
    // centre of pixel X samples texel floor(X + 0.5 - t) = X - ox with ox = -floor(0.5 - t).
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && std::abs(m.tx) < 1e9 && std::abs(m.ty) < 1e9 &&
        (!smooth || (m.tx == std::round(m.tx) && m.ty == std::round(m.ty)))) {
        int ox = -static_cast<int>(std::floor(0.5 - m.tx));
        int oy = -static_cast<int>(std::floor(0.5 - m.ty));
        IntRect visible = srcRect.intersect(IntRect{0, 0, src.width(), src.height()});
        IntRect area =
            IntRect{visible.x0 + ox, visible.y0 + oy, visible.x1 + ox, visible.y1 + oy}.intersect(clip);
        for (int y = area.y0; y < area.y1; ++y) {
            const std::uint32_t* s = src.pixels() + std::size_t(y - oy) * src.width() + (area.x0 - ox);
            Blit::blendSpan(dstPixels + std::size_t(y) * dstStride + area.x0, s,
                            std::size_t(area.x1 - area.x0), mode, mod);
        }
        return;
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
    IntRect box = IntRect{clampToInt(std::floor(minX)), clampToInt(std::floor(minY)),
                          clampToInt(std::ceil(maxX)), clampToInt(std::ceil(maxY))}
                      .intersect(clip);
    if (box.empty()) {
        return;
    }

    Matrix inv = m;
    inv.invert();
    // Without smoothing a texel outside the bitmap is simply not drawn, so the rectangle can be
    // narrowed to the bitmap and the inner loop needs no bounds tests.
    IntRect sampled = smooth ? srcRect : srcRect.intersect(IntRect{0, 0, src.width(), src.height()});
    if (sampled.empty()) {
        return;
    }
    Source source{src.pixels(), src.width(), src.height(), srcRect};
    const std::int64_t du = std::llround(inv.a * FIXED_ONE);
    const std::int64_t dv = std::llround(inv.b * FIXED_ONE);
    const std::int64_t u0 = std::int64_t(sampled.x0) << 32;
    const std::int64_t u1 = std::int64_t(sampled.x1) << 32;
    const std::int64_t v0 = std::int64_t(sampled.y0) << 32;
    const std::int64_t v1 = std::int64_t(sampled.y1) << 32;
    auto inside = [&](std::int64_t u, std::int64_t v) { return u >= u0 && u < u1 && v >= v0 && v < v1; };
    const std::uint32_t* texels = src.pixels();
    const std::size_t texelStride = std::size_t(src.width());
    std::uint32_t buffer[CHUNK];

    // Per-row start positions advance in fixed point too, so a row costs no rounding calls.
    const std::int64_t duRow = std::llround(inv.c * FIXED_ONE);
    const std::int64_t dvRow = std::llround(inv.d * FIXED_ONE);
    const double firstY = box.y0 + 0.5;
    std::int64_t uRow = std::llround((inv.c * firstY + inv.tx + inv.a * 0.5) * FIXED_ONE);
    std::int64_t vRow = std::llround((inv.d * firstY + inv.ty + inv.b * 0.5) * FIXED_ONE);
    const double recipA = inv.a != 0 ? 1 / inv.a : 0;
    const double recipB = inv.b != 0 ? 1 / inv.b : 0;

    for (int y = box.y0; y < box.y1; ++y, uRow += duRow, vRow += dvRow) {
        double cy = y + 0.5;
        // Source position of the centre of pixel x: (ua + inv.a x, va + inv.b x).
        double ua = inv.c * cy + inv.tx + inv.a * 0.5;
        double va = inv.d * cy + inv.ty + inv.b * 0.5;
        // The x range whose centres fall inside the sampled rectangle, widened by a pixel and
        // then trimmed exactly in fixed point below.
        double lo = box.x0;
        double hi = box.x1;
        auto limit = [&](double start, double step, double recip, double from, double to) {
            if (step == 0) {
                if (start < from || start >= to) {
                    hi = lo;
                }
                return;
            }
            double t0 = (from - start) * recip;
            double t1 = (to - start) * recip;
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            lo = std::max(lo, std::floor(t0) - 1);
            hi = std::min(hi, std::ceil(t1) + 1);
        };
        limit(ua, inv.a, recipA, sampled.x0, sampled.x1);
        limit(va, inv.b, recipB, sampled.y0, sampled.y1);
        if (hi <= lo) {
            continue;
        }
        int xStart = static_cast<int>(lo);
        int xEnd = static_cast<int>(hi);
        std::int64_t ufp = uRow + du * xStart;
        std::int64_t vfp = vRow + dv * xStart;
        // The inside of a convex rectangle along a line is one run: trim both ends to it.
        while (xStart < xEnd && !inside(ufp, vfp)) {
            ++xStart;
            ufp += du;
            vfp += dv;
        }
        while (xEnd > xStart && !inside(ufp + du * (xEnd - 1 - xStart), vfp + dv * (xEnd - 1 - xStart))) {
            --xEnd;
        }
        std::uint32_t* dstRow = dstPixels + std::size_t(y) * dstStride;
        for (int x = xStart; x < xEnd;) {
            int n = std::min(CHUNK, xEnd - x);
            if (smooth) {
                for (int i = 0; i < n; ++i) {
                    buffer[i] = sampleBilinear(source, ufp, vfp);
                    ufp += du;
                    vfp += dv;
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    buffer[i] = texels[std::size_t(vfp >> 32) * texelStride + std::size_t(ufp >> 32)];
                    ufp += du;
                    vfp += dv;
                }
            }
            Blit::blendSpan(dstRow + x, buffer, std::size_t(n), mode, mod);
            x += n;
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
