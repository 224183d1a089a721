#pragma once

#include "kestrel/animation/KrBaseAnimation.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

/// Picks one of a sprite's baked rotation frames from its angle.
class KrPrerotatedAnimation : public KrBaseAnimation {
public:
    /// The name every prerotated animation carries.
    static constexpr const char* PREROTATED = "prerotated_animation";

    KrPrerotatedAnimation() = default;
    ~KrPrerotatedAnimation() override = default;
    /// `Baked` is the number of degrees between neighbouring frames. A non-positive (or non-finite)
    /// value has no frame count to give; such an animation has one frame and always shows it.
    void construct(KrAnimationController* Parent, double Baked);

    /// Number of baked frames; at least 1.
    std::int32_t rotations = 1;
    /// Degrees between neighbouring baked frames.
    double baked = 0;
    /// The last angle given, in degrees. Write through `set_angle`.
    double angle = 0;

    /// Shows the index whether or not a named animation is current.
    std::int32_t set_curIndex(std::int32_t Value) override;
    std::shared_ptr<KrBaseAnimation> clone(KrAnimationController* Parent) override;
    /// Selects the frame nearest to the angle (rounded down to whole degrees first).
    virtual double set_angle(double Value);
};

} // namespace kestrel
