#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/interfaces/IKrPooled.hpp"
#include "kit/Object.hpp"
#include "kit/Point.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace kestrel {

template <class T>
class KrPool;
class KrRect;

/// A 2D point or vector, taken from the point pool so that per-frame code does not allocate.
///
/// Take points with `KrPoint::get` and give them back with `put`; the pool owns every point it
/// made, so a point that is never put back costs a pool entry but never leaks. A point from
/// `KrPoint::weak` is a temporary for exactly one call: the operations that consume a point
/// argument (`addPoint`, `subtractPoint`, `distanceTo`, ...) put a weak argument back themselves.
///
/// Every write of `x` and `y` by the point's own operations goes through `set_x` and `set_y`,
/// which subclasses override to observe changes; code outside should write through them too.
class KrPoint : public kit::Object, public IKrPooled, public IKrDestroyable {
    KIT_CLASS(KrPoint, kit::Object)

public:
    /// The point pool, made by `staticInit`. Only points it created go back into it.
    static std::unique_ptr<KrPool<KrPoint>> _pool;

    /// Creates the pool at start-up. Run again (a statics reset), it only empties the pool, so
    /// points still held elsewhere stay valid.
    static void staticInit();
    /// Makes `x` and `y` settable by name (property tweens).
    static void registerReflection(kit::Class& type);

    /// A point from the pool at (X, Y), not weak and not in the pool; the caller owns it until
    /// `put`.
    static KrPoint* get(double X = 0, double Y = 0);
    /// As `get`, marked weak: pass it straight to one operation, which puts it back.
    static KrPoint* weak(double X = 0, double Y = 0);

    KrPoint() = default;
    ~KrPoint() override = default;
    /// Clears both flags, then sets the coordinates through the setters.
    void construct(double X = 0, double Y = 0);

    double x = 0;
    double y = 0;
    bool _weak = false;

    /// The coordinates: what the checking build poisons while the point waits in its pool.
    std::pair<void*, std::size_t> pooledRange() { return {&x, sizeof x + sizeof y}; }

    /// Back to the pool; ignored when already there. Do not use the point afterwards.
    void put() override;
    /// `put`, only when the point is weak.
    virtual void putWeak();
    virtual KrPoint* set(double X = 0, double Y = 0);
    virtual KrPoint* add(double X = 0, double Y = 0);
    /// Adds the point's coordinates; puts a weak argument back. `point` must not be null.
    virtual KrPoint* addPoint(KrPoint* point);
    virtual KrPoint* subtract(double X = 0, double Y = 0);
    /// Subtracts the point's coordinates; puts a weak argument back. `point` must not be null.
    virtual KrPoint* subtractPoint(KrPoint* point);
    /// Copies the coordinates; a weak argument is not put back. `point` must not be null.
    virtual KrPoint* copyFrom(KrPoint* point);
    /// Writes the coordinates into `point`, or into a new point from the pool when null; returns
    /// the target.
    virtual KrPoint* copyTo(KrPoint* point = nullptr);
    /// Takes the coordinates of a platform point, through the setters.
    virtual KrPoint* copyFromFlash(const kit::Point& point);
    /// Writes the coordinates into a platform point and returns it.
    virtual kit::Point& copyToFlash(kit::Point& point) const;
    /// Whether the point lies in the rectangle given by its coordinates, edges included.
    virtual bool inCoords(double X, double Y, double Width, double Height) const;
    /// Whether the point lies in `rect` (not null), edges included.
    virtual bool inKrRect(const KrRect* rect) const;
    /// Distance to `point`; puts this point back when weak, then the argument when weak.
    virtual double distanceTo(KrPoint* point);
    /// Rounds both coordinates down to 32-bit integers.
    virtual KrPoint* floor();
    /// Rounds both coordinates up to 32-bit integers.
    virtual KrPoint* ceil();
    /// A point holds no references: nothing to drop.
    void destroy() override;
    virtual double set_x(double value);
    virtual double set_y(double value);

    /// The debug text, "(x: 1.5 | y: 2)"; numbers rounded to the debugger's precision.
    virtual std::string toString() const;
};

} // namespace kestrel
