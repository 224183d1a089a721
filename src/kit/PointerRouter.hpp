#pragma once

#include "kit/BitmapData.hpp"
#include "kit/MouseEvent.hpp"

#include <memory>
#include <vector>

namespace kit {

class DisplayObject;
class Stage;

// Finds the display object under the pointer and sends it the pointer events that belong to it.
//
// The object under the pointer is found from the top of the display list down: later children
// before earlier ones, children before their container's own drawing, each through its own
// transform and scroll rectangle, hidden objects left out. The first content under the pointer
// (a bitmap's box, painted vector pixels, a text field's box) decides: it goes to the nearest
// interactive object holding it that takes the pointer (mouseEnabled, and no container above it
// with mouseChildren off, which takes it instead). Content inside objects that do not take the
// pointer lets it through to what lies below. The stage takes it when nothing else does.
//
// "mouseOver" and "mouseOut" are sent when that object changes (and "mouseOut" when the pointer
// leaves the window); a left-button press and release go to it as "mouseDown" and "mouseUp",
// followed by "click" when the release is over the object that took the press. Each rises from
// the object through its parents to the stage, so the stage hears every one of them once.
class PointerRouter {
public:
    // The pointer moved, pressed or released at the event's stage position. A left-button press
    // or release (`targeted`) goes to the object under the pointer; every other event (a move,
    // another button, the wheel) goes to the stage alone.
    void deliver(const std::shared_ptr<Stage>& stage, MouseEvent& event, bool targeted);
    // The pointer left the window: the object it was over hears "mouseOut".
    void leave(const std::shared_ptr<Stage>& stage);

    // The object that takes the pointer at the stage point: an interactive object or the stage.
    DisplayObject* targetAt(Stage& stage, double stageX, double stageY);

private:
    // The object in `object`'s subtree that takes the pointer, or null. `content` says that
    // content lies under the pointer but nothing in the subtree takes it: the nearest enabled
    // container above does.
    DisplayObject* takerIn(const DisplayObject& object, const Matrix& parentToStage, const Point& point,
                           bool& content);
    // The object and its parents up to the stage, each held for the dispatch; for an object off
    // the stage, the object alone.
    void chainOf(const std::shared_ptr<DisplayObject>& object, const std::shared_ptr<Stage>& stage);
    // Sends "mouseOut" to the object the pointer was over and "mouseOver" to `now`.
    void hover(const std::shared_ptr<DisplayObject>& now, const std::shared_ptr<Stage>& stage,
               const MouseEvent& from);
    std::shared_ptr<DisplayObject> holderOf(DisplayObject* object, const std::shared_ptr<Stage>& stage) const;

    std::weak_ptr<DisplayObject> _over;
    std::weak_ptr<DisplayObject> _pressed;
    BitmapData _probe{1, 1, true, 0};
    // Reused, so that moving the pointer allocates nothing once warm.
    std::vector<std::shared_ptr<DisplayObject>> _chain;
    MouseEvent _hoverEvent;
    MouseEvent _clickEvent;
};

} // namespace kit
