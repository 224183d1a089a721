#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/EventDispatcher.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"
#include "kit/Sprite.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Bitmap;
class BitmapData;
class Event;
class TextField;
} // namespace kit

namespace kestrel {

class KrSystemButton;

/// A debug window on the display list: a title bar to drag it by, a body, a shadow line, an
/// optional icon, an optional resize handle in its lower right corner and an optional close
/// button. It stays inside its bounds when they are given.
///
/// Windows without a close button take the next number from `WINDOW_AMOUNT`; their visibility is
/// kept under that number in the list "windowSettings" of the save slot `KrG::save` (ten entries,
/// all true, are made when the slot has none). A window whose entry is missing starts hidden.
///
/// The window hears presses on itself, so a press starts a drag or a resize only where the window
/// is the topmost thing under the pointer, and then only over its title bar or handle as the
/// latest pointer move found. Moves and releases it hears on the stage, so a drag follows the
/// pointer anywhere; while it lasts, a pointer left of or above the window counts as on its edge.
class Window : public kit::Sprite, public IKrDestroyable {
public:
    static constexpr std::uint32_t BG_COLOR = 0xDD5F5F5F;
    static constexpr std::uint32_t HEADER_COLOR = 0xBB000000;
    static constexpr double HEADER_ALPHA = 0.8;
    static constexpr int HEADER_HEIGHT = 15;
    /// How many windows without a close button were made; reset with the engine's statics.
    static std::int32_t WINDOW_AMOUNT;

    static void staticInit();

    Window() = default;
    ~Window() override;
    void construct(const std::string& Title, const std::shared_ptr<kit::BitmapData>& Icon = nullptr,
                   double Width = 0, double Height = 0, bool Resizable = true,
                   std::optional<kit::Rectangle> Bounds = std::nullopt, bool Closable = false);

    kit::Point minSize;
    kit::Point maxSize;
    /// A button kept toggled while the window is hidden; the window never sets it itself.
    std::shared_ptr<KrSystemButton> toggleButton;

    std::optional<kit::Rectangle> _bounds;
    std::shared_ptr<kit::Bitmap> _background;
    std::shared_ptr<kit::Bitmap> _shadow;
    std::shared_ptr<kit::TextField> _title;
    kit::Point _drag;
    bool _resizable = true;

    void destroy() override;
    /// The size becomes the whole parts of the magnitudes, kept within `minSize` and `maxSize`.
    virtual void resize(double Width, double Height);
    virtual void reposition(double X, double Y);
    /// `maxSize` becomes the bounds' size, or unlimited without bounds.
    virtual void updateBounds(const std::optional<kit::Rectangle>& Bounds);
    /// Shows or hides the window and saves the choice.
    virtual void setVisible(bool Value);
    virtual void toggleVisible();
    /// In front of the window's siblings.
    virtual void putOnTop();
    /// The visibility saved for this window; without a saved list, one is made first.
    virtual void loadSaveData();
    /// Saves a list of ten `true` visibilities.
    virtual void initSaveData();
    virtual void update();
    /// Starts listening to the pointer once the window is on a stage.
    virtual void init(kit::Event* event = nullptr);
    virtual void onMouseMove(kit::Event* event = nullptr);
    virtual void onMouseDown(kit::Event* event = nullptr);
    virtual void onMouseUp(kit::Event* event = nullptr);
    /// Moves the window back inside its bounds.
    virtual void bound();
    virtual void updateSize();
    virtual void close();

    /// The window's own size, as set by `resize`.
    std::int32_t windowWidth() const { return _width; }
    std::int32_t windowHeight() const { return _height; }
    const std::shared_ptr<kit::Bitmap>& header() const { return _header; }
    /// The resize handle; null for a window that cannot be resized.
    const std::shared_ptr<kit::Bitmap>& handle() const { return _handle; }
    const std::shared_ptr<KrSystemButton>& closeButton() const { return _closeButton; }
    bool overHeader() const { return _overHeader; }
    bool overHandle() const { return _overHandle; }
    bool dragging() const { return _dragging; }
    bool resizing() const { return _resizing; }
    std::int32_t id() const { return _id; }

private:
    std::int32_t _width = 0;
    std::int32_t _height = 0;
    std::shared_ptr<kit::Bitmap> _header;
    std::shared_ptr<kit::Bitmap> _handle;
    std::shared_ptr<KrSystemButton> _closeButton;
    bool _overHeader = false;
    bool _overHandle = false;
    bool _dragging = false;
    bool _resizing = false;
    std::int32_t _id = 0;
    // The stage's pointer in the space of `object` (the window or its parent).
    kit::Point pointerIn(const kit::DisplayObject& object) const;
    bool parentHidden() const;

    kit::EventDispatcher::ListenerId _enterFrameListener = 0;
    kit::EventDispatcher::ListenerId _moveListener = 0;
    kit::EventDispatcher::ListenerId _downListener = 0;
    kit::EventDispatcher::ListenerId _upListener = 0;
    kit::Stage* _listenedStage = nullptr;
};

} // namespace kestrel
