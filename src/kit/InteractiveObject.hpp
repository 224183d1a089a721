#pragma once

#include "kit/DisplayObject.hpp"

namespace kit {

/// A display object that can take pointer events: the application sends "mouseDown",
/// "mouseUp", "click", "mouseOver" and "mouseOut" to the topmost one under the pointer, and they
/// rise from it through its parents to the stage. Bitmaps and shapes are not interactive: the
/// pointer over them goes to the container that holds them.
class InteractiveObject : public DisplayObject {
public:
    InteractiveObject() = default;
    ~InteractiveObject() override = default;

    /// When false the object never takes the pointer itself: it passes through to whatever lies
    /// below. Its children still take it (see DisplayObjectContainer::mouseChildren).
    bool mouseEnabled = true;
};

} // namespace kit
