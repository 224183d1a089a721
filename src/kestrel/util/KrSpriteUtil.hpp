#pragma once

#include "kestrel/effects/KrFlicker.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "kestrel/util/DrawStyle.hpp"
#include "kestrel/util/FillStyle.hpp"
#include "kestrel/util/LineStyle.hpp"
#include "kestrel/util/loaders/KrGraphic.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Graphics;
class Sprite;
} // namespace kit

namespace kestrel {

class KrObject;
class KrPoint;
class KrSprite;

/// Operations on sprites: vector shapes drawn into a sprite's bitmap, fills and alpha masks,
/// wrapping, clamping, centring and spacing on the screen, and front doors to flicker and fades.
///
/// Every shape is drawn into one shared surface, `flashGfx`, which is then rendered into the
/// sprite's bitmap. That bitmap is the cached graphic itself, so every sprite sharing it shows
/// the shape. The surface is cleared by each `beginDraw`: shapes can be composed by calling
/// `beginDraw`, drawing into `flashGfx` directly and then `endDraw`, but drawing is not
/// re-entrant.
///
/// Style records are optional (null); applying one writes some defaults back into it, so a
/// record reused for later calls keeps them. Shape coordinates are in the sprite's bitmap.
class KrSpriteUtil {
public:
    /// The shared drawing surface; made once, at start-up.
    static std::shared_ptr<kit::Sprite> flashGfxSprite;
    /// The graphics of `flashGfxSprite`.
    static std::shared_ptr<kit::Graphics> flashGfx;

    /// Creates the drawing surface the first time; later runs keep it.
    static void staticInit();

    /// Gives the sprite a copy of `Source` whose alpha channel is taken from `Mask`. Source and
    /// mask are an asset id, a bitmap class or a bitmap (the mask bitmap is used as it is);
    /// anything else, or a source that yields no bitmap, leaves the sprite alone and returns null.
    static std::shared_ptr<KrSprite> alphaMask(const std::shared_ptr<KrSprite>& Sprite,
                                               const KrGraphic& Source, const KrGraphic& Mask);
    /// Gives `Output` a copy of `Sprite`'s bitmap whose alpha channel is taken from `Mask`'s.
    static std::shared_ptr<KrSprite> alphaMaskKrSprite(const std::shared_ptr<KrSprite>& Sprite,
                                                       const std::shared_ptr<KrSprite>& Mask,
                                                       const std::shared_ptr<KrSprite>& Output);
    /// A sprite whose frame has left the screen over an enabled edge comes back at the other.
    static std::shared_ptr<KrSprite> screenWrap(const std::shared_ptr<KrSprite>& Sprite, bool Left = true,
                                                bool Right = true, bool Top = true, bool Bottom = true);
    /// Keeps the sprite's frame inside the box; a maximum of 0 or less is the screen's size.
    static std::shared_ptr<KrSprite> bound(const std::shared_ptr<KrSprite>& Sprite, double MinX = 0,
                                           double MaxX = 0, double MinY = 0, double MaxY = 0);
    /// Lays the objects out in a row from the start, `HorizontalSpacing` and `VerticalSpacing`
    /// apart (an absent spacing keeps that axis at the start). `SpaceFromBounds` places them the
    /// same way.
    static void space(const std::vector<std::shared_ptr<KrObject>>& Objects, std::int32_t StartX,
                      std::int32_t StartY, std::optional<std::int32_t> HorizontalSpacing = std::nullopt,
                      std::optional<std::int32_t> VerticalSpacing = std::nullopt,
                      bool SpaceFromBounds = false);
    /// Centres the object's hitbox on the screen on the chosen axes.
    static std::shared_ptr<KrObject> screenCenter(const std::shared_ptr<KrObject>& Object, bool XAxis = true,
                                                  bool YAxis = true);

    /// Without a line style nothing is drawn: a line has no fill.
    static std::shared_ptr<KrSprite> drawLine(const std::shared_ptr<KrSprite>& Sprite, double StartX,
                                              double StartY, double EndX, double EndY,
                                              LineStyle* Line = nullptr, DrawStyle* Draw = nullptr);
    static std::shared_ptr<KrSprite> drawRect(const std::shared_ptr<KrSprite>& Sprite, double X, double Y,
                                              double Width, double Height, std::uint32_t Color,
                                              LineStyle* Line = nullptr, FillStyle* Fill = nullptr,
                                              DrawStyle* Draw = nullptr);
    static std::shared_ptr<KrSprite> drawRoundRect(const std::shared_ptr<KrSprite>& Sprite, double X,
                                                   double Y, double Width, double Height, double EllipseWidth,
                                                   double EllipseHeight, std::uint32_t Color,
                                                   LineStyle* Line = nullptr, FillStyle* Fill = nullptr,
                                                   DrawStyle* Draw = nullptr);
    /// An x or y of exactly -1 is the frame's centre; a radius below 1 is half the frame's
    /// smaller side.
    static std::shared_ptr<KrSprite> drawCircle(const std::shared_ptr<KrSprite>& Sprite, double X = -1,
                                                double Y = -1, double Radius = -1,
                                                std::uint32_t Color = 0xFFFFFFFF, LineStyle* Line = nullptr,
                                                FillStyle* Fill = nullptr, DrawStyle* Draw = nullptr);
    static std::shared_ptr<KrSprite> drawEllipse(const std::shared_ptr<KrSprite>& Sprite, double X, double Y,
                                                 double Width, double Height, std::uint32_t Color,
                                                 LineStyle* Line = nullptr, FillStyle* Fill = nullptr,
                                                 DrawStyle* Draw = nullptr);
    /// An isosceles triangle pointing up, as wide as it is high, in the square at (X, Y).
    static std::shared_ptr<KrSprite> drawTriangle(const std::shared_ptr<KrSprite>& Sprite, double X, double Y,
                                                  double Height, std::uint32_t Color,
                                                  LineStyle* Line = nullptr, FillStyle* Fill = nullptr,
                                                  DrawStyle* Draw = nullptr);
    /// The outline through the vertices in order, closed by the fill; no vertices draw nothing.
    static std::shared_ptr<KrSprite> drawPolygon(const std::shared_ptr<KrSprite>& Sprite,
                                                 const std::vector<KrPoint*>& Vertices, std::uint32_t Color,
                                                 LineStyle* Line = nullptr, FillStyle* Fill = nullptr,
                                                 DrawStyle* Draw = nullptr);
    /// Clears the surface and begins the fill: the fill style's colour while its `hasFill` is set,
    /// else `FillColor`.
    static void beginDraw(std::uint32_t FillColor, LineStyle* Line = nullptr, FillStyle* Fill = nullptr);
    /// Renders the surface into the sprite's bitmap and makes every sprite showing that graphic
    /// rebuild its frame pictures.
    static std::shared_ptr<KrSprite> endDraw(const std::shared_ptr<KrSprite>& Sprite,
                                             DrawStyle* Draw = nullptr);
    static std::shared_ptr<KrSprite> updateSpriteGraphic(const std::shared_ptr<KrSprite>& Sprite,
                                                         DrawStyle* Draw = nullptr);
    static void setLineStyle(LineStyle* Line);
    /// Replaces every pixel of the sprite's bitmap, alpha included.
    static std::shared_ptr<KrSprite> fill(const std::shared_ptr<KrSprite>& Sprite, std::uint32_t Color);

    static std::shared_ptr<KrObject> flicker(const std::shared_ptr<KrObject>& Object, double Duration = 1,
                                             double Interval = 0.04, bool EndVisibility = true,
                                             bool ForceRestart = true,
                                             KrFlicker::Callback CompletionCallback = nullptr,
                                             KrFlicker::Callback ProgressCallback = nullptr);
    static bool isFlickering(const std::shared_ptr<KrObject>& Object);
    static std::shared_ptr<KrObject> stopFlickering(const std::shared_ptr<KrObject>& Object);
    /// Tweens the sprite's alpha to 1, from 0 when `ResetAlpha`, keeping its colour.
    static std::shared_ptr<KrSprite> fadeIn(const std::shared_ptr<KrSprite>& Sprite, double Duration = 1,
                                            bool ResetAlpha = false,
                                            std::function<void(KrTween*)> OnComplete = nullptr);
    /// Tweens the sprite's alpha to 0, and its colour to black when `FadeToBlack`.
    static std::shared_ptr<KrSprite> fadeOut(const std::shared_ptr<KrSprite>& Sprite, double Duration = 1,
                                             bool FadeToBlack = false,
                                             std::function<void(KrTween*)> OnComplete = nullptr);

private:
    // Releases the frame pictures of the sprite's graphic, which every sprite showing it then
    // rebuilds.
    static void releaseFrameBitmaps(KrSprite& Sprite);
    // Starts the colour tween of a fade.
    static void fade(const std::shared_ptr<KrSprite>& Sprite, double Duration, std::uint32_t ToColor,
                     double ToAlpha, std::function<void(KrTween*)> OnComplete);
};

} // namespace kestrel
