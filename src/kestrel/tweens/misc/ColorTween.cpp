/*
 * Tints and fades a sprite with a tween: tween splits the start colour into channels held as
 * fractions of 255 and keeps each channel's and the alpha's end minus start; update mixes them by
 * the tween's scale, packs the channels back into 0xRRGGBB and writes the colour, then the alpha,
 * to the sprite while it lives.
 */
#include "kestrel/tweens/misc/ColorTween.hpp"

#include "kestrel/KrSprite.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(ColorTween, "kestrel.tweens.misc.ColorTween")

void ColorTween::construct(const TweenSettings* Options) {
    KrTween::construct(Options);
    // A constructed tween shows full opacity until tween sets a start alpha.
    alpha = 1;
}

void ColorTween::destroy() {
    KrTween::destroy();
    sprite = nullptr;
}

ColorTween* ColorTween::tween(double Duration, std::uint32_t FromColor, std::uint32_t ToColor,
                              double FromAlpha, double ToAlpha, const std::shared_ptr<KrSprite>& Sprite) {
    // Masking drops the alpha bytes, so only the three colour channels are tweened.
    FromColor &= 0xFFFFFF;
    ToColor &= 0xFFFFFF;
    color = static_cast<std::int32_t>(FromColor);
    red = static_cast<std::int32_t>((FromColor >> 16) & 0xFF);
    green = static_cast<std::int32_t>((FromColor >> 8) & 0xFF);
    blue = static_cast<std::int32_t>(FromColor & 0xFF);
    _startR = red / 255.0;
    _startG = green / 255.0;
    _startB = blue / 255.0;
    // From 0x336699 to 0xFF0000, red starts at 0x33 / 255 = 0.2 and its range is 1 - 0.2 = 0.8.
    _rangeR = ((ToColor >> 16) & 0xFF) / 255.0 - _startR;
    _rangeG = ((ToColor >> 8) & 0xFF) / 255.0 - _startG;
    _rangeB = (ToColor & 0xFF) / 255.0 - _startB;
    alpha = _startA = FromAlpha;
    _rangeA = ToAlpha - FromAlpha;
    duration = Duration;
    sprite = Sprite;
    start();
    return this;
}

void ColorTween::update() {
    KrTween::update();
    alpha = _startA + _rangeA * scale;
    // At scale 0.5 that red is (0.2 + 0.8 × 0.5) × 255 = 153 before KrNumber::toInt.
    red = KrNumber::toInt((_startR + _rangeR * scale) * 255);
    green = KrNumber::toInt((_startG + _rangeG * scale) * 255);
    blue = KrNumber::toInt((_startB + _rangeB * scale) * 255);
    // Unclamped, as the mix is: an overshooting easing spills into the neighbouring channel.
    color = static_cast<std::int32_t>((static_cast<std::uint32_t>(red) << 16) |
                                      (static_cast<std::uint32_t>(green) << 8) |
                                      static_cast<std::uint32_t>(blue));
    // A destroyed sprite is let go before any write, so it receives nothing more.
    if (sprite && sprite->isDestroyed()) {
        sprite = nullptr;
    }
    if (sprite) {
        // Held: the sprite's setters may end this tween and drop `sprite`.
        std::shared_ptr<KrSprite> target = sprite;
        target->set_color(color);
        target->set_alpha(alpha);
    }
}

} // namespace kestrel
