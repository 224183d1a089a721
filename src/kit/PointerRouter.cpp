/*
 * Routes pointer events from stage coordinates to display objects. targetAt finds the object under
 * a point, deliver sends the event along the target's parent chain, and hover and leave send out
 * and over events when that object changes. The router holds weak references to the hovered and
 * pressed objects, so removed objects are not kept alive. It reuses one event for hover and one
 * for click, plus a chain vector cleared after each propagation. A click follows a mouseUp only
 * when the press went to the same object, and the stage is passed in on every call.
 */
#include "kit/PointerRouter.hpp"

#include "kit/DisplayObjectContainer.hpp"
#include "kit/InteractiveObject.hpp"
#include "kit/Stage.hpp"

#include <algorithm>

namespace kit {

// Walks the tree depth first, topmost child first, and returns the interactive object that takes
// the point, or null. content reports that a non-interactive object's drawing lies under the
// point, so an enabled ancestor can claim the hit.
DisplayObject* PointerRouter::takerIn(const DisplayObject& object, const Matrix& parentToStage,
                                      const Point& point, bool& content) {
    content = false;
    if (!object.visible) {
        return nullptr;
    }
    // localMatrix followed by the parent's transform gives local-to-stage, since concat applies
    // its argument after.
    Matrix toStage = object.localMatrix();
    toStage.concat(parentToStage);
    // A scroll rectangle clips this object and everything inside it, and the point is tested in
    // local coordinates; a singular transform inverts to all zeros, mapping every point to the
    // origin.
    if (object.scrollRect) {
        Matrix toLocal = toStage;
        toLocal.invert();
        const Point local = toLocal.transformPoint(point);
        if (!object.scrollRect->contains(local.x, local.y)) {
            return nullptr;
        }
    }
    auto* self = const_cast<DisplayObject*>(&object);
    const auto* interactive = dynamic_cast<const InteractiveObject*>(&object);
    const bool enabled = interactive != nullptr && interactive->mouseEnabled;
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
        // With its children closed to the mouse and itself disabled, nothing in this subtree can
        // take the point.
        if (!container->mouseChildren && !enabled) {
            return nullptr;
        }
        const auto& children = container->children();
        // Reverse order visits the last child, which is drawn on top, first.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            bool childContent = false;
            DisplayObject* taker = takerIn(**child, toStage, point, childContent);
            // Open children win, so the deepest enabled object under the point becomes the target.
            if (taker != nullptr && container->mouseChildren) {
                return taker;
            }
            // An enabled container claims the hit itself when a child was taken while children are
            // closed, or when a child's non-interactive content lies under the point.
            if ((taker != nullptr || childContent) && enabled) {
                return self;
            }
        }
    }
    // No child took the point, so the object's own drawing is tested.
    if (!object.hitsContent(toStage, point, _probe)) {
        return nullptr;
    }
    // Non-interactive content cannot be a target, but it tells the caller that its area was hit.
    if (interactive == nullptr) {
        content = true;
        return nullptr;
    }
    return enabled ? self : nullptr;
}

DisplayObject* PointerRouter::targetAt(Stage& stage, double stageX, double stageY) {
    bool content = false;
    // The stage's own transform is the identity: it is the window.
    DisplayObject* taker = takerIn(stage, Matrix(), Point(stageX, stageY), content);
    return taker != nullptr ? taker : &stage;
}

// parent() gives raw pointers, so this finds the owning shared_ptr by searching the parent's
// children; it returns null for a detached object or one not found.
std::shared_ptr<DisplayObject> PointerRouter::holderOf(DisplayObject* object,
                                                       const std::shared_ptr<Stage>& stage) const {
    if (object == stage.get()) {
        return stage;
    }
    DisplayObjectContainer* parent = object->parent();
    if (parent == nullptr) {
        return nullptr;
    }
    const auto& siblings = parent->children();
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [object](const auto& sibling) { return sibling.get() == object; });
    return found != siblings.end() ? *found : nullptr;
}

void PointerRouter::chainOf(const std::shared_ptr<DisplayObject>& object,
                            const std::shared_ptr<Stage>& stage) {
    _chain.clear();
    _chain.push_back(object);
    // An object not on this stage gets a chain of itself alone, so no ancestors receive the event.
    if (object->stage() != stage.get()) {
        return;
    }
    for (DisplayObject* above = object->parent(); above != nullptr; above = above->parent()) {
        std::shared_ptr<DisplayObject> held = holderOf(above, stage);
        // Stops at the first ancestor that cannot be found from its parent, leaving a partial
        // chain.
        if (!held) {
            break;
        }
        _chain.push_back(std::move(held));
    }
}

void PointerRouter::hover(const std::shared_ptr<DisplayObject>& now, const std::shared_ptr<Stage>& stage,
                          const MouseEvent& from) {
    std::shared_ptr<DisplayObject> before = _over.lock();
    // No change means no events; this also covers the case where both are null.
    if (before == now) {
        return;
    }
    // Only a weak reference is kept, so a hovered object removed from the display list can be
    // freed.
    _over = now;
    _hoverEvent.stageX = from.stageX;
    _hoverEvent.stageY = from.stageY;
    _hoverEvent.buttons = from.buttons;
    // Hover events carry no wheel steps, even when a wheel event caused them.
    _hoverEvent.delta = 0;
    _hoverEvent.shiftKey = from.shiftKey;
    _hoverEvent.ctrlKey = from.ctrlKey;
    _hoverEvent.altKey = from.altKey;
    _hoverEvent.bubbles = true;
    // Out goes to the old object before over goes to the new one, and each bubbles along its own
    // chain.
    if (before) {
        _hoverEvent.setType(MouseEvent::MOUSE_OUT);
        chainOf(before, stage);
        DisplayObject::propagate(_hoverEvent, _chain);
    }
    if (now) {
        _hoverEvent.setType(MouseEvent::MOUSE_OVER);
        chainOf(now, stage);
        DisplayObject::propagate(_hoverEvent, _chain);
    }
    _chain.clear();
}

void PointerRouter::deliver(const std::shared_ptr<Stage>& stage, MouseEvent& event, bool targeted) {
    // Hover is updated even for events without a target, since a move can change what lies under
    // the pointer.
    std::shared_ptr<DisplayObject> target = holderOf(targetAt(*stage, event.stageX, event.stageY), stage);
    if (!target) {
        target = stage;
    }
    hover(target, stage, event);
    // Events sent without a target go to the stage alone and do not bubble.
    if (!targeted) {
        event.bubbles = false;
        stage->dispatchEvent(event);
        return;
    }
    // The over and out listeners may have changed the display list: the press or release goes to
    // what lies under the pointer now.
    target = holderOf(targetAt(*stage, event.stageX, event.stageY), stage);
    if (!target) {
        target = stage;
    }
    event.bubbles = true;
    chainOf(target, stage);
    DisplayObject::propagate(event, _chain);
    _chain.clear();
    // A press remembers its target weakly, and a later release compares against it.
    if (event.type() == MouseEvent::MOUSE_DOWN) {
        _pressed = target;
        return;
    }
    // Any targeted event other than a press clears the remembered press, so one press yields at
    // most one click.
    const bool sameObject = _pressed.lock() == target;
    _pressed.reset();
    if (sameObject && event.type() == MouseEvent::MOUSE_UP) {
        // Copied so the click keeps the release's position, buttons and modifiers, while the
        // caller's release event is left unchanged.
        _clickEvent = event;
        _clickEvent.setType(MouseEvent::CLICK);
        chainOf(target, stage);
        DisplayObject::propagate(_clickEvent, _chain);
        _chain.clear();
    }
}

// Clears the hover and sends out to the previously hovered object. Its position, buttons and
// modifiers stay from the last hover change, since nothing here refreshes them.
void PointerRouter::leave(const std::shared_ptr<Stage>& stage) {
    std::shared_ptr<DisplayObject> before = _over.lock();
    _over.reset();
    if (!before) {
        return;
    }
    _hoverEvent.setType(MouseEvent::MOUSE_OUT);
    _hoverEvent.bubbles = true;
    chainOf(before, stage);
    DisplayObject::propagate(_hoverEvent, _chain);
    _chain.clear();
}

} // namespace kit
