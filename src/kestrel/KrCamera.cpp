#include "kestrel/KrCamera.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/Class.hpp"
#include "kit/Graphics.hpp"
#include "kit/Sprite.hpp"
#include "kit/Tilesheet.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kestrel {

KIT_DEFINE_CLASS(KrCamera, "kestrel.KrCamera")

double KrCamera::defaultZoom = 0;
std::shared_ptr<KrCameraList> KrCamera::defaultCameras;
std::shared_ptr<DrawStackItem> KrCamera::_storageHead;

namespace {

// A flash or fade of no length still has to end: it lasts the shortest time there is, so its
// first update finishes it. NaN counts as no length.
double effectDuration(double Duration) {
    return Duration > 0 ? Duration : std::numeric_limits<double>::denorm_min();
}

// The alpha byte as a fill opacity: a colour without one is opaque.
double effectOpacity(std::uint32_t Color, double Strength) {
    std::uint32_t a = Color >> 24;
    if (a == 0) {
        a = 255;
    }
    return a * Strength / 255.0;
}

// What `getScale` answers for a destroyed camera, which has no display left to read.
KrPoint& destroyedScale() {
    static KrPoint point;
    return point;
}

void takeRect(KrRect*& field) {
    if (field == nullptr) {
        field = KrRect::get(0, 0, 0, 0);
    }
}

} // namespace

void KrCamera::staticInit() {
    defaultZoom = 0;
    defaultCameras = nullptr;
    _storageHead = nullptr;
}

void KrCamera::registerReflection(kit::Class& type) {
    type.field("x", &KrCamera::x);
    type.field("y", &KrCamera::y);
    type.field("followLerp", &KrCamera::followLerp);
    type.field("bgColor", &KrCamera::bgColor);
    type.property("width", &KrCamera::width, &KrCamera::set_width);
    type.property("height", &KrCamera::height, &KrCamera::set_height);
    type.property("zoom", &KrCamera::zoom, &KrCamera::set_zoom);
    type.property("alpha", &KrCamera::alpha, &KrCamera::set_alpha);
    type.property("angle", &KrCamera::angle, &KrCamera::set_angle);
    type.property("color", &KrCamera::color, &KrCamera::set_color);
    type.property("antialiasing", &KrCamera::antialiasing, &KrCamera::set_antialiasing);
}

void KrCamera::construct(std::int32_t X, std::int32_t Y, std::int32_t Width, std::int32_t Height,
                         double Zoom) {
    _scrollTarget = KrPoint::get(0, 0);
    x = X;
    y = Y;
    set_width(Width > 0 ? Width : KrG::width);
    set_height(Height > 0 ? Height : KrG::height);
    scroll = KrPoint::get(0, 0);
    followLead = KrPoint::get(0, 0);
    _point = KrPoint::get(0, 0);
    _flashOffset = KrPoint::get(0, 0);

    canvas = std::make_shared<kit::Sprite>();
    canvas->x = -width * 0.5;
    canvas->y = -height * 0.5;
    flashSprite = std::make_shared<kit::Sprite>();
    set_zoom(Zoom);
    _flashOffset->set(width * 0.5 * zoom, height * 0.5 * zoom);
    placeDisplay();
    flashSprite->addChild(canvas);

    _flashRect = kit::Rectangle(0, 0, width, height);
    _flashPoint = kit::Point();
    _fxShakeOffset = KrPoint::get(0, 0);
    canvas->scrollRect = kit::Rectangle(0, 0, width, height);

    _headOfDrawStack = std::make_shared<DrawStackItem>();
    _currentStackItem = _headOfDrawStack.get();

    bgColor = KrG::cameras ? KrG::cameras->get_bgColor() : 0xFF000000;
}

void KrCamera::placeDisplay() {
    flashSprite->x = x + _flashOffset->x;
    flashSprite->y = y + _flashOffset->y;
}

DrawStackItem* KrCamera::getDrawStackItem(const std::shared_ptr<CachedGraphics>& ObjGraphics, bool Colored,
                                          std::int32_t Blending, bool Antialiasing) {
    DrawStackItem* item = _currentStackItem;
    if (item == nullptr) {
        // A destroyed camera has no batches to hand out.
        return nullptr;
    }
    if (!item->initialized) {
        // Nothing handed out since the last clear: the current record is the head.
        item->graphics = ObjGraphics;
        item->colored = Colored;
        item->blending = Blending;
        item->antialiasing = Antialiasing;
    } else if (item->graphics != ObjGraphics || item->colored != Colored || item->blending != Blending ||
               item->antialiasing != Antialiasing) {
        std::shared_ptr<DrawStackItem> fresh;
        if (_storageHead) {
            fresh = _storageHead;
            _storageHead = fresh->next;
            fresh->next = nullptr;
        } else {
            fresh = std::make_shared<DrawStackItem>();
        }
        fresh->graphics = ObjGraphics;
        fresh->colored = Colored;
        fresh->blending = Blending;
        fresh->antialiasing = Antialiasing;
        item->next = fresh;
        item = fresh.get();
        _currentStackItem = item;
    }
    [[maybe_unused]] const bool chained = item->initialized;
    item->initialized = true;
#ifdef KR_CHECKING
    if (chained && item->position == 0) {
        checkDrawStack();
    }
#endif
    return item;
}

void KrCamera::clearDrawStack() {
    if (!_headOfDrawStack) {
        return;
    }
#ifdef KR_CHECKING
    checkDrawStack();
#endif
    std::shared_ptr<DrawStackItem> record = _headOfDrawStack->next;
    while (record) {
        std::shared_ptr<DrawStackItem> following = record->next;
        record->reset();
        record->next = _storageHead;
        _storageHead = record;
        record = following;
    }
    _headOfDrawStack->reset();
    _headOfDrawStack->next = nullptr;
    _currentStackItem = _headOfDrawStack.get();
#ifdef KR_CHECKING
    checkDrawStack();
#endif
}

void KrCamera::checkDrawStack() const {
    const char* broken = nullptr;
    // Longer chains than this are taken for a loop.
    constexpr std::size_t LONGEST = 1 << 20;
    std::size_t count = 0;
    const DrawStackItem* last = nullptr;
    for (const DrawStackItem* item = _headOfDrawStack.get(); item != nullptr && broken == nullptr;
         item = item->next.get()) {
        if (++count > LONGEST) {
            broken = "the batches loop";
        } else if (item != _headOfDrawStack.get() && !item->initialized) {
            broken = "a batch past the head was never handed out";
        } else if (item->position < 0 || static_cast<std::size_t>(item->position) > item->drawData.size()) {
            broken = "a batch's position lies outside its floats";
        }
        last = item;
    }
    if (broken == nullptr && last != _currentStackItem) {
        broken = "the current batch is not the last of the chain";
    }
    count = 0;
    for (const DrawStackItem* record = _storageHead.get(); record != nullptr && broken == nullptr;
         record = record->next.get()) {
        if (++count > LONGEST) {
            broken = "the free records loop";
        } else if (record->initialized || record->position != 0 || record->graphics) {
            broken = "a free record still holds a frame's data";
        }
    }
    if (broken != nullptr) {
        std::fprintf(stderr, "KrCamera draw stack broken: %s (camera %d)\n", broken, ID);
        std::abort();
    }
}

void KrCamera::render() {
    if (!canvas) {
        return;
    }
    kit::Graphics& graphics = *canvas->graphics();
    for (DrawStackItem* item = _headOfDrawStack.get(); item != nullptr; item = item->next.get()) {
        if (item->position <= 0 || !item->graphics) {
            continue;
        }
        int flags = kit::Tilesheet::TILE_TRANS_2x2 | kit::Tilesheet::TILE_ALPHA;
        if (item->colored) {
            flags |= kit::Tilesheet::TILE_RGB;
        }
        flags |= item->blending;
        // Never read past what was written: a record can hold fewer floats than its position
        // claims only through a writer's fault, and stale floats would be drawn as tiles.
        const int count = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(item->position), item->drawData.size()));
        item->graphics->get_tilesheet()->tileSheet->drawTiles(
            graphics, item->drawData, antialiasing || item->antialiasing, flags, count);
        TileSheetExt::_DRAWCALLS += 1;
    }
}

void KrCamera::updateFollow() {
    std::shared_ptr<KrObject> followed = target.lock();
    if (!followed || isDestroyed()) {
        return;
    }
    const double W = width;
    const double H = height;
    if (deadzone == nullptr) {
        // A game's own object may answer its midpoint with code that removes or destroys this
        // camera, which puts the camera's pooled points back and may let go of its last reference.
        // The camera is held, and the answer goes to a point of this call's own that no pool owns.
        const std::shared_ptr<kit::Object> held = weak_from_this().lock();
        KrPoint midpoint;
        followed->getMidpoint(&midpoint);
        if (!isDestroyed()) {
            scroll->set(midpoint.x - W * 0.5, midpoint.y - H * 0.5);
        }
        return;
    }

    const double tx = followed->x;
    const double ty = followed->y;
    if (style == STYLE_SCREEN_BY_SCREEN) {
        if (tx > scroll->x + W) {
            _scrollTarget->x += W;
        } else if (tx < scroll->x) {
            _scrollTarget->x -= W;
        }
        if (ty > scroll->y + H) {
            _scrollTarget->y += H;
        } else if (ty < scroll->y) {
            _scrollTarget->y -= H;
        }
    } else {
        double edge = tx - deadzone->x;
        if (_scrollTarget->x > edge) {
            _scrollTarget->x = edge;
        }
        edge = tx + followed->width - deadzone->x - deadzone->width;
        if (edge > _scrollTarget->x) {
            _scrollTarget->x = edge;
        }
        edge = ty - deadzone->y;
        if (_scrollTarget->y > edge) {
            _scrollTarget->y = edge;
        }
        edge = ty + followed->height - deadzone->y - deadzone->height;
        if (edge > _scrollTarget->y) {
            _scrollTarget->y = edge;
        }
    }

    if (dynamic_cast<const KrSprite*>(followed.get()) != nullptr) {
        if (_lastTargetPosition == nullptr) {
            _lastTargetPosition = KrPoint::get(tx, ty);
        }
        _scrollTarget->x += (tx - _lastTargetPosition->x) * followLead->x;
        _scrollTarget->y += (ty - _lastTargetPosition->y) * followLead->y;
        _lastTargetPosition->set(tx, ty);
    }

    if (followLerp > 0) {
        // The share of the remaining distance closed this step, e / (e + e * followLerp). A step
        // that advanced no time moves nothing (the quotient would be 0 / 0).
        const double e = KrG::elapsed;
        if (e > 0) {
            const double share = e / (e + e * followLerp);
            scroll->set(scroll->x + (_scrollTarget->x - scroll->x) * share,
                        scroll->y + (_scrollTarget->y - scroll->y) * share);
        }
    } else {
        // No smoothing. A negative lerp would give a share above 1 (or infinite at -1) and throw
        // the view past its target, so it counts as none.
        scroll->set(_scrollTarget->x, _scrollTarget->y);
    }
}

std::shared_ptr<kit::Object> KrCamera::runCompletion(const std::function<void()>& Stored) {
    // The callback may remove or replace this camera, which destroys it and may let go of the last
    // reference to it, or start the same effect again, which overwrites `Stored`: it runs as a
    // copy, with the camera held, so that neither is freed under its feet.
    std::shared_ptr<kit::Object> held = weak_from_this().lock();
    const std::function<void()> callback = Stored;
    callback();
    return held;
}

void KrCamera::updateFlash() {
    if (_fxFlashAlpha > 0) {
        _fxFlashAlpha -= KrG::elapsed / _fxFlashDuration;
        if (_fxFlashAlpha <= 0 && _fxFlashComplete) {
            runCompletion(_fxFlashComplete);
        }
    }
}

void KrCamera::updateFade() {
    if (!(_fxFadeAlpha > 0 && _fxFadeAlpha < 1)) {
        return;
    }
    if (_fxFadeIn) {
        _fxFadeAlpha -= KrG::elapsed / _fxFadeDuration;
        if (_fxFadeAlpha <= 0) {
            _fxFadeAlpha = 0;
            if (_fxFadeComplete) {
                runCompletion(_fxFadeComplete);
            }
        }
    } else {
        _fxFadeAlpha += KrG::elapsed / _fxFadeDuration;
        if (_fxFadeAlpha >= 1) {
            _fxFadeAlpha = 1;
            if (_fxFadeComplete) {
                runCompletion(_fxFadeComplete);
            }
        }
    }
}

void KrCamera::updateShake() {
    // A shake that was running when the camera was destroyed has no offset left to move.
    if (!(_fxShakeDuration > 0) || _fxShakeOffset == nullptr) {
        return;
    }
    _fxShakeDuration -= KrG::elapsed;
    // Held past the completion: the display is placed after it.
    std::shared_ptr<kit::Object> held;
    if (_fxShakeDuration <= 0) {
        _fxShakeOffset->set(0, 0);
        if (_fxShakeComplete) {
            held = runCompletion(_fxShakeComplete);
        }
    } else {
        const double I = _fxShakeIntensity;
        if (_fxShakeDirection == SHAKE_BOTH_AXES || _fxShakeDirection == SHAKE_HORIZONTAL_ONLY) {
            _fxShakeOffset->x = (KrRandom::float_() * I * width * 2 - I * width) * zoom;
        }
        if (_fxShakeDirection == SHAKE_BOTH_AXES || _fxShakeDirection == SHAKE_VERTICAL_ONLY) {
            _fxShakeOffset->y = (KrRandom::float_() * I * height * 2 - I * height) * zoom;
        }
    }
    // The callback may have destroyed the camera.
    if (!target.expired() && flashSprite) {
        placeDisplay();
    }
}

void KrCamera::follow(const std::shared_ptr<KrObject>& Target, std::int32_t Style, KrPoint* Offset,
                      double Lerp) {
    const double ox = Offset != nullptr ? Offset->x : 0;
    const double oy = Offset != nullptr ? Offset->y : 0;
    if (Offset != nullptr) {
        Offset->putWeak();
    }
    // A destroyed camera has no view to aim, and what it took from the pools would stay out.
    if (isDestroyed()) {
        return;
    }
    style = Style;
    target = Target;
    followLerp = Lerp;
    _lastTargetPosition = KrDestroyUtil::put(_lastTargetPosition);

    const double W = width;
    const double H = height;
    const double tw = Target ? Target->width : 0;
    const double th = Target ? Target->height : 0;
    // The previous dead zone goes back to its pool rather than being stranded there.
    deadzone = KrDestroyUtil::put(deadzone);
    switch (Style) {
    case STYLE_LOCKON: {
        const double w = tw + ox;
        const double h = th + oy;
        deadzone = KrRect::get((W - w) * 0.5, (H - h) * 0.5 - h * 0.25, w, h);
        break;
    }
    case STYLE_PLATFORMER: {
        const double w = W * 0.125 + ox;
        const double h = H / 3 + oy;
        deadzone = KrRect::get((W - w) * 0.5, (H - h) * 0.5 - h * 0.25, w, h);
        break;
    }
    case STYLE_TOPDOWN: {
        const double s = std::max(W, H) * 0.25;
        deadzone = KrRect::get((W - s) * 0.5, (H - s) * 0.5, s, s);
        break;
    }
    case STYLE_TOPDOWN_TIGHT: {
        const double s = std::max(W, H) * 0.125;
        deadzone = KrRect::get((W - s) * 0.5, (H - s) * 0.5, s, s);
        break;
    }
    case STYLE_SCREEN_BY_SCREEN:
        deadzone = KrRect::get(0, 0, W, H);
        break;
    default:
        break;
    }
}

void KrCamera::focusOn(KrPoint* Point) {
    const double px = Point->x;
    const double py = Point->y;
    Point->putWeak();
    if (!isDestroyed()) {
        scroll->set(px - width * 0.5, py - height * 0.5);
    }
}

void KrCamera::flash(std::uint32_t Color, double Duration, std::function<void()> OnComplete, bool Force) {
    // The camera manager passes effects to every listed camera, a destroyed one included; one
    // would never run, and would keep its callback's captures alive.
    if (isDestroyed() || (!Force && _fxFlashAlpha > 0)) {
        return;
    }
    _fxFlashColor = Color;
    _fxFlashDuration = effectDuration(Duration);
    _fxFlashComplete = std::move(OnComplete);
    _fxFlashAlpha = 1;
}

void KrCamera::fade(std::uint32_t Color, double Duration, bool FadeIn, std::function<void()> OnComplete,
                    bool Force) {
    if (isDestroyed() || (!Force && _fxFadeAlpha > 0)) {
        return;
    }
    _fxFadeColor = Color;
    _fxFadeIn = FadeIn;
    _fxFadeDuration = effectDuration(Duration);
    _fxFadeComplete = std::move(OnComplete);
    // Strictly between 0 and 1, so that the update runs.
    _fxFadeAlpha = FadeIn ? 0.999999 : std::numeric_limits<double>::denorm_min();
}

void KrCamera::shake(double Intensity, double Duration, std::function<void()> OnComplete, bool Force,
                     std::int32_t Direction) {
    // The camera manager passes effects to every listed camera, a destroyed one included.
    if (_fxShakeOffset == nullptr) {
        return;
    }
    if (!Force && (_fxShakeOffset->x != 0 || _fxShakeOffset->y != 0)) {
        return;
    }
    _fxShakeIntensity = Intensity;
    _fxShakeDuration = Duration;
    _fxShakeComplete = std::move(OnComplete);
    _fxShakeDirection = Direction;
    _fxShakeOffset->set(0, 0);
}

void KrCamera::stopFX() {
    _fxFlashAlpha = 0;
    _fxFadeAlpha = 0;
    _fxShakeDuration = 0;
    if (flashSprite) {
        _fxShakeOffset->set(0, 0);
        placeDisplay();
    }
}

KrCamera* KrCamera::copyFrom(const KrCamera& Camera) {
    if (isDestroyed()) {
        return this;
    }
    if (Camera.bounds == nullptr) {
        bounds = KrDestroyUtil::put(bounds);
    } else {
        takeRect(bounds);
        bounds->set(Camera.bounds->x, Camera.bounds->y, Camera.bounds->width, Camera.bounds->height);
    }
    target = Camera.target;
    if (!target.expired()) {
        if (Camera.deadzone == nullptr) {
            deadzone = KrDestroyUtil::put(deadzone);
        } else {
            takeRect(deadzone);
            deadzone->set(Camera.deadzone->x, Camera.deadzone->y, Camera.deadzone->width,
                          Camera.deadzone->height);
        }
    }
    return this;
}

void KrCamera::fill(std::uint32_t Color, bool, double FxAlpha, kit::Graphics* Graphics) {
    if (FxAlpha == 0) {
        return;
    }
    kit::Graphics* surface = Graphics != nullptr ? Graphics : (canvas ? canvas->graphics().get() : nullptr);
    if (surface == nullptr) {
        return;
    }
    surface->beginFill(Color & 0xFFFFFF, FxAlpha);
    surface->drawRect(0, 0, width, height);
    surface->endFill();
}

void KrCamera::drawFX() {
    if (!canvas) {
        return;
    }
    kit::Graphics* graphics = canvas->graphics().get();
    if (_fxFlashAlpha > 0) {
        fill(_fxFlashColor & 0xFFFFFF, true, effectOpacity(_fxFlashColor, _fxFlashAlpha), graphics);
    }
    if (_fxFadeAlpha > 0) {
        fill(_fxFadeColor & 0xFFFFFF, true, effectOpacity(_fxFadeColor, _fxFadeAlpha), graphics);
    }
    if (_fxShakeOffset->x != 0 || _fxShakeOffset->y != 0) {
        flashSprite->x += _fxShakeOffset->x;
        flashSprite->y += _fxShakeOffset->y;
    }
}

void KrCamera::setSize(std::int32_t Width, std::int32_t Height) {
    set_width(Width);
    set_height(Height);
}

void KrCamera::setPosition(double X, double Y) {
    x = X;
    y = Y;
}

void KrCamera::setBounds(double X, double Y, double Width, double Height, bool UpdateWorld) {
    if (!isDestroyed()) {
        takeRect(bounds);
        bounds->set(X, Y, Width, Height);
    }
    if (UpdateWorld && KrG::worldBounds != nullptr) {
        KrG::worldBounds->set(X, Y, Width, Height);
    }
    update();
}

void KrCamera::setScale(double X, double Y) {
    if (!flashSprite) {
        return;
    }
    flashSprite->scaleX = X;
    flashSprite->scaleY = Y;
    _flashOffset->set(width * 0.5 * X, height * 0.5 * Y);
}

KrPoint* KrCamera::getScale() {
    if (!flashSprite) {
        return destroyedScale().set(zoom, zoom);
    }
    return _point->set(flashSprite->scaleX, flashSprite->scaleY);
}

std::int32_t KrCamera::set_width(std::int32_t Value) {
    if (Value > 0) {
        width = Value;
        if (canvas) {
            if (canvas->scrollRect) {
                canvas->scrollRect->width = Value;
            }
            _flashOffset->x = Value * 0.5 * zoom;
            canvas->x = -Value * 0.5;
        }
    }
    return Value;
}

std::int32_t KrCamera::set_height(std::int32_t Value) {
    if (Value > 0) {
        height = Value;
        if (canvas) {
            if (canvas->scrollRect) {
                canvas->scrollRect->height = Value;
            }
            _flashOffset->y = Value * 0.5 * zoom;
            canvas->y = -Value * 0.5;
        }
    }
    return Value;
}

double KrCamera::set_zoom(double Value) {
    zoom = Value == 0 ? defaultZoom : Value;
    setScale(zoom, zoom);
    return zoom;
}

double KrCamera::set_alpha(double Value) {
    alpha = std::clamp(Value, 0.0, 1.0);
    if (std::isnan(Value)) {
        alpha = 0;
    }
    // The stored, clamped opacity: an opacity above 1 would brighten translucent pixels.
    if (canvas) {
        canvas->alpha = alpha;
    }
    return Value;
}

double KrCamera::set_angle(double Value) {
    angle = Value;
    if (flashSprite) {
        flashSprite->rotation = Value;
    }
    return Value;
}

std::uint32_t KrCamera::set_color(std::uint32_t Value) {
    color = Value & 0xFFFFFF;
    if (canvas) {
        kit::ColorTransform tint = canvas->transform.colorTransform;
        tint.redMultiplier = ((Value >> 16) & 0xFF) / 255.0;
        tint.greenMultiplier = ((Value >> 8) & 0xFF) / 255.0;
        tint.blueMultiplier = (Value & 0xFF) / 255.0;
        canvas->transform.colorTransform = tint;
    }
    return Value;
}

bool KrCamera::set_antialiasing(bool Value) {
    antialiasing = Value;
    return Value;
}

void KrCamera::update() {
    if (!flashSprite) {
        return;
    }
    // Game code runs in what follows only through the target or an effect's completion; either
    // may remove or replace this camera and let go of the last reference to it.
    std::shared_ptr<kit::Object> held;
    if (!target.expired() || _fxFlashComplete || _fxFadeComplete || _fxShakeComplete) {
        held = weak_from_this().lock();
    }
    if (!target.expired()) {
        updateFollow();
        if (!flashSprite) {
            return;
        }
    }
    if (bounds != nullptr) {
        scroll->set(std::min(std::max(scroll->x, bounds->x), bounds->x + bounds->width - width),
                    std::min(std::max(scroll->y, bounds->y), bounds->y + bounds->height - height));
    }
    // Each effect's callback may destroy the camera; what follows must not run on a dead one.
    updateFlash();
    if (flashSprite) {
        updateFade();
    }
    if (flashSprite) {
        updateShake();
    }
}

void KrCamera::destroy() {
    if (canvas) {
        if (flashSprite && canvas->parent() == flashSprite.get()) {
            flashSprite->removeChild(canvas);
        }
        const int children = canvas->numChildren();
        for (int i = 0; i < children; ++i) {
            canvas->removeChildAt(0);
        }
        canvas = nullptr;
    }
    if (_headOfDrawStack) {
        clearDrawStack();
        _headOfDrawStack->dispose();
        _headOfDrawStack = nullptr;
        _currentStackItem = nullptr;
    }
    scroll = KrDestroyUtil::put(scroll);
    deadzone = KrDestroyUtil::put(deadzone);
    bounds = KrDestroyUtil::put(bounds);
    // The pool owns these whether or not they come back; back they go, so that a camera per
    // state switch does not grow the pool for ever.
    followLead = KrDestroyUtil::put(followLead);
    _flashOffset = KrDestroyUtil::put(_flashOffset);
    _scrollTarget = KrDestroyUtil::put(_scrollTarget);
    _lastTargetPosition = KrDestroyUtil::put(_lastTargetPosition);
    _point = KrDestroyUtil::put(_point);
    _fxShakeOffset = KrDestroyUtil::put(_fxShakeOffset);
    target.reset();
    flashSprite = nullptr;
    _flashRect.reset();
    _flashPoint.reset();
    _fxFlashComplete = nullptr;
    _fxFadeComplete = nullptr;
    _fxShakeComplete = nullptr;
    KrBasic::destroy();
}

} // namespace kestrel
