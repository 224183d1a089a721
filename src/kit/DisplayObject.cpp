#include "kit/DisplayObject.hpp"

#include "kit/DisplayObjectContainer.hpp"
#include "kit/Event.hpp"
#include "kit/Stage.hpp"

#include <cmath>
#include <numbers>

namespace kit {

Matrix DisplayObject::localMatrix() const {
    Matrix m;
    if (scrollRect) {
        m.translate(-scrollRect->x, -scrollRect->y);
    }
    m.scale(scaleX, scaleY);
    // A rotation without a direction (NaN, an infinity) counts as none: the object is drawn, hit
    // and maps points upright rather than through a matrix of NaNs.
    if (rotation != 0 && std::isfinite(rotation)) {
        // Quarter turns are common (cameras, frames); keep them exact instead of sin/cos noise.
        double turns = rotation / 90;
        if (turns == std::round(turns)) {
            static const Matrix quarter[4] = {Matrix(1, 0, 0, 1, 0, 0), Matrix(0, 1, -1, 0, 0, 0),
                                              Matrix(-1, 0, 0, -1, 0, 0), Matrix(0, -1, 1, 0, 0, 0)};
            int q = static_cast<int>(std::fmod(std::fmod(turns, 4) + 4, 4));
            m.concat(quarter[q]);
        } else {
            m.rotate(rotation * std::numbers::pi / 180);
        }
    }
    m.translate(x, y);
    return m;
}

Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = localMatrix();
    for (const DisplayObject* above = _parent; above != nullptr; above = above->_parent) {
        m.concat(above->localMatrix());
    }
    return m;
}

Point DisplayObject::globalToLocal(const Point& point) const {
    Matrix m = concatenatedMatrix();
    m.invert();
    return m.transformPoint(point);
}

double DisplayObject::mouseX() const {
    return _stage != nullptr ? globalToLocal(Point(_stage->mouseX(), _stage->mouseY())).x : 0;
}

double DisplayObject::mouseY() const {
    return _stage != nullptr ? globalToLocal(Point(_stage->mouseX(), _stage->mouseY())).y : 0;
}

void DisplayObject::renderContent(const RasterState&) const {}

bool DisplayObject::hitsContent(const Matrix&, const Point&, BitmapData&) const {
    return false;
}

void DisplayObject::propagate(Event& event, const std::vector<std::shared_ptr<DisplayObject>>& chain) {
    if (chain.empty()) {
        return;
    }
    event.target = chain.front().get();
    for (std::size_t i = chain.size(); i-- > 1;) {
        chain[i]->invokeListeners(event, true);
    }
    for (const auto& object : chain) {
        object->invokeListeners(event, false);
    }
}

void DisplayObject::setStageRoot(Stage* stage) {
    propagateStage(stage);
}

void DisplayObject::propagateStage(Stage* stage) {
    if (_stage == stage) {
        return;
    }
    bool arriving = _stage == nullptr;
    _stage = stage;
    Event event(arriving ? Event::ADDED_TO_STAGE : Event::REMOVED_FROM_STAGE);
    if (stage != nullptr && !arriving) {
        // Moved straight from one stage to another: it left one and arrived at the other.
        Event left(Event::REMOVED_FROM_STAGE);
        dispatchEvent(left);
        event.setType(Event::ADDED_TO_STAGE);
    }
    dispatchEvent(event);
}

} // namespace kit
