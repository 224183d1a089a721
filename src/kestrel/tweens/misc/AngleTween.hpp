#pragma once

#include "kestrel/tweens/KrTween.hpp"

#include <memory>

namespace kestrel {

class KrSprite;

/// Turns a sprite the short way round from one angle to another. Made by `KrTween::angle`.
class AngleTween : public KrTween {
    KIT_CLASS(AngleTween, KrTween)

public:
    AngleTween() = default;
    ~AngleTween() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// The current angle in degrees, 0 to under 360.
    double angle = 0;
    /// Receives `angle` after every update; may be null. Let go when it is destroyed.
    std::shared_ptr<KrSprite> sprite;

    /// Drops the sprite.
    void destroy() override;
    void update() override;
    /// A turn of more than 181 degrees goes the other way round, across 0; one of 179 to 181
    /// degrees is a random turn between -180 and 180.
    virtual AngleTween* tween(double FromAngle, double ToAngle, double Duration,
                              const std::shared_ptr<KrSprite>& Sprite = nullptr);
    double range() const { return _range; }

private:
    /// The from angle, degrees.
    double _start = 0;
    /// The signed turn, degrees.
    double _range = 0;
};

} // namespace kestrel
