/*
 * Turns a sprite with a tween: tween picks a signed turn from the two angles, and update scales
 * that turn by the tween's scale, wraps the result into 0 to under 360 and writes it to the sprite
 * while the sprite lives.
 */
#include "kestrel/tweens/misc/AngleTween.hpp"

#include "kestrel/KrSprite.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kit/Class.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(AngleTween, "kestrel.tweens.misc.AngleTween")

void AngleTween::construct(const TweenSettings* Options) {
    KrTween::construct(Options);
}

void AngleTween::destroy() {
    KrTween::destroy();
    sprite = nullptr;
}

AngleTween* AngleTween::tween(double FromAngle, double ToAngle, double Duration,
                              const std::shared_ptr<KrSprite>& Sprite) {
    angle = _start = FromAngle;
    const double turn = ToAngle - FromAngle;
    const double size = std::abs(turn);
    // Going from 10 to 350 gives a turn of 340, over 181, so the range is (360 - 340) × -1 = -20:
    // twenty degrees backwards across 0.
    if (size > 181) {
        _range = (360 - size) * (turn > 0 ? -1 : 1);
    } else if (size < 179) {
        _range = turn;
    } else {
        // Near a half turn neither way is clearly shorter, so the direction is left to chance.
        _range = KrRandom::floatRanged(180, -180);
    }
    duration = Duration;
    sprite = Sprite;
    start();
    return this;
}

void AngleTween::update() {
    KrTween::update();
    // fmod keeps the sign of its first argument: start 10, range -20 at scale 1 gives -10, which
    // becomes 350 below.
    angle = std::fmod(_start + _range * scale, 360.0);
    if (angle < 0) {
        angle += 360;
        // A remainder just below 0 rounds up to a whole turn.
        if (angle >= 360) {
            angle = 0;
        }
    }
    if (sprite && sprite->isDestroyed()) {
        sprite = nullptr;
    }
    if (sprite) {
        // Held: the setter may end this tween and drop `sprite`.
        std::shared_ptr<KrSprite> target = sprite;
        target->set_angle(angle);
    }
}

} // namespace kestrel
