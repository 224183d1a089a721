#pragma once

#include "kestrel/tweens/KrTween.hpp"

#include <memory>

namespace kestrel {

class KrObject;

/// The base of the motion tweens: turns the tween's `scale` into a position and writes it into
/// an object every update. Runs either for a duration or at a speed in pixels per second, the
/// duration then being the length of the way divided by the speed's magnitude; a speed of 0,
/// NaN or infinity gives the duration 0, so the motion never runs.
///
/// The object is made immovable while it is moved, and stays so. An object destroyed while the
/// motion runs is let go and no longer written.
class Motion : public KrTween {
    KIT_CLASS(Motion, KrTween)

public:
    Motion() = default;
    ~Motion() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// The position computed last.
    double x = 0;
    double y = 0;

    /// Drops the object.
    void destroy() override;
    /// `KrTween::update`, then writes the position computed before it into the object.
    void update() override;
    /// Sets the object to move and makes it immovable, so that collisions do not push it off
    /// its way.
    virtual Motion* setObject(const std::shared_ptr<KrObject>& Target);
    /// Writes (`x`, `y`) into the object.
    virtual void postUpdate();
    const std::shared_ptr<KrObject>& object() const { return _object; }

protected:
    /// The duration of a way of `Length` pixels at `Speed` pixels per second (see the class).
    static double durationFor(double Length, double Speed);
    /// The length of the quadratic curve from (x0, y0) over (x1, y1) to (x2, y2), in closed
    /// form; a straight or folded curve, where the closed form fails, is measured piece by piece.
    static double quadLength(double x0, double y0, double x1, double y1, double x2, double y2);

private:
    /// The moved object; null once it is let go.
    std::shared_ptr<KrObject> _object;
};

} // namespace kestrel
