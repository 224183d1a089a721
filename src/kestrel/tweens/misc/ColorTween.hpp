#pragma once

#include "kestrel/tweens/KrTween.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

class KrSprite;

/// Tints a sprite from one colour to another and fades its alpha. Made by `KrTween::color`.
class ColorTween : public KrTween {
    KIT_CLASS(ColorTween, KrTween)

public:
    ColorTween() = default;
    ~ColorTween() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// The current colour, 0xRRGGBB.
    std::int32_t color = 0;
    double alpha = 1;
    /// Receives `color` and `alpha` after every update; may be null. Let go when it is destroyed.
    std::shared_ptr<KrSprite> sprite;
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
    /// Start alpha, and the start channels as fractions of 255.
    double _startA = 0;
    double _startR = 0;
    double _startG = 0;
    double _startB = 0;
    /// End minus start, in the same units.
    double _rangeA = 0;
    double _rangeR = 0;
    double _rangeG = 0;
    double _rangeB = 0;

    void destroy() override;
    /// Mixes the channels by `scale`, unclamped, and sets the sprite's colour, then its alpha.
    void update() override;
    /// Sets the run up and starts it; the colours' alpha bytes are ignored.
    virtual ColorTween* tween(double Duration, std::uint32_t FromColor, std::uint32_t ToColor,
                              double FromAlpha = 1, double ToAlpha = 1,
                              const std::shared_ptr<KrSprite>& Sprite = nullptr);
};

} // namespace kestrel
