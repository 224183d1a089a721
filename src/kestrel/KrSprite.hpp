#pragma once

#include "kestrel/KrObject.hpp"
#include "kestrel/util/loaders/KrGraphic.hpp"
#include "kit/BlendMode.hpp"
#include "kit/ColorTransform.hpp"
#include "kit/Matrix.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {
class BitmapData;
}

namespace kestrel {

class CachedGraphics;
class KrAnimationController;
class KrCamera;
class KrFrame;
class KrPoint;
class KrSpriteFrames;
class Region;
class TexturePackerData;

/// The drawable game object: one frame of a cached graphic, with a pivot (`origin`), a drawing
/// offset, a scale, mirroring by facing, opacity, a tint, a colour transform and a blend mode.
///
/// Drawing paints nothing: each draw appends one tile record per camera to that camera's batch
/// for the graphic. `framePixels` is a separate picture of the current frame, made only when a
/// pixel test or a stamp needs it; `dirty` says it is stale.
///
/// Built with `kestrel::make<KrSprite>(X, Y)`. Fields with a `set_` function are written through
/// it; the others directly.
class KrSprite : public KrObject {
    KIT_CLASS(KrSprite, KrObject)

public:
    /// Makes the setter-backed fields and the colour fields settable by name (property tweens).
    static void registerReflection(kit::Class& type);

    KrSprite() = default;
    /// Leaves a controller that outlives the sprite (held by the game, or by a step under way)
    /// without a pointer to it.
    ~KrSprite() override;
    /// With a graphic, loads it as `loadGraphic` with every other argument at its default.
    void construct(double X = 0, double Y = 0, const KrGraphic& SimpleGraphic = KrGraphic());

    std::shared_ptr<KrAnimationController> animation;
    /// The current frame as it looks mirrored and colour-transformed; made on first need.
    std::shared_ptr<kit::BitmapData> framePixels;
    /// Smoothing of the batch this sprite draws into.
    bool antialiasing = false;
    /// `framePixels` no longer shows the current frame, mirroring or colour.
    bool dirty = true;
    /// The tint is not plain white: tile records carry red, green and blue.
    bool isColored = false;
    /// Write through `set_frame`.
    std::shared_ptr<KrFrame> frame;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    /// Number of frames in `framesData`.
    std::int32_t frames = 0;
    /// The grid in the graphic the frames are cut from.
    std::shared_ptr<Region> region;
    std::shared_ptr<KrSpriteFrames> framesData;
    /// The graphic. Write through `set_cachedGraphics`, which keeps the use counts.
    std::shared_ptr<CachedGraphics> cachedGraphics;
    /// Degrees between pre-rotated frames; 0 when the graphic is not pre-rotated.
    double bakedRotationAngle = 0;
    /// 0 to 1. Write through `set_alpha`.
    double alpha = 1;
    /// A direction bit. Write through `set_facing`.
    std::int32_t facing = RIGHT;
    /// Write through `set_flipX` and `set_flipY`.
    bool flipX = false;
    bool flipY = false;
    /// Pivot of rotation and scaling, in pixels from the frame's top-left corner.
    KrPoint* origin = nullptr;
    /// Subtracted from the position when drawing.
    KrPoint* offset = nullptr;
    KrPoint* scale = nullptr;
    /// Write through `set_blend`.
    std::optional<kit::BlendMode> blend;
    /// Tint as 0xRRGGBB. Write through `set_color`.
    std::uint32_t color = 0xFFFFFF;
    /// Applied to `framePixels` while `useColorTransform` is set.
    std::optional<kit::ColorTransform> colorTransform;
    bool useColorTransform = false;

    double _red = 1;
    double _green = 1;
    double _blue = 1;
    /// -1 while flipped on that axis, else 1.
    std::int32_t _facingHorizontalMult = 1;
    std::int32_t _facingVerticalMult = 1;
    /// The tile blend flag `blend` maps to.
    std::int32_t _blendInt = 0;
    kit::Point _flashPoint;
    /// (0, 0, frameWidth, frameHeight).
    kit::Rectangle _flashRect;
    /// (0, 0, graphic width, graphic height).
    kit::Rectangle _flashRect2;
    kit::Point _flashPointZero;
    kit::Matrix _matrix;
    double _halfWidth = 0;
    double _halfHeight = 0;
    /// Sine and cosine of -angle, renewed only after the angle changes.
    double _sinAngle = 0;
    double _cosAngle = 1;
    bool _angleChanged = false;
    /// Mirroring (x, y) to apply when `facing` takes a direction.
    std::unordered_map<std::int32_t, std::pair<bool, bool>> _facingFlip;

    void destroy() override;
    void update() override;
    /// Appends one tile record per camera that sees the sprite. When `isOnScreen` or a camera's
    /// `getDrawStackItem` (either may be a game's own) changes the camera list, the sprite's frame
    /// or the camera in its slot, the rest of this draw waits for the next frame.
    void draw() override;
    void initVars() override;
    /// From `draw`, Camera is the camera list's own entry, not a copy: the sprite's draw holds no
    /// camera (that would cost every sprite a reference count per camera). An override that
    /// changes the list (removes, adds or replaces cameras) and still needs the camera afterwards
    /// copies Camera first; the entry may name another camera by then, or none. A camera that the
    /// camera front end removes or replaces while the frame draws stays alive until the draw ends.
    bool isOnScreen(const std::shared_ptr<KrCamera>& Camera = nullptr) override;
    double set_angle(double Value) override;

    virtual std::shared_ptr<KrSprite> clone(const std::shared_ptr<KrSprite>& NewSprite = nullptr);
    /// Shows `Sprite`'s graphic, frames and animations.
    virtual std::shared_ptr<KrSprite> loadGraphicFromSprite(const std::shared_ptr<KrSprite>& Sprite);
    /// Cuts the graphic into frames of Width x Height (0: the whole picture, or square frames as
    /// high as the picture when `Animated`). A given size is used as it is, even when the picture
    /// is too small for one frame; such a sprite has no frame and draws nothing.
    virtual std::shared_ptr<KrSprite> loadGraphic(const KrGraphic& Graphic, bool Animated = false,
                                                  std::int32_t Width = 0, std::int32_t Height = 0,
                                                  bool Unique = false,
                                                  const std::optional<std::string>& Key = {});
    /// Bakes `Rotations` turned copies of the picture (or of its frame `Frame`) into one sheet,
    /// shared by every sprite asking the same; the prerotated animation then shows the copy for
    /// the sprite's angle. None when no cache key can be made (a bitmap without `Key`).
    /// A rotation count below 1 bakes the one unturned copy.
    virtual std::shared_ptr<KrSprite> loadRotatedGraphic(const KrGraphic& Graphic,
                                                         std::int32_t Rotations = 16, std::int32_t Frame = -1,
                                                         bool AntiAliasing = false, bool AutoBuffer = false,
                                                         const std::optional<std::string>& Key = {});
    /// Takes the frames of an atlas graphic. None when `Data` carries no atlas description.
    virtual std::shared_ptr<KrSprite>
    loadGraphicFromTexture(const std::shared_ptr<CachedGraphics>& Data, bool Unique = false,
                           const std::optional<std::string>& FrameName = {});
    virtual std::shared_ptr<KrSprite>
    loadGraphicFromTexture(const std::shared_ptr<TexturePackerData>& Data, bool Unique = false,
                           const std::optional<std::string>& FrameName = {});
    /// The atlas frame `Image`; the drawing rotates it, so `Rotations` and `AutoBuffer` do nothing.
    virtual std::shared_ptr<KrSprite>
    loadRotatedGraphicFromTexture(const std::shared_ptr<TexturePackerData>& Data, const std::string& Image,
                                  std::int32_t Rotations = 16, bool AntiAliasing = false,
                                  bool AutoBuffer = false);
    /// A rectangle of one colour, shared with every sprite asking for the same size and colour
    /// unless `Unique`.
    virtual std::shared_ptr<KrSprite> makeGraphic(std::int32_t Width, std::int32_t Height,
                                                  std::uint32_t Color = 0xFFFFFFFF, bool Unique = false,
                                                  const std::optional<std::string>& Key = {});

    virtual void resetSize();
    virtual void resetFrameSize();
    virtual void resetSizeFromFrame();
    /// Scales the sprite to the size; a non-positive side keeps the aspect ratio.
    virtual void setGraphicSize(std::int32_t Width = 0, std::int32_t Height = 0);
    /// Hitbox from the scaled frame, centred on it.
    virtual void updateHitbox();
    virtual void resetHelpers();
    /// Draws `Brush`'s current frame into this sprite's graphic at (X, Y) of its region.
    virtual void stamp(const std::shared_ptr<KrSprite>& Brush, std::int32_t X = 0, std::int32_t Y = 0);
    virtual void drawFrame(bool Force = false);
    virtual void centerOffsets(bool AdjustPosition = false);
    virtual void centerOrigin();
    /// Replaces every pixel of `Color` in the graphic (shared by all its users) by `NewColor`;
    /// returns the positions replaced, in row order, when `FetchPositions`.
    virtual std::vector<KrPoint*> replaceColor(std::uint32_t Color, std::uint32_t NewColor,
                                               bool FetchPositions = false);
    virtual void setColorTransform(double redMultiplier = 1, double greenMultiplier = 1,
                                   double blueMultiplier = 1, double alphaMultiplier = 1,
                                   double redOffset = 0, double greenOffset = 0, double blueOffset = 0,
                                   double alphaOffset = 0);
    virtual void updateColorTransform();
    /// Whether the world point lies on a pixel of the frame whose alpha times `alpha` reaches
    /// `Mask`. A weak point goes back to the pool.
    virtual bool pixelsOverlapPoint(KrPoint* Point, std::int32_t Mask = 0xFF,
                                    const std::shared_ptr<KrCamera>& Camera = nullptr);
    /// Gives a sprite without graphic the default one; with `RunOnCpu`, refreshes `framePixels`.
    virtual void calcFrame(bool RunOnCpu = false);
    virtual void updateFrameData();
    /// `framePixels`, brought up to date when dirty; none while there is no frame.
    virtual std::shared_ptr<kit::BitmapData> getKrFrameBitmapData();
    virtual KrPoint* getGraphicMidpoint(KrPoint* Point = nullptr);
    /// Makes the graphic's frame pictures again after its pixels changed.
    virtual void resetFrameBitmapDatas();
    /// Drawn without rotation and scale terms.
    virtual bool isSimpleRender() const;
    virtual void setFacingFlip(std::int32_t Direction, bool FlipX, bool FlipY);
    /// The graphic's bitmap, or none.
    virtual std::shared_ptr<kit::BitmapData> get_pixels() const;
    /// Shows the whole bitmap as the one frame, caching it first when it is not cached.
    virtual std::shared_ptr<kit::BitmapData> set_pixels(const std::shared_ptr<kit::BitmapData>& Pixels);
    virtual std::shared_ptr<KrFrame> set_frame(const std::shared_ptr<KrFrame>& Value);
    virtual std::int32_t set_facing(std::int32_t Direction);
    virtual double set_alpha(double Value);
    /// Keeps the low 24 bits.
    virtual std::uint32_t set_color(std::uint32_t Value);
    virtual std::optional<kit::BlendMode> set_blend(std::optional<kit::BlendMode> Value);
    /// Counts the new graphic before releasing the old one.
    virtual std::shared_ptr<CachedGraphics> set_cachedGraphics(const std::shared_ptr<CachedGraphics>& Value);
    virtual bool set_flipX(bool Value);
    virtual bool set_flipY(bool Value);

protected:
    /// This sprite as the shared pointer its loaders return.
    std::shared_ptr<KrSprite> self();

    // The points `origin`, `offset` and `scale` start on (see `KrObject`).
    KrPoint _ownOrigin;
    KrPoint _ownOffset;
    KrPoint _ownScale;

private:
    // What every loader ends with: animations dropped, frames rebuilt, helpers reset.
    void finishLoading();
    // Only `destroy` takes the controller away. A loader's change of frame runs the animation
    // callback, which may destroy this sprite: the loader then stops, its points and frames gone.
    bool destroyed() const { return !animation; }
    std::shared_ptr<KrSprite> finishTextureLoading(const std::optional<std::string>& FrameName);
};

} // namespace kestrel
