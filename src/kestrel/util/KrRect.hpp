#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/interfaces/IKrPooled.hpp"
#include "kit/Object.hpp"
#include "kit/Rectangle.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace kestrel {

template <class T>
class KrPool;
class KrPoint;

/// An axis-aligned rectangle, taken from the rectangle pool like `KrPoint`.
///
/// The four coordinates are plain fields. `left`, `right`, `top` and `bottom` are edge views:
/// moving the left or top edge keeps the opposite edge in place, and nothing is clamped, so the
/// width or height may become negative.
class KrRect : public kit::Object, public IKrPooled, public IKrDestroyable {
    KIT_CLASS(KrRect, kit::Object)

public:
    /// The rectangle pool, made by `staticInit`. Only rectangles it created go back into it.
    static std::unique_ptr<KrPool<KrRect>> _pool;

    /// Creates the pool at start-up. Run again (a statics reset), it only empties the pool, so
    /// rectangles still held elsewhere stay valid.
    static void staticInit();
    /// Makes the fields and edges settable by name.
    static void registerReflection(kit::Class& type);

    /// A rectangle from the pool with the four values, not in the pool.
    static KrRect* get(double X = 0, double Y = 0, double Width = 0, double Height = 0);

    KrRect() = default;
    ~KrRect() override = default;
    void construct(double X = 0, double Y = 0, double Width = 0, double Height = 0);

    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    /// The four values: what the checking build poisons while the rectangle waits in its pool.
    std::pair<void*, std::size_t> pooledRange() { return {&x, 4 * sizeof x}; }

    /// Back to the pool; ignored when already there. Do not use the rectangle afterwards.
    void put() override;
    virtual KrRect* setSize(double Width, double Height);
    virtual KrRect* set(double X = 0, double Y = 0, double Width = 0, double Height = 0);
    /// `rect` must not be null.
    virtual KrRect* copyFrom(const KrRect* rect);
    /// Writes the four fields into `rect` (not null) and returns it.
    virtual KrRect* copyTo(KrRect* rect);
    virtual KrRect* copyFromFlash(const kit::Rectangle& rect);
    /// Writes the four fields into a platform rectangle and returns it.
    virtual kit::Rectangle& copyToFlash(kit::Rectangle& rect) const;
    /// Strict test: rectangles that only share an edge do not overlap.
    virtual bool overlaps(const KrRect* rect) const;
    /// Edges included; a weak point is not put back.
    virtual bool containsKrPoint(const KrPoint* point) const;
    /// Grows this rectangle to hold `rect` as well. (`union` itself is a C++ keyword.)
    virtual KrRect* union_(const KrRect* rect);
    /// A rectangle holds no references: nothing to drop.
    void destroy() override;
    virtual double get_left() const;
    virtual double set_left(double value);
    virtual double get_right() const;
    virtual double set_right(double value);
    virtual double get_top() const;
    virtual double set_top(double value);
    virtual double get_bottom() const;
    virtual double set_bottom(double value);

    /// The debug text, "(x: 0 | y: 0 | w: 640 | h: 480)"; numbers rounded to the debugger's precision.
    virtual std::string toString() const;
};

} // namespace kestrel
