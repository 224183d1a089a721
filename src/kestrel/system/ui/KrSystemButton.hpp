#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/EventDispatcher.hpp"
#include "kit/Sprite.hpp"

#include <functional>
#include <memory>

namespace kit {
class Bitmap;
class BitmapData;
class Event;
} // namespace kit

namespace kestrel {

/// An icon button of the debugger windows, with an optional toggle state shown by its alpha.
/// A click is a press on the button and a later release over it.
class KrSystemButton : public kit::Sprite, public IKrDestroyable {
public:
    using Handler = std::function<void()>;

    KrSystemButton() = default;
    ~KrSystemButton() override = default;
    /// Adds the icon and listens to its own mouse events until `destroy`.
    void construct(const std::shared_ptr<kit::BitmapData>& Icon = nullptr, Handler UpHandler = nullptr,
                   bool ToggleMode = false);

    /// Called when a click on the button ends.
    Handler upHandler;
    /// Clicks count only while set.
    bool enabled = true;
    /// Whether the alpha shows the toggled state.
    bool toggleMode = false;
    /// Flips on every completed click. Read here; write through `set_toggled`.
    bool toggled = false;
    bool _mouseDown = false;

    virtual void changeIcon(const std::shared_ptr<kit::BitmapData>& Icon);
    void destroy() override;
    virtual void onMouseUp(kit::Event* event = nullptr);
    virtual void onMouseDown(kit::Event* event = nullptr);
    virtual void onMouseOver(kit::Event* event = nullptr);
    virtual void onMouseOut(kit::Event* event = nullptr);
    virtual bool set_toggled(bool Value);

    const std::shared_ptr<kit::Bitmap>& icon() const { return _icon; }

private:
    std::shared_ptr<kit::Bitmap> _icon;
    kit::EventDispatcher::ListenerId _upListener = 0;
    kit::EventDispatcher::ListenerId _downListener = 0;
    kit::EventDispatcher::ListenerId _outListener = 0;
    kit::EventDispatcher::ListenerId _overListener = 0;
};

} // namespace kestrel
