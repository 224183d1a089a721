#pragma once

#include "kestrel/tweens/motion/Motion.hpp"

namespace kestrel {

/// Moves an object once round a circle per run, back to its start point. The object stands one
/// update behind the motion's own position, and receives the end position in the update that
/// ends the run.
class CircularMotion : public Motion {
    KIT_CLASS(CircularMotion, Motion)

public:
    CircularMotion() = default;
    ~CircularMotion() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// Radians: the angle computed last.
    double angle = 0;
    double _centerX = 0;
    double _centerY = 0;
    double _radius = 0;
    /// Radians.
    double _angleStart = 0;
    /// The signed turn of one run: 2π clockwise on the screen, else -2π.
    double _angleFinish = 0;

    void update() override;
    /// `Angle` in degrees counts counter-clockwise on the screen from the right of the centre
    /// (90 is straight above it).
    virtual CircularMotion* setMotion(double CenterX, double CenterY, double Radius, double Angle,
                                      bool Clockwise, double DurationOrSpeed, bool UseDuration = true);
    virtual double get_circumference() const;
};

} // namespace kestrel
