#pragma once

#include "kit/ColorTransform.hpp"
#include "kit/EventDispatcher.hpp"
#include "kit/Matrix.hpp"
#include "kit/RasterState.hpp"
#include "kit/Rectangle.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

class BitmapData;
class DisplayObjectContainer;
class Event;
class Stage;

/// A node of the display list: position, scale, rotation (degrees, clockwise on screen), alpha,
/// visibility, an optional scroll rectangle and a colour transform. Children are owned by their
/// container through std::shared_ptr; parent and stage are non-owning back-pointers, valid while
/// the object is in the tree.
class DisplayObject : public EventDispatcher {
public:
    struct Transform {
        ColorTransform colorTransform;
    };

    DisplayObject() = default;
    ~DisplayObject() override = default;

    double x = 0;
    double y = 0;
    double scaleX = 1;
    double scaleY = 1;
    /// Degrees; NaN and the infinities count as 0.
    double rotation = 0;
    double alpha = 1;
    bool visible = true;
    /// When set, the content is shown through this rectangle of the object's own space: its
    /// top-left corner appears at the origin and everything outside it is clipped.
    std::optional<Rectangle> scrollRect;
    Transform transform;
    std::string name;

    DisplayObjectContainer* parent() const { return _parent; }
    Stage* stage() const { return _stage; }

    /// The object's own space to its parent's: scale, then rotation, then position; the scroll
    /// rectangle's offset is applied before all of them.
    Matrix localMatrix() const;
    /// The object's own space to the stage's: its local matrix followed by every parent's.
    Matrix concatenatedMatrix() const;
    /// A stage point in the object's own space; a transform that squashes the object to nothing
    /// maps every point to (0, 0).
    Point globalToLocal(const Point& point) const;
    /// The stage's pointer in the object's own space; (0, 0) while the object is off the stage.
    double mouseX() const;
    double mouseY() const;

    /// Draws the object's own content (not its children) as the state says. Composition calls it.
    virtual void renderContent(const RasterState& state) const;
    /// Whether the object's own content (not its children) lies under the stage point, with
    /// `toStage` the object's full transform: the box of a bitmap or text field, the painted
    /// pixels of vector drawing. `probe` is a 1 x 1 scratch bitmap the test may paint into.
    virtual bool hitsContent(const Matrix& toStage, const Point& stagePoint, BitmapData& probe) const;

protected:
    /// For the stage: makes `stage` the stage of this object and everything below it, sending
    /// "addedToStage" to each object that had none.
    void setStageRoot(Stage* stage);

private:
    // A child's parent link and its children list must change together, and only the container
    // changing its list knows both: it is the one writer of `_parent`, and it carries the stage
    // down through `propagateStage` when a child joins a staged container. Nothing else may set
    // them, or an object could name a parent whose list does not hold it.
    friend class DisplayObjectContainer;
    // The router dispatches pointer events along a parent chain it has already built, through
    // `propagate`; it reads nothing else.
    friend class PointerRouter;
    virtual void propagateStage(Stage* stage);
    // Sends a pointer event through `chain`, the target first and then each parent up to the
    // root: capture listeners from the root down to the target's parent, then the target's own
    // listeners, then the parents' other listeners from the nearest up.
    static void propagate(Event& event, const std::vector<std::shared_ptr<DisplayObject>>& chain);

    DisplayObjectContainer* _parent = nullptr;
    Stage* _stage = nullptr;
};

} // namespace kit
