#pragma once

#include "kestrel/KrBasic.hpp"
#include "kestrel/KrObject.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Graphics;
class Sprite;
} // namespace kit

namespace kestrel {

class CachedGraphics;
class DrawStackItem;
class KrPoint;
class KrRect;

/// A rectangular view of the world placed in the game window: a scroll position, a zoom, an
/// optional follow target with a dead zone, scroll bounds, the flash, fade and shake effects, and
/// the draw batches that sprites and tile maps fill during a draw pass.
///
/// The view is shown through two kit sprites: `flashSprite`, placed in the game just below its
/// input container, carries position, zoom and rotation; inside it `canvas`, clipped to the
/// camera size and offset by half of it so that zoom and rotation turn about the centre,
/// receives the background, the tile draws and the effects, and carries alpha and tint.
///
/// Camera alpha is applied once, by the camera, on `canvas`: it fades everything the camera
/// shows (sprites, tile maps, backgrounds and effects) alike. Tile writers put their own opacity
/// into their records and must NOT multiply it by the camera's `alpha` again.
///
/// Batches: writers ask `getDrawStackItem` for the batch of their graphic, colour flag, blend
/// value and smoothing flag and append their tile records to it (`drawData` at `position`, then
/// move `position` past them). Only the last batch is compared, so tiles keep their drawing
/// order; a change of any of the four starts a new batch, drawn by one more kit call.
///
/// Every point and rectangle of a camera comes from its pool and goes back in `destroy`.
class KrCamera : public KrBasic {
    KIT_CLASS(KrCamera, KrBasic)

public:
    static constexpr std::int32_t STYLE_LOCKON = 0;
    static constexpr std::int32_t STYLE_PLATFORMER = 1;
    static constexpr std::int32_t STYLE_TOPDOWN = 2;
    static constexpr std::int32_t STYLE_TOPDOWN_TIGHT = 3;
    static constexpr std::int32_t STYLE_SCREEN_BY_SCREEN = 4;
    static constexpr std::int32_t STYLE_NO_DEAD_ZONE = 5;
    static constexpr std::int32_t SHAKE_BOTH_AXES = 0;
    static constexpr std::int32_t SHAKE_HORIZONTAL_ONLY = 1;
    static constexpr std::int32_t SHAKE_VERTICAL_ONLY = 2;

    /// Zoom of a camera made with zoom 0; `KrG::init` sets it to the game's zoom.
    static double defaultZoom;
    /// The cameras of objects without a list of their own: the camera front end's `list`.
    static std::shared_ptr<KrCameraList> defaultCameras;
    /// Free batch records shared by all cameras, chained through `next`.
    static std::shared_ptr<DrawStackItem> _storageHead;

    /// Back to the start: zoom 0, no default list, no free batches. Run before `KrG::staticInit`,
    /// whose camera front end installs the default list.
    static void staticInit();
    static void registerReflection(kit::Class& type);

    KrCamera() = default;
    ~KrCamera() override = default;
    /// A Width or Height of 0 or less takes the game's; a Zoom of 0 takes `defaultZoom`.
    void construct(std::int32_t X = 0, std::int32_t Y = 0, std::int32_t Width = 0, std::int32_t Height = 0,
                   double Zoom = 0);

    /// Window position of the top-left corner, in window pixels.
    double x = 0;
    double y = 0;
    std::int32_t style = STYLE_LOCKON;
    /// The followed object; the camera does not keep it alive.
    std::weak_ptr<KrObject> target;
    /// Scroll smoothing: 0 jumps to the aimed position; 1 closes half the distance per step.
    double followLerp = 0;
    /// In camera pixels, relative to the top-left corner.
    KrRect* deadzone = nullptr;
    /// The world rectangle the view may not leave.
    KrRect* bounds = nullptr;
    /// World position shown at the top-left corner.
    KrPoint* scroll = nullptr;
    std::uint32_t bgColor = 0xFF000000;
    bool useBgAlphaBlending = false;
    std::shared_ptr<kit::Sprite> flashSprite;
    /// Camera size in game pixels; write through `set_width` / `set_height`.
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// Write through `set_zoom`.
    double zoom = 0;
    /// In [0, 1]; write through `set_alpha`.
    double alpha = 1;
    /// Degrees; write through `set_angle`.
    double angle = 0;
    /// Tint; `set_color` keeps red, green and blue only.
    std::uint32_t color = 0xFFFFFFFF;
    /// Smooths every batch of this camera; write through `set_antialiasing`.
    bool antialiasing = false;
    /// How far the scroll leads a moving sprite target, per axis, in target movements per step.
    KrPoint* followLead = nullptr;
    std::optional<kit::Rectangle> _flashRect;
    std::optional<kit::Point> _flashPoint;
    /// Offset of `flashSprite` from (`x`, `y`): half the displayed size.
    KrPoint* _flashOffset = nullptr;
    std::uint32_t _fxFlashColor = 0;
    double _fxFlashDuration = 0;
    std::function<void()> _fxFlashComplete;
    /// A flash runs while this is above 0.
    double _fxFlashAlpha = 0;
    std::uint32_t _fxFadeColor = 0;
    /// Target position at the previous follow step; only for the lead.
    KrPoint* _lastTargetPosition = nullptr;
    /// The scroll position the follow logic aims at.
    KrPoint* _scrollTarget = nullptr;
    double _fxFadeDuration = 0;
    /// True: the fade colour disappears; false: it covers the view.
    bool _fxFadeIn = false;
    std::function<void()> _fxFadeComplete;
    double _fxFadeAlpha = 0;
    /// Amplitude as a fraction of the camera size.
    double _fxShakeIntensity = 0;
    /// Seconds left; a shake runs while this is above 0.
    double _fxShakeDuration = 0;
    std::function<void()> _fxShakeComplete;
    /// Current displacement in display pixels.
    KrPoint* _fxShakeOffset = nullptr;
    std::int32_t _fxShakeDirection = SHAKE_BOTH_AXES;
    /// Scratch point: the result of `getScale`.
    KrPoint* _point = nullptr;
    std::shared_ptr<kit::Sprite> canvas;
    /// The batch being filled: the last of the chain.
    DrawStackItem* _currentStackItem = nullptr;
    /// The first batch of the frame; kept for the camera's life.
    std::shared_ptr<DrawStackItem> _headOfDrawStack;

    /// Returns the batch to append tile records to; valid until the next `clearDrawStack`. Null
    /// once the camera is destroyed. An override may remove or replace cameras, its own included:
    /// while a frame draws, the camera front end keeps the cameras it takes out alive until the
    /// draw ends (a sprite's draw holds none), and the writer stops once its camera list changed.
    /// A camera dropped from a list of the game's own (a sprite's `set_cameras`) has no such
    /// keeper: the game holds it until the draw ends.
    virtual DrawStackItem* getDrawStackItem(const std::shared_ptr<CachedGraphics>& ObjGraphics, bool Colored,
                                            std::int32_t Blending, bool Antialiasing = false);
    /// Empties the batches for a new draw.
    virtual void clearDrawStack();
    /// Stops the program with a message when the batches are inconsistent: the current batch is
    /// not the last of the chain, a batch past the head was never handed out, a batch's position
    /// lies outside its floats, or a free record still holds a frame's data. The checking build
    /// runs it as the batches change.
    void checkDrawStack() const;
    /// One kit tile draw per non-empty batch, into the canvas.
    virtual void render();
    virtual void updateFollow();
    virtual void updateFlash();
    virtual void updateFade();
    virtual void updateShake();
    /// Offset (may be null; a weak point goes back) widens or narrows the dead zone of the
    /// lock-on and platformer styles.
    virtual void follow(const std::shared_ptr<KrObject>& Target, std::int32_t Style = STYLE_LOCKON,
                        KrPoint* Offset = nullptr, double Lerp = 0);
    /// Scrolls so that the point is at the centre of the view; a weak point goes back.
    virtual void focusOn(KrPoint* Point);
    virtual void flash(std::uint32_t Color = 0xFFFFFFFF, double Duration = 1,
                       std::function<void()> OnComplete = nullptr, bool Force = false);
    virtual void fade(std::uint32_t Color = 0xFF000000, double Duration = 1, bool FadeIn = false,
                      std::function<void()> OnComplete = nullptr, bool Force = false);
    virtual void shake(double Intensity = 0.05, double Duration = 0.5,
                       std::function<void()> OnComplete = nullptr, bool Force = true,
                       std::int32_t Direction = SHAKE_BOTH_AXES);
    /// Ends every effect at once, without calling back.
    virtual void stopFX();
    /// Takes the other camera's bounds, target and (with a target) dead zone. Returns this camera.
    virtual KrCamera* copyFrom(const KrCamera& Camera);
    /// A filled rectangle the size of the camera over what the canvas holds; nothing when FxAlpha
    /// is 0. Graphics: the canvas's when null.
    virtual void fill(std::uint32_t Color, bool BlendAlpha = true, double FxAlpha = 1,
                      kit::Graphics* Graphics = nullptr);
    /// Flash and fade painted over the tiles; the shake offset added to the display.
    virtual void drawFX();
    virtual void setSize(std::int32_t Width, std::int32_t Height);
    /// Only stores the position; the display follows at the next camera update.
    virtual void setPosition(double X = 0, double Y = 0);
    /// Then a full `update`. UpdateWorld: the world bounds take the same rectangle.
    virtual void setBounds(double X = 0, double Y = 0, double Width = 0, double Height = 0,
                           bool UpdateWorld = false);
    /// The display's scale; `zoom` itself is not changed.
    virtual void setScale(double X, double Y);
    /// The display's scale in the scratch point `_point`, overwritten by the next use. A destroyed
    /// camera, which has no display, answers its zoom on both axes.
    virtual KrPoint* getScale();
    virtual std::int32_t set_width(std::int32_t Value);
    virtual std::int32_t set_height(std::int32_t Value);
    /// 0 takes `defaultZoom`; returns the zoom stored.
    virtual double set_zoom(double Value);
    /// Stores Value clamped to [0, 1] and shows the view at that opacity.
    virtual double set_alpha(double Value);
    virtual double set_angle(double Value);
    virtual std::uint32_t set_color(std::uint32_t Value);
    virtual bool set_antialiasing(bool Value);

    /// Follow, bounds, then the flash, fade and shake timers.
    void update() override;
    /// Lets go of the display, the batches and every pooled point and rectangle. Does not take
    /// `flashSprite` out of the game: the camera front end does that first.
    void destroy() override;
    /// Whether `destroy` has run: the camera has no view left to show or to read positions
    /// through, and `revive` does not bring one back. Every public call on a destroyed camera is
    /// harmless: those that would change its view, follow a target, start an effect or take
    /// points and rectangles from the pools do nothing.
    bool isDestroyed() const { return scroll == nullptr; }

    const KrPoint* flashOffset() const { return _flashOffset; }
    std::uint32_t fxFlashColor() const { return _fxFlashColor; }
    double fxFlashAlpha() const { return _fxFlashAlpha; }
    std::uint32_t fxFadeColor() const { return _fxFadeColor; }
    bool fxFadeIn() const { return _fxFadeIn; }
    double fxFadeAlpha() const { return _fxFadeAlpha; }
    double fxShakeDuration() const { return _fxShakeDuration; }
    std::int32_t fxShakeDirection() const { return _fxShakeDirection; }
    const KrPoint* fxShakeOffset() const { return _fxShakeOffset; }
    const KrPoint* lastTargetPosition() const { return _lastTargetPosition; }
    const KrPoint* scrollTarget() const { return _scrollTarget; }
    const DrawStackItem* currentStackItem() const { return _currentStackItem; }
    const std::shared_ptr<DrawStackItem>& headOfDrawStack() const { return _headOfDrawStack; }

private:
    // Puts `flashSprite` at (`x`, `y`) plus half the displayed size.
    void placeDisplay();
    // Calls an effect's completion callback, stored in `Stored`. Returns this camera, held for a
    // caller that reads it afterwards (null for a camera not owned by a shared pointer).
    std::shared_ptr<kit::Object> runCompletion(const std::function<void()>& Stored);
};

} // namespace kestrel
