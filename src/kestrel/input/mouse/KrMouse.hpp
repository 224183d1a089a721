#pragma once

#include "kestrel/interfaces/IKrInput.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrSignalListener.hpp"
#include "kit/EventDispatcher.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Bitmap;
class BitmapData;
class Sprite;
class Stage;
} // namespace kit

namespace kestrel {

class KrCamera;
class KrMouseButton;
class MouseRecord;

/// The mouse device, `KrG::mouse`. As a point it is the pointer's position in the world seen
/// through the default camera; `screenX` and `screenY` are its position on that camera's screen.
/// It keeps three buttons (left, middle, right), the wheel of the current step and a cursor: the
/// engine's own picture in the cursor container, which follows the pointer, or the operating
/// system's. Never pooled: the input front end owns it.
class KrMouse : public KrPoint, public IKrInput {
    KIT_CLASS(KrMouse, KrPoint)

public:
    KrMouse() = default;
    ~KrMouse() override;
    /// `CursorContainer`: the display container the cursor is placed in. Hides the system cursor
    /// and starts listening to the stage's mouse events.
    void construct(const std::shared_ptr<kit::Sprite>& CursorContainer);

    /// The wheel steps of the latest wheel event, for one update step; 0 otherwise.
    std::int32_t wheel = 0;
    std::int32_t screenX = 0;
    std::int32_t screenY = 0;
    std::shared_ptr<kit::Sprite> cursorContainer;
    /// Whether a cursor shows. Read here; write through `set_visible`.
    bool visible = true;
    /// Show the operating system's cursor instead of the picture. Read here; write through
    /// `set_useSystemCursor`.
    bool useSystemCursor = false;

    /// The left button's states; the right and middle buttons have their own.
    bool pressed() const { return get_pressed(); }
    bool justPressed() const { return get_justPressed(); }
    bool justReleased() const { return get_justReleased(); }
    bool pressedRight() const { return get_pressedRight(); }
    bool justPressedRight() const { return get_justPressedRight(); }
    bool justReleasedRight() const { return get_justReleasedRight(); }
    bool pressedMiddle() const { return get_pressedMiddle(); }
    bool justPressedMiddle() const { return get_justPressedMiddle(); }
    bool justReleasedMiddle() const { return get_justReleasedMiddle(); }

    bool _wheelUsed = false;
    bool _visibleWhenFocusLost = true;
    /// Scratch point; from the pool, owned.
    KrPoint* _point = nullptr;
    /// The pointer in the game's own pixels, whole numbers; from the pool, owned.
    KrPoint* _globalScreenPosition = nullptr;

    /// Replaces the cursor picture: `Graphic`, or the default cursor when null. Its top-left
    /// corner sits `XOffset`, `YOffset` from the pointer.
    virtual void load(const std::shared_ptr<kit::BitmapData>& Graphic = nullptr, double Scale = 1.0,
                      std::int32_t XOffset = 0, std::int32_t YOffset = 0);
    /// As `load`, with the picture of the image asset of that id.
    virtual void load(const std::string& Graphic, double Scale = 1.0, std::int32_t XOffset = 0,
                      std::int32_t YOffset = 0);
    /// Drops a loaded cursor picture; the default one takes its place while the cursor shows.
    virtual void unload();
    /// The pointer in the world through `Camera` (`KrG::camera` when null), written into `point`
    /// (a new pool point owned by the caller when null). Without a camera to read through (no
    /// main camera, a destroyed one) it is the pointer's position in the game's own pixels.
    virtual KrPoint* getWorldPosition(KrCamera* Camera = nullptr, KrPoint* point = nullptr);
    /// The pointer on `Camera`'s screen, zoom removed, not rounded.
    virtual KrPoint* getScreenPosition(KrCamera* Camera = nullptr, KrPoint* point = nullptr);
    /// Moves the pointer as the game sees it until the next `updateCursor`.
    virtual void setGlobalScreenPositionUnsafe(double X, double Y);
    void reset() override;
    void update() override;
    void onFocus() override;
    void onFocusLost() override;
    /// Applies the visibility once the game has started.
    virtual void onGameStart();
    /// `screenX`, `screenY` and the world position from the pointer, through `KrG::camera`;
    /// without a main camera both are the position in the game's own pixels.
    virtual void updateCursor();
    virtual void onMouseWheel(std::int32_t Delta);
    /// The pointer left the window: the right and middle buttons go up, the left one stays.
    virtual void onMouseLeave();
    virtual bool get_pressed() const;
    virtual bool get_justPressed() const;
    virtual bool get_justReleased() const;
    virtual bool get_pressedRight() const;
    virtual bool get_justPressedRight() const;
    virtual bool get_justReleasedRight() const;
    virtual bool get_pressedMiddle() const;
    virtual bool get_justPressedMiddle() const;
    virtual bool get_justReleasedMiddle() const;
    virtual void showSystemCursor();
    virtual void hideSystemCursor();
    virtual bool set_useSystemCursor(bool Value);
    virtual bool set_visible(bool Value);
    /// A replay sample of the pointer, the left button and the wheel, when one of them changed
    /// since the latest sample or the left button is not released; null otherwise.
    virtual std::shared_ptr<MouseRecord> record();
    /// Takes the sample's pointer, left-button state and wheel (the button's `last` stays). The
    /// cursor picture stays with the real pointer.
    virtual void playback(const MouseRecord& Record);
    /// Stops listening to the stage and the game's start; gives the points back.
    void destroy() override;
    const std::shared_ptr<KrMouseButton>& leftButton() const { return _leftButton; }
    /// The cursor picture in `cursorContainer`, once loaded.
    const std::shared_ptr<kit::Bitmap>& cursor() const { return _cursor; }
    /// The pointer of the latest sample `record` wrote.
    std::int32_t lastX() const { return _lastX; }
    std::int32_t lastY() const { return _lastY; }

private:
    std::shared_ptr<KrMouseButton> _leftButton;
    std::shared_ptr<KrMouseButton> _middleButton;
    std::shared_ptr<KrMouseButton> _rightButton;
    /// The cursor picture in `cursorContainer`, once loaded.
    std::shared_ptr<kit::Bitmap> _cursor;
    /// The values of the latest sample `record` wrote.
    std::int32_t _lastX = 0;
    std::int32_t _lastY = 0;
    std::int32_t _lastWheel = 0;

    void placeCursor(const std::shared_ptr<kit::Bitmap>& cursor, double scale, std::int32_t xOffset,
                     std::int32_t yOffset);
    void removeListeners();

    std::weak_ptr<kit::Stage> _stage;
    std::vector<std::pair<std::string, kit::EventDispatcher::ListenerId>> _listeners;
    KrSignalListener<void()> _gameStartListener;
};

} // namespace kestrel
