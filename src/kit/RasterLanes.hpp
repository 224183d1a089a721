// Raster's vector draws, written once over an instruction set's `Lanes` and the kernels of
// BlitLanes.hpp. No include guard: Raster.cpp includes this file once per instruction set,
// inside that set's namespace and compiled for it, after its own walk types (Walk, RowSpans,
// NearestTexels, Shift).

/// Source-over of a translated image, every row in one call so that the vector constants stay
/// in registers.
template <bool Modulated>
void translateOver(BitmapData& target, const BitmapData& src, const Shift& s, const Blit::Modulation& mod) {
    const Vec mul = Modulated ? ModulationLanes::multipliers(mod) : Lanes::zero();
    const Vec add = Modulated ? ModulationLanes::offsets(mod) : Lanes::zero();
    const Raster::IntRect area = s.area;
    const std::size_t n = std::size_t(area.x1 - area.x0);
    // Everything a row needs in locals: the compiler cannot tell that the stores leave the bitmap
    // objects alone, and would reload their fields row after row.
    const std::size_t srcStride = std::size_t(src.width());
    const std::size_t dstStride = std::size_t(target.width());
    const std::uint32_t* texels =
        src.pixels() + std::size_t(area.y0 - s.oy) * srcStride + std::size_t(area.x0 - s.ox);
    std::uint32_t* dst = target.pixels() + std::size_t(area.y0) * dstStride + std::size_t(area.x0);
    for (int y = area.y0; y < area.y1; ++y, texels += srcStride, dst += dstStride) {
        overRow<Modulated>(dst, texels, n, mul, add);
    }
    Lanes::leave();
}

/// The nearest texels of consecutive pixels, a vector at a time: next() gives the following
/// COUNT, tail() the last n < COUNT with the lanes past them transparent.
class FractionalCursor {
public:
    explicit FractionalCursor(const NearestTexels& t)
        : _base(t.texels), _stride(Lanes::set32(static_cast<int>(t.stride))),
          _uAdvance(Lanes::set64(std::int64_t(Lanes::COUNT) * t.du)),
          _vAdvance(Lanes::set64(std::int64_t(Lanes::COUNT) * t.dv)), _uEvenFrom(Lanes::loadWide(t.uEven)),
          _uOddFrom(Lanes::loadWide(t.uOdd)), _vEvenFrom(Lanes::loadWide(t.vEven)),
          _vOddFrom(Lanes::loadWide(t.vOdd)) {}

    /// Starts a run whose first pixel samples (u, v).
    void start(std::int64_t u, std::int64_t v) {
        const Vec us = Lanes::set64(u);
        const Vec vs = Lanes::set64(v);
        _uEven = Lanes::add64(us, _uEvenFrom);
        _uOdd = Lanes::add64(us, _uOddFrom);
        _vEven = Lanes::add64(vs, _vEvenFrom);
        _vOdd = Lanes::add64(vs, _vOddFrom);
    }

    Vec next() {
        const Vec texels = Lanes::gather(_base, indices());
        _uEven = Lanes::add64(_uEven, _uAdvance);
        _uOdd = Lanes::add64(_uOdd, _uAdvance);
        _vEven = Lanes::add64(_vEven, _vAdvance);
        _vOdd = Lanes::add64(_vOdd, _vAdvance);
        return texels;
    }

    Vec tail(std::size_t n) const { return Lanes::gather(_base, indices(), Lanes::tail(n)); }

private:
    Vec indices() const {
        const Vec column = Lanes::highHalves(_uEven, _uOdd);
        const Vec row = Lanes::highHalves(_vEven, _vOdd);
        return Lanes::add32(Lanes::mul32(row, _stride), column);
    }

    const std::uint32_t* _base;
    Vec _stride;
    Vec _uAdvance;
    Vec _vAdvance;
    Vec _uEvenFrom;
    Vec _uOddFrom;
    Vec _vEvenFrom;
    Vec _vOddFrom;
    Vec _uEven = Lanes::zero();
    Vec _uOdd = Lanes::zero();
    Vec _vEven = Lanes::zero();
    Vec _vOdd = Lanes::zero();
};

/// The same for whole-texel steps: the texel index itself advances by a constant, and runs along
/// a source row, straight or mirrored, are plain loads.
class WholeStepCursor {
public:
    explicit WholeStepCursor(const NearestTexels& t)
        : _base(t.texels), _stride(t.stride), _step(static_cast<int>(t.indexStep)),
          _offsets(Lanes::mul32(Lanes::set32(_step), Lanes::counting())),
          _advance(Lanes::set32(int(Lanes::COUNT) * _step)) {}

    /// Starts a run whose first pixel samples (u, v).
    void start(std::int64_t u, std::int64_t v) {
        _first = static_cast<int>((v >> 32) * _stride + (u >> 32));
        _at = Lanes::add32(Lanes::set32(_first), _offsets);
    }

    Vec next() {
        Vec texels;
        if (_step == 1) {
            texels = Lanes::load(_base + _first);
        } else if (_step == -1) {
            texels = Lanes::loadReversed(_base + _first - (int(Lanes::COUNT) - 1));
        } else {
            texels = Lanes::gather(_base, _at);
        }
        _first += int(Lanes::COUNT) * _step;
        _at = Lanes::add32(_at, _advance);
        return texels;
    }

    Vec tail(std::size_t n) const { return Lanes::gather(_base, _at, Lanes::tail(n)); }

private:
    const std::uint32_t* _base;
    std::int64_t _stride;
    int _step;
    Vec _offsets;
    Vec _advance;
    int _first = 0;
    Vec _at = Lanes::zero();
};

/// Source-over straight from the sampled texels: no intermediate buffer, a vector per step.
template <class Cursor, bool Modulated>
void walkOver(BitmapData& target, const NearestTexels& texels, const Walk& w, const Blit::Modulation& mod) {
    // The walk copied in and the row position kept here rather than in RowSpans: the compiler
    // cannot tell that the vector stores leave either alone, and would reload them row after row.
    const Walk walk = w;
    RowSpans spans(walk);
    Cursor cursor(texels);
    const Vec mul = Modulated ? ModulationLanes::multipliers(mod) : Lanes::zero();
    const Vec add = Modulated ? ModulationLanes::offsets(mod) : Lanes::zero();
    std::uint32_t* dstPixels = target.pixels();
    const std::size_t dstStride = std::size_t(target.width());
    std::int64_t uRow = walk.uRow;
    std::int64_t vRow = walk.vRow;
    for (int y = walk.box.y0; y < walk.box.y1; ++y, uRow += walk.duRow, vRow += walk.dvRow) {
        int xs = 0;
        int xe = 0;
        if (!spans.row(xs, xe)) {
            continue;
        }
        cursor.start(uRow + walk.du * xs, vRow + walk.dv * xs);
        std::uint32_t* dst = dstPixels + std::size_t(y) * dstStride + xs;
        const std::size_t n = std::size_t(xe - xs);
        std::size_t i = 0;
        for (; i + Lanes::COUNT <= n; i += Lanes::COUNT) {
            Vec s = cursor.next();
            if constexpr (Modulated) {
                s = modulate(s, mul, add);
            }
            overBlended(dst + i, s);
        }
        if (i < n) {
            Vec s = cursor.tail(n - i);
            if constexpr (Modulated) {
                s = modulate(s, mul, add);
            }
            overTail(dst + i, s, n - i);
        }
    }
    Lanes::leave();
}

/// Sampling into a buffer, for the blends walkOver does not do.
template <class Cursor>
void fetch(const NearestTexels& texels, std::uint32_t* out, std::int64_t u, std::int64_t v, std::size_t n) {
    Cursor cursor(texels);
    cursor.start(u, v);
    std::size_t i = 0;
    for (; i + Lanes::COUNT <= n; i += Lanes::COUNT) {
        Lanes::store(out + i, cursor.next());
    }
    if (i < n) {
        Lanes::store(out + i, cursor.tail(n - i));
    }
    Lanes::leave();
}
