/*
 * Shows a picture held in the bitmap cache on a moving `KrObject`, cut into frames. Every loader
 * (`loadGraphic`, `loadRotatedGraphic`, `loadGraphicFromTexture`, `makeGraphic`, `set_pixels`)
 * sets `cachedGraphics`, `region` and the frame size. It then runs `updateFrameData`, which takes
 * the frame list from the graphic's tilesheet, and `resetHelpers`, which recomputes the half sizes
 * and centres the origin. `draw` goes over the sprite's own cameras, or the default ones, and adds
 * one tile per camera that sees the sprite, built from the facing flips, scale and angle.
 * `getKrFrameBitmapData` paints the current frame into `framePixels` while `dirty` is set; pixel
 * tests and stamping read that picture. The colour, alpha, flip and frame setters raise `dirty`,
 * so the next paint picks up their change.
 */
#include "kestrel/KrSprite.hpp"

#include "kestrel/GraphicDefault.hpp"
#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/frontEnds/LogFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrMath.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TexturePackerData.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Tilesheet.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrel {

KIT_DEFINE_CLASS(KrSprite, "kestrel.KrSprite")

namespace {

// Used by `isOnScreen`: a square with half-side r, turned by any angle, stays within r times this
// of its centre, which is the distance to its corners.
constexpr double SQUARE_ROOT_OF_TWO = 1.41421356237;

// With every argument left at 0 the region has no tile size; `finishTextureLoading` relies on that
// to pick texture-packer frames in `updateFrameData`.
std::shared_ptr<Region> newRegion(std::int32_t StartX = 0, std::int32_t StartY = 0,
                                  std::int32_t TileWidth = 0, std::int32_t TileHeight = 0,
                                  std::int32_t SpacingX = 0, std::int32_t SpacingY = 0,
                                  std::int32_t Width = 0, std::int32_t Height = 0) {
    return make<Region>(StartX, StartY, TileWidth, TileHeight, SpacingX, SpacingY, Width, Height);
}

// Gives the raw bitmap, or null when there is no graphic or the graphic has no bitmap; the pointer
// stays valid only while `cachedGraphics` still holds the entry.
const kit::BitmapData* bitmapOf(const std::shared_ptr<CachedGraphics>& graphic) {
    return graphic ? graphic->bitmap.get() : nullptr;
}

} // namespace

void KrSprite::registerReflection(kit::Class& type) {
    // Written by name (property tweens, `setAll`), these go through the same setters as code does.
    type.property("alpha", &KrSprite::alpha, &KrSprite::set_alpha);
    // Colours travel as 32-bit patterns; the setter keeps the low 24 bits.
    type.property("color", &KrSprite::color, &KrSprite::set_color);
    type.property("facing", &KrSprite::facing, &KrSprite::set_facing);
    type.property("flipX", &KrSprite::flipX, &KrSprite::set_flipX);
    type.property("flipY", &KrSprite::flipY, &KrSprite::set_flipY);
    // Goes through `set_cachedGraphics`, so a graphic set by name is held in the same way as one a
    // loader sets.
    type.property("cachedGraphics", &KrSprite::cachedGraphics, &KrSprite::set_cachedGraphics);
    // A blend mode travels as its position in `kit::BlendMode`; none clears it.
    type.addProperty(
        "blend",
        [](const kit::Object& self) {
            const std::optional<kit::BlendMode>& blend = static_cast<const KrSprite&>(self).blend;
            // An unset blend reads as none rather than as position 0, so reading a value and
            // writing it back keeps "no blend" apart from the first mode.
            return blend ? kit::Value(static_cast<std::int32_t>(*blend)) : kit::Value();
        },
        [](kit::Object& self, const kit::Value& value) {
            static_cast<KrSprite&>(self).set_blend(
                value.isNone() ? std::nullopt : std::optional(static_cast<kit::BlendMode>(value.asInt())));
        });
    // These are written straight into the field, with no setter; `dirty` set by name makes the
    // next CPU paint redo the frame picture.
    type.field("antialiasing", &KrSprite::antialiasing);
    type.field("dirty", &KrSprite::dirty);
    type.field("frameWidth", &KrSprite::frameWidth);
    type.field("frameHeight", &KrSprite::frameHeight);
    type.field("bakedRotationAngle", &KrSprite::bakedRotationAngle);
    type.field("useColorTransform", &KrSprite::useColorTransform);
}

// The size starts at 0 by 0; a graphic, when one is given, sets the box to its frame size. With
// none, the first `draw` loads the default graphic through `calcFrame`.
void KrSprite::construct(double X, double Y, const KrGraphic& SimpleGraphic) {
    // Cleared before the base construction, because that runs `initVars` and the setters, which
    // may read the facing table.
    _facingFlip.clear();
    KrObject::construct(X, Y, 0, 0);
    if (!SimpleGraphic.isNone()) {
        loadGraphic(SimpleGraphic);
    }
}

// ---- life -------------------------------------------------------------------------------------

KrSprite::~KrSprite() {
    // The controller was given `this` in `initVars`; it is told that the sprite is going, so that
    // it does not reach a freed sprite.
    if (animation) {
        animation->forgetSprite(this);
    }
}

// Can run again on a live sprite: the old controller is destroyed before a new one is made. The
// three points go back to the sprite's own storage, with scale (1, 1).
void KrSprite::initVars() {
    KrObject::initVars();
    if (animation) {
        animation->destroy();
    }
    animation = make<KrAnimationController>(this);
    _flashPoint = kit::Point();
    _flashRect = kit::Rectangle();
    _flashRect2 = kit::Rectangle();
    _flashPointZero = kit::Point();
    renewPoint(offset, _ownOffset, 0, 0);
    renewPoint(origin, _ownOrigin, 0, 0);
    renewPoint(scale, _ownScale, 1, 1);
    _matrix.identity();
}

// The base runs first and gives back its points. After that `offset`, `origin` and `scale` are
// null, which is what `draw` and `isOnScreen` test before using them. The cache entry is let go
// through the setter, so its hold is dropped.
void KrSprite::destroy() {
    KrObject::destroy();
    if (animation) {
        animation->destroy();
        animation = nullptr;
    }
    releasePoint(offset, _ownOffset);
    releasePoint(origin, _ownOrigin);
    releasePoint(scale, _ownScale);
    framePixels = KrDestroyUtil::dispose(framePixels);
    colorTransform.reset();
    set_blend(std::nullopt);
    frame = nullptr;
    framesData = nullptr;
    region = nullptr;
    set_cachedGraphics(nullptr);
}

// Motion runs before animation, so an animation callback sees this step's position.
void KrSprite::update() {
    KrObject::update();
    if (animation) {
        animation->update();
    }
}

// Copies only the graphic, region, sizes and animation state into the copy. The position of a
// newly made copy stays (0, 0).
std::shared_ptr<KrSprite> KrSprite::clone(const std::shared_ptr<KrSprite>& NewSprite) {
    std::shared_ptr<KrSprite> copy = NewSprite ? NewSprite : make<KrSprite>(0.0, 0.0);
    copy->loadGraphicFromSprite(self());
    return copy;
}

// Requires that the sprite is already owned by a `shared_ptr`, since it goes through
// `shared_from_this`.
std::shared_ptr<KrSprite> KrSprite::self() {
    return std::static_pointer_cast<KrSprite>(shared_from_this());
}

// ---- graphics loading ---------------------------------------------------------------------------

void KrSprite::finishLoading() {
    // Animations refer to frame indexes of the old sheet, so they are dropped before the new
    // frames are read. `resetHelpers` comes after `updateFrameData` because it reads the frame
    // size that the first frame sets.
    if (animation) {
        animation->destroyAnimations();
    }
    updateFrameData();
    resetHelpers();
}

std::shared_ptr<KrSprite> KrSprite::loadGraphicFromSprite(const std::shared_ptr<KrSprite>& Sprite) {
    // Only a warning: the graphic is still copied onto a sprite that does not exist.
    if (!exists && KrG::log) {
        KrG::log->warn("Warning, trying to clone " + getClass().name() + " object that doesn't exist.");
    }
    if (!Sprite) {
        return self();
    }
    // A copy of the region, so that editing one sprite's region leaves the source's alone.
    region = Sprite->region ? Sprite->region->clone() : nullptr;
    bakedRotationAngle = Sprite->bakedRotationAngle;
    set_cachedGraphics(Sprite->cachedGraphics);
    frameWidth = Sprite->frameWidth;
    set_width(frameWidth);
    frameHeight = Sprite->frameHeight;
    set_height(frameHeight);
    // A sheet of baked turns has cells larger than the picture. The box takes the source's hitbox
    // and is centred in the cell, just as `loadRotatedGraphic` leaves it.
    if (bakedRotationAngle > 0) {
        set_width(Sprite->width);
        set_height(Sprite->height);
        centerOffsets();
    }
    updateFrameData();
    resetHelpers();
    antialiasing = Sprite->antialiasing;
    if (animation && Sprite->animation) {
        animation->copyFrom(Sprite->animation.get());
    }
    return self();
}

std::shared_ptr<KrSprite> KrSprite::loadGraphic(const KrGraphic& Graphic, bool Animated, std::int32_t Width,
                                                std::int32_t Height, bool Unique,
                                                const std::optional<std::string>& Key) {
    // A plain graphic has no baked turns; `isSimpleRender` and `isOnScreen` read a value above 0
    // as rotation already drawn into the frames.
    bakedRotationAngle = 0;
    set_cachedGraphics(KrG::bitmap->add(Graphic, Unique, Key));
    const kit::BitmapData* bitmap = bitmapOf(cachedGraphics);
    if (bitmap == nullptr) {
        return self();
    }
    // An animated strip defaults to square frames as tall as the bitmap, and an unanimated one to
    // the whole bitmap. For example, a 256×32 animated strip gives 32×32 frames. For a 16×64
    // bitmap the width 64 is clamped to 16, and the height then follows it as 16.
    if (Width == 0) {
        Width = Animated ? bitmap->height() : bitmap->width();
        Width = std::min(Width, bitmap->width());
    }
    if (Height == 0) {
        Height = Animated ? Width : bitmap->height();
        Height = std::min(Height, bitmap->height());
    }
    // A texture region's own tile size overrides the width and height worked out above. A region
    // without a tile size is one tile as large as the region.
    if (std::shared_ptr<TextureRegion> textureRegion = Graphic.textureRegion();
        textureRegion && textureRegion->region) {
        region = textureRegion->region->clone();
        if (region->tileWidth > 0) {
            Width = region->tileWidth;
        } else {
            region->tileWidth = region->width;
        }
        if (region->tileHeight > 0) {
            Height = region->tileHeight;
        } else {
            region->tileHeight = region->height;
        }
    } else {
        // A grid over the whole bitmap with no margin or spacing; the tilesheet later cuts it into
        // Width×Height frames.
        region = newRegion(0, 0, Width, Height, 0, 0, bitmap->width(), bitmap->height());
    }
    frameWidth = Width;
    set_width(Width);
    frameHeight = Height;
    set_height(Height);
    finishLoading();
    return self();
}

std::shared_ptr<KrSprite> KrSprite::loadRotatedGraphic(const KrGraphic& Graphic, std::int32_t Rotations,
                                                       std::int32_t Frame, bool AntiAliasing, bool AutoBuffer,
                                                       const std::optional<std::string>& Key) {
    // No rotations, or a negative count, leaves nothing to divide the turn by; one unturned copy
    // is the nearest sound sheet.
    Rotations = std::max(Rotations, 1);
    // The turned copies are laid out in a near-square grid. For 16 rotations there are 4 rows and
    // ceil(16/4) = 4 columns; for 10 rotations, 3 rows and 4 columns, which leaves two cells
    // beyond the count.
    const std::int32_t rows = KrNumber::toInt(std::sqrt(static_cast<double>(Rotations)));

    // The unturned picture is cached as shared, not unique, under the caller's key.
    std::shared_ptr<CachedGraphics> brushEntry = KrG::bitmap->add(Graphic, false, Key);
    if (!brushEntry || !brushEntry->bitmap) {
        return nullptr;
    }
    std::shared_ptr<kit::BitmapData> brush = brushEntry->bitmap;
    const std::shared_ptr<TextureRegion> textureRegion = Graphic.textureRegion();
    const bool isRegion = textureRegion && textureRegion->region;

    // Only one square frame of a strip, or only the texture region, is turned, not the whole
    // bitmap.
    if (Frame >= 0 || isRegion) {
        const kit::BitmapData& full = *brush;
        std::shared_ptr<kit::BitmapData> cut;
        kit::Rectangle copyRect;
        if (isRegion) {
            const Region& r = *textureRegion->region;
            cut = std::make_shared<kit::BitmapData>(std::max(0, r.width), std::max(0, r.height), true, 0);
            copyRect = kit::Rectangle(r.startX, r.startY, r.width, r.height);
        } else {
            const std::int64_t side = full.height();
            cut = std::make_shared<kit::BitmapData>(static_cast<int>(side), static_cast<int>(side), true, 0);
            // Frames are height×height squares laid out left to right and then wrapped. In a 64×16
            // bitmap, frame 5 starts at rx = 80, which wraps to ry = (80 / 64) × 16 = 16 and rx =
            // 80 % 64 = 16.
            std::int64_t rx = static_cast<std::int64_t>(Frame) * side;
            std::int64_t ry = 0;
            // A picture without width has no frames to step through.
            if (full.width() > 0 && rx >= full.width()) {
                ry = (rx / full.width()) * side;
                rx = rx % full.width();
            }
            copyRect = kit::Rectangle(static_cast<double>(rx), static_cast<double>(ry),
                                      static_cast<double>(side), static_cast<double>(side));
        }
        cut->copyPixels(full, copyRect, kit::Point(0, 0));
        brush = cut;
    }

    // Cells are square and as large as the longer side of the brush. `AutoBuffer` grows them by
    // half, so the corners of a turned rectangle stay inside: a 20×10 brush gets 30-pixel cells.
    std::int32_t max = std::max(brush->width(), brush->height());
    if (AutoBuffer) {
        max = KrNumber::toInt(max * 1.5);
    }
    const std::int32_t columns = KrNumber::toInt(std::ceil(static_cast<double>(Rotations) / rows));
    // For now `width` and `height` hold the size of the whole sheet; the key and the sheet below
    // are built from them before the box is set to one cell.
    set_width(static_cast<double>(max) * columns);
    set_height(static_cast<double>(max) * rows);

    std::string key;
    if (isRegion) {
        if (!textureRegion->data) {
            return nullptr;
        }
        const Region& r = *textureRegion->region;
        // A region's sheet is told apart by the atlas key, the rectangle and the rotation count,
        // so two regions of one atlas get separate sheets.
        key = textureRegion->data->key + ":" + KrNumber::toString(r.startX) + ":" +
              KrNumber::toString(r.startY) + ":" + KrNumber::toString(r.width) + ":" +
              KrNumber::toString(r.height) + ":" + KrNumber::toString(Rotations);
    } else {
        // The key comes from the asset id, then the bitmap class name, then the caller's key for a
        // raw bitmap; without any of them no sheet can be shared, and nothing is loaded.
        if (const std::string* assetId = Graphic.assetId()) {
            key = *assetId;
        } else if (const kit::Class* bitmapClass = Graphic.bitmapClass()) {
            key = bitmapClass->name();
        } else if (Graphic.bitmap() && Key) {
            key = *Key;
        } else {
            return nullptr;
        }
        // Not `key += ":" + ...`: GCC 12 reports an overlap that cannot happen (-Wrestrict) for a
        // literal followed by a temporary string.
        key += ":";
        key += KrNumber::toString(Frame) + ":" + KrNumber::toString(width) + "x" +
               KrNumber::toString(height) + ":" + KrNumber::toString(Rotations);
    }

    // Checked before `create`, so the turns are drawn only when this key had no sheet yet; a
    // sprite loading the same key later reuses the pixels already drawn.
    const bool sheetExists = KrG::bitmap->checkCache(key);
    // The extra columns − 1 and rows − 1 pixels are one-pixel gaps between cells, matching the
    // (max + 1) step below and the spacing of 1 in the region. For example, 4 columns of 30 give
    // 123 pixels.
    set_cachedGraphics(KrG::bitmap->create(KrNumber::toInt(width) + columns - 1,
                                           KrNumber::toInt(height) + rows - 1, 0, true, key));
    // The angle between neighbouring cells: 16 rotations give 22.5 degrees.
    bakedRotationAngle = 360.0 / Rotations;

    if (!sheetExists && cachedGraphics && cachedGraphics->bitmap) {
        kit::BitmapData& sheet = *cachedGraphics->bitmap;
        const std::int32_t halfBrushWidth = KrNumber::toInt(brush->width() * 0.5);
        const std::int32_t halfBrushHeight = KrNumber::toInt(brush->height() * 0.5);
        const std::int32_t centerOffset = KrNumber::toInt(max * 0.5);
        double turn = 0;
        // Cells are filled row by row while the turn keeps growing; cells past the rotation count
        // get turns of 360 degrees or more.
        for (std::int32_t row = 0; row < rows; ++row) {
            for (std::int32_t column = 0; column < columns; ++column) {
                // Moves the brush centre to 0, turns it there, then moves it to the centre of its
                // cell.
                _matrix.identity();
                _matrix.translate(-halfBrushWidth, -halfBrushHeight);
                _matrix.rotate(turn * std::numbers::pi / 180.0);
                _matrix.translate(column * (max + 1) + centerOffset, row * (max + 1) + centerOffset);
                sheet.draw(*brush, &_matrix, nullptr, kit::BlendMode::NORMAL, nullptr, AntiAliasing);
                turn += bakedRotationAngle;
            }
        }
    }

    frameWidth = max;
    frameHeight = max;
    set_width(max);
    set_height(max);
    const kit::BitmapData* sheet = bitmapOf(cachedGraphics);
    // The region cuts max×max tiles with one pixel of spacing, the same layout the loop drew.
    region = newRegion(0, 0, max, max, 1, 1, sheet ? sheet->width() : 0, sheet ? sheet->height() : 0);
    antialiasing = AntiAliasing;
    updateFrameData();
    // Setting the first frame can run a game callback that destroys the sprite; its points are
    // gone then, so nothing more is set.
    if (destroyed()) {
        return self();
    }
    // The hitbox goes back to the brush's own size and is centred in the larger cell.
    if (AutoBuffer) {
        set_width(brush->width());
        set_height(brush->height());
        centerOffsets();
    }
    if (animation) {
        animation->createPrerotated();
    }
    resetHelpers();
    return self();
}

// The unnamed flag is not read. When `Data` has no atlas data the sprite still keeps the graphic,
// but null is returned.
std::shared_ptr<KrSprite> KrSprite::loadGraphicFromTexture(const std::shared_ptr<CachedGraphics>& Data, bool,
                                                           const std::optional<std::string>& FrameName) {
    bakedRotationAngle = 0;
    if (!Data) {
        return nullptr;
    }
    set_cachedGraphics(Data);
    if (!Data->data) {
        return nullptr;
    }
    return finishTextureLoading(FrameName);
}

// The atlas data is attached to the shared cache entry, so every sprite holding that entry sees
// it.
std::shared_ptr<KrSprite> KrSprite::loadGraphicFromTexture(const std::shared_ptr<TexturePackerData>& Data,
                                                           bool Unique,
                                                           const std::optional<std::string>& FrameName) {
    bakedRotationAngle = 0;
    if (!Data) {
        return nullptr;
    }
    set_cachedGraphics(KrG::bitmap->add(Data->assetName, Unique));
    if (!cachedGraphics) {
        return nullptr;
    }
    cachedGraphics->data = Data;
    return finishTextureLoading(FrameName);
}

// The region has no tile size, so `updateFrameData` takes the atlas frames instead of a grid.
std::shared_ptr<KrSprite> KrSprite::finishTextureLoading(const std::optional<std::string>& FrameName) {
    const kit::BitmapData* bitmap = bitmapOf(cachedGraphics);
    region = newRegion();
    region->width = bitmap ? bitmap->width() : 0;
    region->height = bitmap ? bitmap->height() : 0;
    finishLoading();
    // The frame is named only after the frame list exists, because the name is looked up in that
    // list.
    if (FrameName && animation) {
        animation->set_frameName(*FrameName);
    }
    if (destroyed()) {
        return self();
    }
    // The box and the centred origin follow the frame size that the chosen frame set.
    set_width(frameWidth);
    set_height(frameHeight);
    origin->set(frameWidth * 0.5, frameHeight * 0.5);
    return self();
}

// The unnamed count and flag are not read; `Image` picks the atlas frame that is shown.
std::shared_ptr<KrSprite>
KrSprite::loadRotatedGraphicFromTexture(const std::shared_ptr<TexturePackerData>& Data,
                                        const std::string& Image, std::int32_t, bool AntiAliasing, bool) {
    if (!loadGraphicFromTexture(Data)) {
        return nullptr;
    }
    if (animation) {
        animation->set_frameName(Image);
    }
    antialiasing = AntiAliasing;
    return self();
}

// The frame and tile sizes come from the bitmap the cache gives back, not from the arguments; with
// no bitmap they are 0.
std::shared_ptr<KrSprite> KrSprite::makeGraphic(std::int32_t Width, std::int32_t Height, std::uint32_t Color,
                                                bool Unique, const std::optional<std::string>& Key) {
    bakedRotationAngle = 0;
    set_cachedGraphics(KrG::bitmap->create(Width, Height, Color, Unique, Key));
    region = newRegion();
    region->width = Width;
    region->height = Height;
    const kit::BitmapData* bitmap = bitmapOf(cachedGraphics);
    const std::int32_t w = bitmap ? bitmap->width() : 0;
    const std::int32_t h = bitmap ? bitmap->height() : 0;
    frameWidth = w;
    region->tileWidth = w;
    set_width(w);
    frameHeight = h;
    region->tileHeight = h;
    set_height(h);
    finishLoading();
    return self();
}

std::shared_ptr<kit::BitmapData> KrSprite::get_pixels() const {
    return cachedGraphics ? cachedGraphics->bitmap : nullptr;
}

std::shared_ptr<kit::BitmapData> KrSprite::set_pixels(const std::shared_ptr<kit::BitmapData>& Pixels) {
    // No bitmap is no picture to show; the sprite keeps the one it has.
    if (!Pixels) {
        return Pixels;
    }
    // A bitmap that is already cached is shared under its key. A new one is added under a fresh
    // key and marked with `destroyOnNoUse`.
    if (std::optional<std::string> key = KrG::bitmap->getCacheKeyFor(Pixels.get())) {
        set_cachedGraphics(KrG::bitmap->get(*key));
    } else {
        const std::string newKey = KrG::bitmap->getUniqueKey();
        set_cachedGraphics(KrG::bitmap->add(Pixels, false, newKey));
        if (cachedGraphics) {
            cachedGraphics->set_destroyOnNoUse(true);
        }
    }
    // An existing region keeps its start; only its size and tile size become those of the new
    // bitmap.
    if (!region) {
        region = newRegion();
    }
    region->width = Pixels->width();
    region->tileWidth = Pixels->width();
    region->height = Pixels->height();
    region->tileHeight = Pixels->height();
    frameWidth = Pixels->width();
    set_width(frameWidth);
    frameHeight = Pixels->height();
    set_height(frameHeight);
    finishLoading();
    // The tilesheet's painted frame pictures show the old pixels, so they are dropped.
    resetFrameBitmapDatas();
    return Pixels;
}

// Every change of `cachedGraphics` goes through here, so `CachedGraphics::hold` sees each swap
// from the old entry to the new one.
std::shared_ptr<CachedGraphics> KrSprite::set_cachedGraphics(const std::shared_ptr<CachedGraphics>& Value) {
    CachedGraphics::hold(cachedGraphics, Value);
    return Value;
}

// ---- frames and sizes ---------------------------------------------------------------------------

void KrSprite::updateFrameData() {
    if (!cachedGraphics || !cachedGraphics->bitmap) {
        return;
    }
    const std::shared_ptr<TileSheetData>& tilesheet = cachedGraphics->get_tilesheet();
    if (!tilesheet) {
        return;
    }
    // A region with a tile size, or a graphic without atlas data, gives grid frames; only a
    // tile-less region over atlas data gives atlas frames.
    if (!cachedGraphics->data || (region && (region->tileWidth != 0 || region->tileHeight != 0))) {
        framesData = region ? tilesheet->getSpriteSheetFrames(*region) : nullptr;
    } else {
        framesData = tilesheet->getTexturePackerFrames(*cachedGraphics->data);
    }
    frames = framesData ? static_cast<std::int32_t>(framesData->frames.size()) : 0;
    // The first frame is shown before the index is set, not after: the callback that setting it
    // runs may show a frame of its own, which must stay shown along with its index.
    set_frame(frames > 0 ? framesData->frames.front() : nullptr);
    // Setting the index can run a callback that destroys the sprite, whose points are gone by the
    // time the box would be set.
    if (animation) {
        animation->set_frameIndex(0);
        if (destroyed()) {
            return;
        }
    }
    // The box takes the size of the first frame.
    set_width(frameWidth);
    set_height(frameHeight);
}

// A null value with frames present falls back to the first frame. A null value with no frames
// leaves `frame` null, so `draw` skips the sprite.
std::shared_ptr<KrFrame> KrSprite::set_frame(const std::shared_ptr<KrFrame>& Value) {
    frame = Value;
    if (frame) {
        // An atlas frame's source size becomes the frame size; a grid frame keeps the size the
        // loader set.
        if (frame->sourceSize != nullptr) {
            frameWidth = KrNumber::toInt(frame->sourceSize->x);
            frameHeight = KrNumber::toInt(frame->sourceSize->y);
        }
        _flashRect = kit::Rectangle(0, 0, frameWidth, frameHeight);
        dirty = true;
    } else if (framesData && !framesData->frames.empty()) {
        frame = framesData->frames.front();
        dirty = true;
    }
    return frame;
}

void KrSprite::resetSize() {
    _flashRect = kit::Rectangle(0, 0, frameWidth, frameHeight);
}

void KrSprite::resetFrameSize() {
    if (frame && frame->sourceSize != nullptr) {
        frameWidth = KrNumber::toInt(frame->sourceSize->x);
        frameHeight = KrNumber::toInt(frame->sourceSize->y);
    }
    resetSize();
}

void KrSprite::resetSizeFromFrame() {
    set_width(frameWidth);
    set_height(frameHeight);
}

// Centres the origin on the frame: for example, a 32×48 frame gets origin (16, 24). `_flashRect2`
// keeps the whole bitmap as its bounds.
void KrSprite::resetHelpers() {
    _flashRect = kit::Rectangle(0, 0, frameWidth, frameHeight);
    if (const kit::BitmapData* bitmap = bitmapOf(cachedGraphics)) {
        _flashRect2 = kit::Rectangle(0, 0, bitmap->width(), bitmap->height());
    }
    _halfWidth = frameWidth * 0.5;
    _halfHeight = frameHeight * 0.5;
    if (origin != nullptr) {
        origin->set(_halfWidth, _halfHeight);
    }
}

// Sets the scale so the frame draws at the given size. A side of 0 or less takes the other side's
// scale, keeping the aspect: a 32×16 frame asked for 64 and 0 gets scale (2, 2) and draws at
// 64×32. The box is not changed; `updateHitbox` does that.
void KrSprite::setGraphicSize(std::int32_t Width, std::int32_t Height) {
    if (Width <= 0 && Height <= 0) {
        return;
    }
    const double scaleX = static_cast<double>(Width) / frameWidth;
    const double scaleY = static_cast<double>(Height) / frameHeight;
    scale->set(scaleX, scaleY);
    if (Width <= 0) {
        scale->set_x(scaleY);
    } else if (Height <= 0) {
        scale->set_y(scaleX);
    }
}

// A 32-pixel frame at scale 2 gives a 64-pixel box. The offset −16 moves the box out by half the
// growth, so it covers the scaled picture, which is drawn around the centred origin.
void KrSprite::updateHitbox() {
    const double newWidth = scale->x * frameWidth;
    const double newHeight = scale->y * frameHeight;
    set_width(newWidth);
    set_height(newHeight);
    offset->set(-0.5 * (newWidth - frameWidth), -0.5 * (newHeight - frameHeight));
    origin->set(frameWidth * 0.5, frameHeight * 0.5);
}

// A 32-pixel frame with a 20-pixel box gets offset 6, so the box sits in the middle of the
// picture. With `AdjustPosition`, x grows by the offset; since drawing starts at x − offset, the
// picture does not move.
void KrSprite::centerOffsets(bool AdjustPosition) {
    offset->set((frameWidth - width) * 0.5, (frameHeight - height) * 0.5);
    if (AdjustPosition) {
        set_x(x + offset->x);
        set_y(y + offset->y);
    }
}

void KrSprite::centerOrigin() {
    origin->set(frameWidth * 0.5, frameHeight * 0.5);
}

KrPoint* KrSprite::getGraphicMidpoint(KrPoint* Point) {
    if (Point == nullptr) {
        Point = KrPoint::get();
    }
    Point->set(x + frameWidth * 0.5, y + frameHeight * 0.5);
    return Point;
}

// ---- facing, colour, blending -------------------------------------------------------------------

void KrSprite::setFacingFlip(std::int32_t Direction, bool FlipX, bool FlipY) {
    // A later `set_facing` with this direction applies these flips; a direction given twice keeps
    // the last pair.
    _facingFlip[Direction] = {FlipX, FlipY};
}

// A direction with no entry changes only `facing`, and the flips stay as they are.
std::int32_t KrSprite::set_facing(std::int32_t Direction) {
    auto found = _facingFlip.find(Direction);
    if (found != _facingFlip.end()) {
        set_flipX(found->second.first);
        set_flipY(found->second.second);
    }
    facing = Direction;
    return Direction;
}

bool KrSprite::set_flipX(bool Value) {
    // `draw` multiplies the horizontal axis by this, so −1 mirrors the tile; `dirty` is raised
    // only when the flip changes.
    _facingHorizontalMult = Value ? -1 : 1;
    if (Value != flipX) {
        dirty = true;
    }
    flipX = Value;
    return Value;
}

bool KrSprite::set_flipY(bool Value) {
    _facingVerticalMult = Value ? -1 : 1;
    if (Value != flipY) {
        dirty = true;
    }
    flipY = Value;
    return Value;
}

// Raised only on a change, so `draw` recomputes sine and cosine just after a turn.
double KrSprite::set_angle(double Value) {
    if (Value != angle) {
        _angleChanged = true;
    }
    return KrObject::set_angle(Value);
}

// Clamped to [0, 1]; the colour transform and `dirty` are touched only when the value changes.
double KrSprite::set_alpha(double Value) {
    if (Value > 1) {
        Value = 1;
    } else if (Value < 0) {
        Value = 0;
    }
    if (Value != alpha) {
        alpha = Value;
        updateColorTransform();
    }
    return alpha;
}

std::uint32_t KrSprite::set_color(std::uint32_t Value) {
    // Only the RGB bits count. For 0xFF8000 the tile factors are red 1, green 128/255 and blue 0.
    // `isColored` is false only for pure white.
    Value &= 0xFFFFFF;
    if (Value == color) {
        return color;
    }
    color = Value;
    updateColorTransform();
    isColored = color < 0xFFFFFF;
    _red = (color >> 16) / 255.0;
    _green = ((color >> 8) & 0xFF) / 255.0;
    _blue = (color & 0xFF) / 255.0;
    return color;
}

void KrSprite::updateColorTransform() {
    // Plain white and fully opaque needs no transform. The multipliers are set back to 1 and not
    // dropped, so a later `setColorTransform` finds the object again.
    if (alpha == 1 && color == 0xFFFFFF) {
        if (colorTransform) {
            colorTransform->redMultiplier = 1;
            colorTransform->greenMultiplier = 1;
            colorTransform->blueMultiplier = 1;
            colorTransform->alphaMultiplier = 1;
        }
        useColorTransform = false;
    } else {
        const double red = (color >> 16) / 255.0;
        const double green = ((color >> 8) & 0xFF) / 255.0;
        const double blue = (color & 0xFF) / 255.0;
        if (colorTransform) {
            colorTransform->redMultiplier = red;
            colorTransform->greenMultiplier = green;
            colorTransform->blueMultiplier = blue;
            colorTransform->alphaMultiplier = alpha;
        } else {
            colorTransform.emplace(red, green, blue, alpha);
        }
        useColorTransform = true;
    }
    dirty = true;
}

// The multipliers are turned into an RGB colour and an alpha, so that tile drawing (which uses
// `_red`, `_green`, `_blue` and `alpha`) matches; 1.0 per channel gives 0xFFFFFF. After that, the
// full transform with offsets replaces the one those setters built.
void KrSprite::setColorTransform(double redMultiplier, double greenMultiplier, double blueMultiplier,
                                 double alphaMultiplier, double redOffset, double greenOffset,
                                 double blueOffset, double alphaOffset) {
    const auto channel = [](double multiplier) {
        return static_cast<std::uint32_t>(KrNumber::toInt(multiplier * 255));
    };
    const std::uint32_t rgb =
        (channel(redMultiplier) << 16) | (channel(greenMultiplier) << 8) | channel(blueMultiplier);
    set_color(rgb);
    set_alpha(alphaMultiplier);
    if (!colorTransform) {
        colorTransform.emplace();
    }
    *colorTransform = kit::ColorTransform(redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier,
                                          redOffset, greenOffset, blueOffset, alphaOffset);
    // Any offset that is not 0 keeps the transform in use, even for plain white at full alpha.
    useColorTransform = !(alpha == 1 && color == 0xFFFFFF && redOffset == 0 && greenOffset == 0 &&
                          blueOffset == 0 && alphaOffset == 0);
    dirty = true;
}

// Only add, multiply and screen have a tile flag; every other mode draws tiles as flag 0. The mode
// itself is still stored and used by `stamp` on the CPU side.
std::optional<kit::BlendMode> KrSprite::set_blend(std::optional<kit::BlendMode> Value) {
    _blendInt = 0;
    if (Value) {
        switch (*Value) {
        case kit::BlendMode::ADD:
            _blendInt = kit::Tilesheet::TILE_BLEND_ADD;
            break;
        case kit::BlendMode::MULTIPLY:
            _blendInt = kit::Tilesheet::TILE_BLEND_MULTIPLY;
            break;
        case kit::BlendMode::SCREEN:
            _blendInt = kit::Tilesheet::TILE_BLEND_SCREEN;
            break;
        default:
            break;
        }
    }
    blend = Value;
    return Value;
}

// ---- drawing --------------------------------------------------------------------------------------

bool KrSprite::isSimpleRender() const {
    // Turns baked into the frames count as simple, since the sheet already holds the turned
    // picture; any scale other than 1 needs the full matrix.
    const double additionalAngle = frame ? frame->additionalAngle : 0.0;
    return ((angle == 0 && additionalAngle == 0) || bakedRotationAngle > 0) && scale != nullptr &&
           scale->x == 1 && scale->y == 1;
}

void KrSprite::draw() {
    // An invisible sprite is neither painted nor drawn.
    if (alpha == 0) {
        return;
    }
    // With `RunOnCpu` false this only loads the default graphic when the sprite has none; the GPU
    // path needs no frame picture.
    if (dirty) {
        calcFrame(false);
    }
    // A graphic too small for one frame has nothing to draw, and a graphic the cache has since
    // destroyed has no pixels left to draw from.
    if (!frame || frame->center == nullptr || !cachedGraphics || !cachedGraphics->bitmap ||
        origin == nullptr) {
        return;
    }
    const std::shared_ptr<KrCameraList>& cameras = _cameras ? _cameras : KrCamera::defaultCameras;
    if (!cameras) {
        return;
    }

    const double h = _facingHorizontalMult;
    const double v = _facingVerticalMult;
    // A flipped axis mirrors the origin in the frame: a 32-pixel frame with origin x 10 and flip X
    // uses 22.
    const double ox = _facingHorizontalMult != 1 ? frameWidth - origin->x : origin->x;
    const double oy = _facingVerticalMult != 1 ? frameHeight - origin->y : origin->y;
    const bool simple = isSimpleRender();
    const bool rotatedFrame = frame->type == FrameType::ROTATED;

    const KrCameraList* list = cameras.get();
    const KrFrame* drawn = frame.get();
    for (std::size_t i = 0; i < list->size(); ++i) {
        KrCamera* camera = (*list)[i].get();
        if (!camera || !camera->visible || !camera->exists || camera->scroll == nullptr) {
            continue;
        }
        // `isOnScreen` and `getDrawStackItem` may be a game's own, and change the camera list or
        // this sprite's graphic: the rest of this sprite's draw then waits for the next frame
        // rather than read what they let go.
        const auto changed = [&] {
            return cameras.get() != list || i >= list->size() || (*list)[i].get() != camera ||
                   frame.get() != drawn;
        };
        const bool onScreen = isOnScreen((*list)[i]);
        if (changed()) {
            return;
        }
        if (!onScreen) {
            continue;
        }
        DrawStackItem* item = camera->getDrawStackItem(cachedGraphics, isColored, _blendInt, antialiasing);
        if (changed()) {
            return;
        }
        if (item == nullptr) {
            continue;
        }

        // The origin's position on the camera's screen, after scroll (scaled by `scrollFactor`)
        // and offset.
        double px = ((x - scrollFactor->x * camera->scroll->x) - offset->x) + origin->x;
        double py = ((y - scrollFactor->y * camera->scroll->y) - offset->y) + origin->y;
        // The distance from the frame's centre to the origin; the transform below turns it.
        const double x1 = ox - frame->center->x;
        const double y1 = oy - frame->center->y;

        double a = h;
        double b = 0;
        double c = 0;
        double d = v;
        // The simple case only mirrors: the matrix is the two facing multipliers.
        double x2 = h * x1;
        double y2 = v * y1;
        if (!simple) {
            // With baked turns the sine and cosine are left as they were, because the frame
            // already shows the turn.
            if (_angleChanged && bakedRotationAngle <= 0) {
                // An angle without a direction (NaN, an infinity) draws upright, as the kit draws
                // such a rotation, rather than as a tile of NaNs that shows nothing.
                const double radians = std::isfinite(angle) ? -(angle * std::numbers::pi / 180.0) : 0.0;
                _sinAngle = std::sin(radians);
                _cosAngle = std::cos(radians);
                _angleChanged = false;
            }
            const double s = _sinAngle;
            const double k = _cosAngle;
            const double sx = scale->x * h;
            const double sy = scale->y * v;
            if (!rotatedFrame) {
                a = k * sx;
                b = s * sx;
                c = s * sy;
                d = k * sy;
                x2 = x1 * a + y1 * c;
                y2 = y1 * d - x1 * b;
            } else {
                // A `ROTATED` frame has its matrix axes exchanged and one of them negated before
                // the turn is applied.
                a = -s * sy;
                b = k * sy;
                c = k * sx;
                d = -s * sx;
                x2 = x1 * c - y1 * a;
                y2 = x1 * d + y1 * b;
            }
        }

        // Moves from the origin's screen position back by the turned offset, so (px, py) is where
        // the frame's centre lands.
        px -= x2;
        py -= y2;
        if (pixelPerfectRender) {
            // Floored, so the tile lands on whole pixels when `pixelPerfectRender` is set.
            px = KrNumber::floorInt(px);
            py = KrNumber::floorInt(py);
        }

        // The camera fades its whole view itself; the record carries the sprite's own opacity.
        item->addTile(px, py, frame->tileID, a, -b, c, d, isColored, _red, _green, _blue, alpha);
    }
}

// Without a camera, or without the sprite's points after `destroy`, the sprite counts as off
// screen.
bool KrSprite::isOnScreen(const std::shared_ptr<KrCamera>& Camera) {
    const std::shared_ptr<KrCamera>& camera = Camera ? Camera : KrG::camera;
    if (!camera || camera->scroll == nullptr || offset == nullptr || scale == nullptr || origin == nullptr) {
        return false;
    }
    double minX = x - offset->x - scrollFactor->x * camera->scroll->x;
    double minY = y - offset->y - scrollFactor->y * camera->scroll->y;
    double maxX = 0;
    double maxY = 0;
    // A plain sprite is tested with its frame rectangle on screen.
    if ((angle == 0 || bakedRotationAngle > 0) && scale->x == 1 && scale->y == 1) {
        maxX = minX + frameWidth;
        maxY = minY + frameHeight;
    } else {
        // When the origin is not centred, the reach is measured to the farther frame edge. For a
        // 32-pixel frame with centred origin at scale 2, the reach is 32, and the box becomes the
        // origin ± 32 × √2 ≈ ±45.25.
        const double radiusX = origin->x == _halfWidth
                                   ? std::abs(scale->x * _halfWidth)
                                   : std::max(std::abs(scale->x * origin->x),
                                              std::abs(scale->x * frameWidth - scale->x * origin->x));
        const double radiusY = origin->y == _halfHeight
                                   ? std::abs(scale->y * _halfHeight)
                                   : std::max(std::abs(scale->y * origin->y),
                                              std::abs(scale->y * frameHeight - scale->y * origin->y));
        const double radius = std::max(radiusX, radiusY) * SQUARE_ROOT_OF_TWO;
        minX += origin->x;
        maxX = minX + radius;
        minX -= radius;
        minY += origin->y;
        maxY = minY + radius;
        minY -= radius;
    }
    // Touching an edge of the camera counts as on screen; only a box wholly past an edge is off
    // screen.
    return !(maxX < 0 || minX > camera->width || maxY < 0 || minY > camera->height);
}

// ---- pixels ---------------------------------------------------------------------------------------

void KrSprite::calcFrame(bool RunOnCpu) {
    // A sprite with no graphic gets the default graphic here, the first time it is drawn.
    if (!cachedGraphics) {
        loadGraphic(KrGraphic(GraphicDefault::staticClass()));
    }
    // The CPU paint is skipped while the frame is clean, so repeated calls cost nothing.
    if (RunOnCpu && frame && dirty) {
        getKrFrameBitmapData();
    }
}

// The argument is not read; this always asks for a CPU paint.
void KrSprite::drawFrame(bool) {
    calcFrame(true);
}

std::shared_ptr<kit::BitmapData> KrSprite::getKrFrameBitmapData() {
    // A clean frame hands back the last painted picture, which may be null.
    if (!frame || !dirty) {
        return framePixels;
    }
    // An unflipped regular frame paints itself into `framePixels`, reusing that bitmap when it
    // can.
    if (!flipX && !flipY && frame->type == FrameType::REGULAR) {
        framePixels = frame->paintOnBitmap(framePixels);
    } else {
        std::shared_ptr<kit::BitmapData> source;
        if (flipX && flipY) {
            source = frame->getHVReversedBitmap();
        } else if (flipX) {
            source = frame->getHReversedBitmap();
        } else if (flipY) {
            source = frame->getVReversedBitmap();
        } else {
            source = frame->getBitmap();
        }
        // A new picture is made only when the size differs from the frame size, and it is made at
        // the frame's source size.
        if (!framePixels || framePixels->width() != frameWidth || framePixels->height() != frameHeight) {
            KrDestroyUtil::dispose(framePixels);
            const double sourceWidth = frame->sourceSize != nullptr ? frame->sourceSize->x : frameWidth;
            const double sourceHeight = frame->sourceSize != nullptr ? frame->sourceSize->y : frameHeight;
            framePixels =
                std::make_shared<kit::BitmapData>(std::max(0, KrNumber::toInt(sourceWidth)),
                                                  std::max(0, KrNumber::toInt(sourceHeight)), true, 0);
        }
        _flashRect = kit::Rectangle(0, 0, frameWidth, frameHeight);
        if (source) {
            framePixels->copyPixels(*source, _flashRect, _flashPointZero);
        }
    }
    // The colour transform is applied after the copy, on the frame rectangle.
    if (useColorTransform && colorTransform && framePixels) {
        framePixels->colorTransform(kit::Rectangle(0, 0, frameWidth, frameHeight), *colorTransform);
    }
    // Cleared only after the paint, so a failed paint leaves nothing marked clean wrongly.
    dirty = false;
    return framePixels;
}

bool KrSprite::pixelsOverlapPoint(KrPoint* Point, std::int32_t Mask,
                                  const std::shared_ptr<KrCamera>& Camera) {
    if (Point == nullptr) {
        return false;
    }
    const std::shared_ptr<KrCamera>& camera = Camera ? Camera : KrG::camera;
    const double scrollX = camera && camera->scroll != nullptr ? camera->scroll->x : 0.0;
    const double scrollY = camera && camera->scroll != nullptr ? camera->scroll->y : 0.0;
    // `_point` is the scratch point, so the test takes no point from the pool.
    getScreenXY(_point, camera);
    const double left = _point->x - offset->x;
    const double top = _point->y - offset->y;
    // Turns the world point into a pixel of the frame, using the same camera scroll as the screen
    // position.
    const double localX = Point->x - scrollX - left;
    const double localY = Point->y - scrollY - top;
    // The caller's point goes back here if it is weak, so it must not be read after the call, even
    // when the test fails.
    Point->putWeak();
    // The frame's last column is frameWidth - 1: a point at frameWidth lies outside it.
    if (localX < 0 || localX >= frameWidth || localY < 0 || localY >= frameHeight) {
        return false;
    }
    const std::shared_ptr<kit::BitmapData> pixels = getKrFrameBitmapData();
    if (!pixels) {
        return false;
    }
    const std::uint32_t pixel = pixels->getPixel32(KrNumber::toInt(localX), KrNumber::toInt(localY));
    // While the colour transform is in use it has already scaled the picture's alpha by `alpha`
    // (its alpha multiplier follows `alpha`); scaling again would count the opacity twice.
    const double opacity = useColorTransform && colorTransform ? 1.0 : alpha;
    // Compares the pixel's alpha, from 0 to 255, with `Mask`. With alpha 0.5 and no transform, a
    // fully opaque pixel counts as 127.5, so a mask of 255 fails and 128 passes.
    return (pixel >> 24) * opacity >= Mask;
}

void KrSprite::stamp(const std::shared_ptr<KrSprite>& Brush, std::int32_t X, std::int32_t Y) {
    if (!Brush || !cachedGraphics || !cachedGraphics->bitmap) {
        return;
    }
    // The brush's frame picture is painted on the CPU first; its flips and colour transform are
    // part of what is stamped.
    Brush->calcFrame(true);
    const std::shared_ptr<kit::BitmapData> source = Brush->framePixels;
    // A brush without a frame has no picture to stamp.
    if (!source || !Brush->frame) {
        return;
    }
    kit::BitmapData& target = *cachedGraphics->bitmap;
    const double regionX = region ? region->startX : 0;
    const double regionY = region ? region->startY : 0;
    // A brush that is neither turned nor scaled nor blended is copied pixel for pixel. Any other
    // brush is drawn through a matrix that turns and scales it about its origin.
    const bool plain = (Brush->angle == 0 || Brush->bakedRotationAngle > 0) && Brush->scale->x == 1 &&
                       Brush->scale->y == 1 && !Brush->blend;
    if (plain) {
        // The region's start shifts the stamp, so X and Y are counted from this sprite's frame
        // area in a shared bitmap.
        _flashPoint = kit::Point(X + regionX, Y + regionY);
        _flashRect2 = kit::Rectangle(0, 0, source->width(), source->height());
        target.copyPixels(*source, _flashRect2, _flashPoint, true);
        // `_flashRect2` goes back to the target bitmap's bounds, the value `resetHelpers` gives
        // it.
        _flashRect2 = kit::Rectangle(0, 0, target.width(), target.height());
    } else {
        _matrix.identity();
        _matrix.translate(-Brush->origin->x, -Brush->origin->y);
        _matrix.scale(Brush->scale->x, Brush->scale->y);
        // An angle of 0, or one that is not finite, stamps the brush unturned.
        if (Brush->angle != 0 && std::isfinite(Brush->angle)) {
            _matrix.rotate(Brush->angle * std::numbers::pi / 180.0);
        }
        _matrix.translate(X + regionX + Brush->origin->x, Y + regionY + Brush->origin->y);
        target.draw(*source, &_matrix, nullptr, Brush->blend.value_or(kit::BlendMode::NORMAL), nullptr,
                    Brush->antialiasing);
    }
    // This sprite's own frame picture now shows old pixels.
    dirty = true;
    // The target's pixels changed, so the tilesheet's painted frames are dropped as well.
    resetFrameBitmapDatas();
}

std::vector<KrPoint*> KrSprite::replaceColor(std::uint32_t Color, std::uint32_t NewColor,
                                             bool FetchPositions) {
    // The points come from the pool, and the caller owns them; with `FetchPositions` false the
    // list stays empty.
    std::vector<KrPoint*> positions;
    if (!cachedGraphics || !cachedGraphics->bitmap) {
        return positions;
    }
    kit::BitmapData& bitmap = *cachedGraphics->bitmap;
    // Only the region's area inside the bitmap is scanned. A negative start begins at 0, and the
    // end is the region's start plus its size, cut at the bitmap's edge.
    const std::int32_t startX = region ? std::max(0, region->startX) : 0;
    const std::int32_t startY = region ? std::max(0, region->startY) : 0;
    // The region's size is an extent from its start; nothing past the bitmap is scanned.
    const std::int64_t endX = std::min<std::int64_t>(
        bitmap.width(), region ? std::int64_t(region->startX) + region->width : bitmap.width());
    const std::int64_t endY = std::min<std::int64_t>(
        bitmap.height(), region ? std::int64_t(region->startY) + region->height : bitmap.height());
    // Locked over the whole scan, so the many pixel writes are made as one change.
    bitmap.lock();
    for (std::int64_t row = startY; row < endY; ++row) {
        for (std::int64_t column = startX; column < endX; ++column) {
            const int cx = static_cast<int>(column);
            const int cy = static_cast<int>(row);
            // Matches all 32 bits, alpha included: an opaque colour does not match the same colour
            // half transparent.
            if (bitmap.getPixel32(cx, cy) == Color) {
                bitmap.setPixel32(cx, cy, NewColor);
                dirty = true;
                if (FetchPositions) {
                    positions.push_back(KrPoint::get(cx, cy));
                }
            }
        }
    }
    bitmap.unlock();
    resetFrameBitmapDatas();
    return positions;
}

// Drops the painted frame pictures of the whole tilesheet, so every sprite sharing this graphic
// repaints from the current pixels.
void KrSprite::resetFrameBitmapDatas() {
    if (!cachedGraphics || !cachedGraphics->bitmap) {
        return;
    }
    if (const std::shared_ptr<TileSheetData>& tilesheet = cachedGraphics->get_tilesheet()) {
        tilesheet->destroyFrameBitmapDatas();
    }
}

} // namespace kestrel
