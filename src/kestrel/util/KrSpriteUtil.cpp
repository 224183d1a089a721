/*
 * Helpers that mask, place, draw on and fade sprites. Every draw routine runs beginDraw, then
 * shape commands on the shared scratch graphics, then endFill, then endDraw, which renders the
 * scratch sprite onto the target's pixels, marks the sprite dirty and drops its tile sheet's frame
 * bitmaps. The scratch sprite and its graphics are static and made once by staticInit. Each
 * beginDraw clears them, so a shape never carries over into the next draw, while
 * updateSpriteGraphic renders whatever the last draw left. Placement helpers only set x and y,
 * flicker and fade calls forward to KrFlicker and KrTween, and most functions hand back their
 * object argument, even a null one, so calls can chain.
 */
#include "kestrel/util/KrSpriteUtil.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/util/KrColor.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Graphics.hpp"
#include "kit/Sprite.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kestrel {

// Scratch canvas shared by every draw call; null until staticInit runs, which leaves it alone once
// it exists.
std::shared_ptr<kit::Sprite> KrSpriteUtil::flashGfxSprite;
// The scratch sprite's graphics, taken once when the sprite is made; all shape commands go here.
std::shared_ptr<kit::Graphics> KrSpriteUtil::flashGfx;

namespace {

// Alpha from the top byte of an ARGB colour, scaled to 0..1: 0x80FF0000 gives 128/255, about 0.5.
double alphaOf(std::uint32_t color) {
    return ((color >> 24) & 0xFF) / 255.0;
}

// A bitmap from an asset id or a bitmap class; null for anything else.
std::shared_ptr<kit::BitmapData> loadBitmap(const KrGraphic& graphic) {
    // An asset id is tried before a bitmap class, so a graphic carrying both loads from the
    // assets.
    if (const std::string* id = graphic.assetId()) {
        return KrAssets::getBitmapData(*id);
    }
    if (const kit::Class* type = graphic.bitmapClass()) {
        // A class whose instance is not a BitmapData yields null through the failed cast.
        return std::dynamic_pointer_cast<kit::BitmapData>(type->create());
    }
    return nullptr;
}

} // namespace

// Makes the scratch sprite on first use; every draw path calls this before touching flashGfx, and
// repeat calls do nothing.
void KrSpriteUtil::staticInit() {
    if (!flashGfxSprite) {
        flashGfxSprite = std::make_shared<kit::Sprite>();
        flashGfx = flashGfxSprite->graphics();
    }
}

// Returns Sprite holding Source's pixels with Mask's alpha, or nullptr when the source or mask
// cannot be found or Sprite is null.
std::shared_ptr<KrSprite> KrSpriteUtil::alphaMask(const std::shared_ptr<KrSprite>& Sprite,
                                                  const KrGraphic& Source, const KrGraphic& Mask) {
    // A bitmap held by the graphic is cloned, so the copyChannel below leaves the caller's bitmap
    // intact; a loaded one is used as returned.
    std::shared_ptr<kit::BitmapData> data = Source.bitmap() ? Source.bitmap()->clone() : loadBitmap(Source);
    if (!data) {
        return nullptr;
    }
    // The mask is only read, so it is not cloned.
    std::shared_ptr<kit::BitmapData> mask = Mask.bitmap() ? Mask.bitmap() : loadBitmap(Mask);
    if (!mask || !Sprite) {
        return nullptr;
    }
    // Copies the mask's alpha channel into the result's alpha over the source's full width and
    // height.
    data->copyChannel(*mask, kit::Rectangle(0, 0, data->width(), data->height()), kit::Point(0, 0),
                      kit::BitmapData::ALPHA, kit::BitmapData::ALPHA);
    Sprite->set_pixels(data);
    return Sprite;
}

std::shared_ptr<KrSprite> KrSpriteUtil::alphaMaskKrSprite(const std::shared_ptr<KrSprite>& Sprite,
                                                          const std::shared_ptr<KrSprite>& Mask,
                                                          const std::shared_ptr<KrSprite>& Output) {
    // Any null argument leaves Output untouched and returns it.
    if (!Sprite || !Mask || !Output) {
        return Output;
    }
    Sprite->calcFrame(true);
    std::shared_ptr<kit::BitmapData> pixels = Sprite->get_pixels();
    std::shared_ptr<kit::BitmapData> maskPixels = Mask->get_pixels();
    if (!pixels || !maskPixels) {
        return Output;
    }
    // A clone, so the source sprite's own pixels keep their alpha.
    std::shared_ptr<kit::BitmapData> data = pixels->clone();
    // The copied area is the sprite's width and height, not the pixel bitmap's size.
    data->copyChannel(*maskPixels, kit::Rectangle(0, 0, Sprite->width, Sprite->height), kit::Point(0, 0),
                      kit::BitmapData::ALPHA, kit::BitmapData::ALPHA);
    Output->set_pixels(data);
    return Output;
}

// Wraps at most once per axis per call: because of the else-if, a sprite moved from the left edge
// is not tested against the right in the same call.
std::shared_ptr<KrSprite> KrSpriteUtil::screenWrap(const std::shared_ptr<KrSprite>& Sprite, bool Left,
                                                   bool Right, bool Top, bool Bottom) {
    if (!Sprite) {
        return Sprite;
    }
    // Only once the whole frame is past the left edge: with frameWidth 16, x of -16 gives 0 and
    // moves to KrG::width, while -15 stays.
    if (Left && Sprite->x + Sprite->frameWidth <= 0) {
        Sprite->set_x(KrG::width);
    } else if (Right && Sprite->x >= KrG::width) {
        Sprite->set_x(0);
    }
    // Same rule vertically, using frameHeight and KrG::height.
    if (Top && Sprite->y + Sprite->frameHeight <= 0) {
        Sprite->set_y(KrG::height);
    } else if (Bottom && Sprite->y >= KrG::height) {
        Sprite->set_y(0);
    }
    return Sprite;
}

// Clamps the sprite's frame inside the box; a maximum of zero or less stands for the screen size
// on that axis.
std::shared_ptr<KrSprite> KrSpriteUtil::bound(const std::shared_ptr<KrSprite>& Sprite, double MinX,
                                              double MaxX, double MinY, double MaxY) {
    if (!Sprite) {
        return Sprite;
    }
    if (MaxX <= 0) {
        MaxX = KrG::width;
    }
    if (MaxY <= 0) {
        MaxY = KrG::height;
    }
    // The upper limit is applied last, so it wins when the box is narrower than the frame.
    Sprite->set_x(std::min(std::max(Sprite->x, MinX), MaxX - Sprite->frameWidth));
    // Vertical clamp works the same way: MinY 0, MaxY 100, frameHeight 20 and y 95 give min(95,
    // 80) = 80.
    Sprite->set_y(std::min(std::max(Sprite->y, MinY), MaxY - Sprite->frameHeight));
    return Sprite;
}

// Places object i at the start plus i times the spacing on each axis; the final flag is ignored.
void KrSpriteUtil::space(const std::vector<std::shared_ptr<KrObject>>& Objects, std::int32_t StartX,
                         std::int32_t StartY, std::optional<std::int32_t> HorizontalSpacing,
                         std::optional<std::int32_t> VerticalSpacing, bool) {
    // An absent spacing is 0, so every object lands on the start point on that axis.
    const std::int32_t stepX = HorizontalSpacing.value_or(0);
    const std::int32_t stepY = VerticalSpacing.value_or(0);
    const std::size_t count = Objects.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<KrObject>& object = Objects[i];
        // A null slot is skipped but still uses its index, keeping the gap: with StartX 10 and
        // spacing 20, the object at index 3 goes to x 70 whether or not earlier slots are null.
        if (!object) {
            continue;
        }
        const auto index = static_cast<std::int32_t>(i);
        object->set_x(KrNumber::addWrap(StartX, KrNumber::mulWrap(index, stepX)));
        object->set_y(KrNumber::addWrap(StartY, KrNumber::mulWrap(index, stepY)));
    }
}

// Centres the object on the chosen axes using its width and height: on a 320-wide screen, an
// object 40 wide gets x 140.
std::shared_ptr<KrObject> KrSpriteUtil::screenCenter(const std::shared_ptr<KrObject>& Object, bool XAxis,
                                                     bool YAxis) {
    if (!Object) {
        return Object;
    }
    if (XAxis) {
        Object->set_x(KrG::width * 0.5 - Object->get_width() * 0.5);
    }
    if (YAxis) {
        Object->set_y(KrG::height * 0.5 - Object->get_height() * 0.5);
    }
    return Object;
}

// beginDraw gets fill colour 0, whose alpha byte is 0, so the fill is transparent and only the
// stroke set by Line can show.
std::shared_ptr<KrSprite> KrSpriteUtil::drawLine(const std::shared_ptr<KrSprite>& Sprite, double StartX,
                                                 double StartY, double EndX, double EndY, LineStyle* Line,
                                                 DrawStyle* Draw) {
    beginDraw(0, Line);
    flashGfx->moveTo(StartX, StartY);
    flashGfx->lineTo(EndX, EndY);
    flashGfx->endFill();
    return endDraw(Sprite, Draw);
}

// Color is ARGB; a FillStyle with hasFill set overrides it in beginDraw.
std::shared_ptr<KrSprite> KrSpriteUtil::drawRect(const std::shared_ptr<KrSprite>& Sprite, double X, double Y,
                                                 double Width, double Height, std::uint32_t Color,
                                                 LineStyle* Line, FillStyle* Fill, DrawStyle* Draw) {
    beginDraw(Color, Line, Fill);
    flashGfx->drawRect(X, Y, Width, Height);
    flashGfx->endFill();
    return endDraw(Sprite, Draw);
}

std::shared_ptr<KrSprite> KrSpriteUtil::drawRoundRect(const std::shared_ptr<KrSprite>& Sprite, double X,
                                                      double Y, double Width, double Height,
                                                      double EllipseWidth, double EllipseHeight,
                                                      std::uint32_t Color, LineStyle* Line, FillStyle* Fill,
                                                      DrawStyle* Draw) {
    beginDraw(Color, Line, Fill);
    flashGfx->drawRoundRect(X, Y, Width, Height, EllipseWidth, EllipseHeight);
    flashGfx->endFill();
    return endDraw(Sprite, Draw);
}

// X or Y of -1, and a radius below 1, take their value from the sprite's frame, but only when
// Sprite is non-null; with a null sprite they are drawn as given.
std::shared_ptr<KrSprite> KrSpriteUtil::drawCircle(const std::shared_ptr<KrSprite>& Sprite, double X,
                                                   double Y, double Radius, std::uint32_t Color,
                                                   LineStyle* Line, FillStyle* Fill, DrawStyle* Draw) {
    if (Sprite) {
        if (X == -1) {
            X = Sprite->frameWidth * 0.5;
        }
        if (Y == -1) {
            Y = Sprite->frameHeight * 0.5;
        }
        if (Radius < 1) {
            // Half the smaller frame side: a 32 by 20 frame gives radius 10, centred at 16, 10
            // when X and Y were -1.
            Radius = std::min(Sprite->frameWidth, Sprite->frameHeight) * 0.5;
        }
    }
    beginDraw(Color, Line, Fill);
    flashGfx->drawCircle(X, Y, Radius);
    flashGfx->endFill();
    return endDraw(Sprite, Draw);
}

std::shared_ptr<KrSprite> KrSpriteUtil::drawEllipse(const std::shared_ptr<KrSprite>& Sprite, double X,
                                                    double Y, double Width, double Height,
                                                    std::uint32_t Color, LineStyle* Line, FillStyle* Fill,
                                                    DrawStyle* Draw) {
    beginDraw(Color, Line, Fill);
    flashGfx->drawEllipse(X, Y, Width, Height);
    flashGfx->endFill();
    return endDraw(Sprite, Draw);
}

// An isosceles triangle inside a Height by Height square at X, Y, with the apex at the top middle
// and the base along the bottom.
std::shared_ptr<KrSprite> KrSpriteUtil::drawTriangle(const std::shared_ptr<KrSprite>& Sprite, double X,
                                                     double Y, double Height, std::uint32_t Color,
                                                     LineStyle* Line, FillStyle* Fill, DrawStyle* Draw) {
    beginDraw(Color, Line, Fill);
    // With X 0, Y 0 and Height 10 the path runs (5, 0) to (10, 10) to (0, 10) and back to (5, 0),
    // closing the outline.
    flashGfx->moveTo(X + Height * 0.5, Y);
    flashGfx->lineTo(X + Height, Y + Height);
    flashGfx->lineTo(X, Y + Height);
    flashGfx->lineTo(X + Height * 0.5, Y);
    flashGfx->endFill();
    return endDraw(Sprite, Draw);
}

// Null vertices are skipped; the first non-null one starts the path and each later one adds an
// edge, so fewer than two valid vertices give no edge.
std::shared_ptr<KrSprite> KrSpriteUtil::drawPolygon(const std::shared_ptr<KrSprite>& Sprite,
                                                    const std::vector<KrPoint*>& Vertices,
                                                    std::uint32_t Color, LineStyle* Line, FillStyle* Fill,
                                                    DrawStyle* Draw) {
    beginDraw(Color, Line, Fill);
    bool first = true;
    for (const KrPoint* vertex : Vertices) {
        if (vertex == nullptr) {
            continue;
        }
        if (first) {
            flashGfx->moveTo(vertex->x, vertex->y);
            first = false;
        } else {
            flashGfx->lineTo(vertex->x, vertex->y);
        }
    }
    flashGfx->endFill();
    return endDraw(Sprite, Draw);
}

// Resets the shared scratch graphics and opens a fill; it must run before any shape command, since
// it clears what the previous draw left.
void KrSpriteUtil::beginDraw(std::uint32_t FillColor, LineStyle* Line, FillStyle* Fill) {
    staticInit();
    flashGfx->clear();
    if (Line != nullptr) {
        // Without a LineStyle, no lineStyle call is made here.
        setLineStyle(Line);
    }
    // A FillStyle wins only when hasFill is set; then a missing colour is 0, which is fully
    // transparent.
    const std::uint32_t color =
        Fill != nullptr && Fill->hasFill.value_or(false) ? Fill->color.value_or(0) : FillColor;
    // The colour is split into RGB and alpha, so a colour without an alpha byte fills invisibly:
    // 0xFF00FF00 is opaque green, while 0x00FF00 has alpha 0.
    flashGfx->beginFill(color & 0xFFFFFF, alphaOf(color));
}

// Renders the scratch sprite onto the sprite's pixels, then marks it dirty and releases its frame
// bitmaps, even when it has no pixels to draw on.
std::shared_ptr<KrSprite> KrSpriteUtil::endDraw(const std::shared_ptr<KrSprite>& Sprite, DrawStyle* Draw) {
    // Defaults used when the caller passes no DrawStyle.
    DrawStyle fallback;
    if (Draw == nullptr) {
        Draw = &fallback;
    }
    if (!Draw->smoothing) {
        // Writes the default back into the caller's DrawStyle, so a passed style has smoothing set
        // after the call.
        Draw->smoothing = false;
    }
    if (!Sprite) {
        return Sprite;
    }
    staticInit();
    if (std::shared_ptr<kit::BitmapData> pixels = Sprite->get_pixels()) {
        // Absent optional fields go in as null pointers, and the blend mode defaults to NORMAL.
        pixels->draw(*flashGfxSprite, Draw->matrix ? &*Draw->matrix : nullptr,
                     Draw->colorTransform ? &*Draw->colorTransform : nullptr,
                     Draw->blendMode.value_or(kit::BlendMode::NORMAL),
                     Draw->clipRect ? &*Draw->clipRect : nullptr, *Draw->smoothing);
    }
    Sprite->dirty = true;
    releaseFrameBitmaps(*Sprite);
    return Sprite;
}

// Only endDraw: it renders whatever the scratch graphics hold now, which is the previous draw's
// shape.
std::shared_ptr<KrSprite> KrSpriteUtil::updateSpriteGraphic(const std::shared_ptr<KrSprite>& Sprite,
                                                            DrawStyle* Draw) {
    return endDraw(Sprite, Draw);
}

// A null style returns without changing the graphics.
void KrSpriteUtil::setLineStyle(LineStyle* Line) {
    if (Line == nullptr) {
        return;
    }
    staticInit();
    std::uint32_t color = 0;
    double alpha = 1;
    // Without a colour the line is opaque black; with one, alpha comes from its top byte as for
    // fills.
    if (Line->color) {
        color = *Line->color & 0xFFFFFF;
        alpha = alphaOf(*Line->color);
    }
    // Defaults are written back into the caller's LineStyle: pixel hinting off and a miter limit
    // of 3.
    if (!Line->pixelHinting) {
        Line->pixelHinting = false;
    }
    if (!Line->miterLimit) {
        Line->miterLimit = 3;
    }
    // A missing thickness is passed as NaN; scale mode defaults to NORMAL, and caps and joints to
    // ROUND.
    flashGfx->lineStyle(Line->thickness.value_or(std::numeric_limits<double>::quiet_NaN()), color, alpha,
                        *Line->pixelHinting, Line->scaleMode.value_or(kit::Graphics::LineScaleMode::NORMAL),
                        Line->capsStyle.value_or(kit::Graphics::CapsStyle::ROUND),
                        Line->jointStyle.value_or(kit::Graphics::JointStyle::ROUND), *Line->miterLimit);
}

// Fills the whole pixel bitmap with Color, passed as given without splitting off alpha.
std::shared_ptr<KrSprite> KrSpriteUtil::fill(const std::shared_ptr<KrSprite>& Sprite, std::uint32_t Color) {
    if (!Sprite) {
        return Sprite;
    }
    std::shared_ptr<kit::BitmapData> pixels = Sprite->get_pixels();
    if (pixels) {
        pixels->fillRect(pixels->rect(), Color);
    }
    // Marked dirty only when get_pixels returned a bitmap other than framePixels; the frame
    // bitmaps are released either way.
    if (pixels != Sprite->framePixels) {
        Sprite->dirty = true;
    }
    releaseFrameBitmaps(*Sprite);
    return Sprite;
}

// Thin forwarders to KrFlicker that return the object for chaining.
std::shared_ptr<KrObject> KrSpriteUtil::flicker(const std::shared_ptr<KrObject>& Object, double Duration,
                                                double Interval, bool EndVisibility, bool ForceRestart,
                                                KrFlicker::Callback CompletionCallback,
                                                KrFlicker::Callback ProgressCallback) {
    KrFlicker::flicker(Object, Duration, Interval, EndVisibility, ForceRestart, std::move(CompletionCallback),
                       std::move(ProgressCallback));
    return Object;
}

bool KrSpriteUtil::isFlickering(const std::shared_ptr<KrObject>& Object) {
    return KrFlicker::isFlickering(Object);
}

std::shared_ptr<KrObject> KrSpriteUtil::stopFlickering(const std::shared_ptr<KrObject>& Object) {
    KrFlicker::stopFlickering(Object);
    return Object;
}

// ResetAlpha drops alpha to 0 first so the tween starts transparent; the colour tweens from the
// current colour to itself, so only alpha changes.
std::shared_ptr<KrSprite> KrSpriteUtil::fadeIn(const std::shared_ptr<KrSprite>& Sprite, double Duration,
                                               bool ResetAlpha, std::function<void(KrTween*)> OnComplete) {
    if (!Sprite) {
        return Sprite;
    }
    if (ResetAlpha) {
        Sprite->set_alpha(0);
    }
    fade(Sprite, Duration, static_cast<std::uint32_t>(Sprite->color), 1, std::move(OnComplete));
    return Sprite;
}

std::shared_ptr<KrSprite> KrSpriteUtil::fadeOut(const std::shared_ptr<KrSprite>& Sprite, double Duration,
                                                bool FadeToBlack, std::function<void(KrTween*)> OnComplete) {
    if (!Sprite) {
        return Sprite;
    }
    // Tweens to black when FadeToBlack is set, otherwise keeps the colour, while alpha goes to 0.
    const std::uint32_t toColor = FadeToBlack ? KrColor::BLACK : static_cast<std::uint32_t>(Sprite->color);
    fade(Sprite, Duration, toColor, 0, std::move(OnComplete));
    return Sprite;
}

// Destroys the frame bitmaps of the sprite's cached tile sheet, if there is one; endDraw and fill
// call it after changing pixels.
void KrSpriteUtil::releaseFrameBitmaps(KrSprite& Sprite) {
    if (Sprite.cachedGraphics) {
        if (const std::shared_ptr<TileSheetData>& sheet = Sprite.cachedGraphics->get_tilesheet()) {
            sheet->destroyFrameBitmapDatas();
        }
    }
}

// Expects a non-null sprite; fadeIn and fadeOut return early on null before calling it.
void KrSpriteUtil::fade(const std::shared_ptr<KrSprite>& Sprite, double Duration, std::uint32_t ToColor,
                        double ToAlpha, std::function<void(KrTween*)> OnComplete) {
    TweenSettings options;
    const bool hasCallback = static_cast<bool>(OnComplete);
    options.complete = std::move(OnComplete);
    // The tween starts from the sprite's current colour and alpha; settings are passed only when
    // there is a completion callback, otherwise nullptr.
    KrTween::color(Sprite, Duration, static_cast<std::uint32_t>(Sprite->color), ToColor, Sprite->alpha,
                   ToAlpha, hasCallback ? &options : nullptr);
}

} // namespace kestrel
