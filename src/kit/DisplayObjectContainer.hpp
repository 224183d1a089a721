#pragma once

#include "kit/InteractiveObject.hpp"

#include <memory>
#include <vector>

namespace kit {

/// A display object with an ordered list of children; later children are drawn over earlier ones.
/// Misuse (a missing child, an index out of range, adding an object into itself) throws kit::Error.
class DisplayObjectContainer : public InteractiveObject {
public:
    DisplayObjectContainer() = default;
    ~DisplayObjectContainer() override;

    /// Adds at the top, taking the child from its previous parent. Returns the child.
    std::shared_ptr<DisplayObject> addChild(const std::shared_ptr<DisplayObject>& child);
    /// Adds at index 0..numChildren(); the child previously there and those above move up.
    std::shared_ptr<DisplayObject> addChildAt(const std::shared_ptr<DisplayObject>& child, int index);
    std::shared_ptr<DisplayObject> removeChild(const std::shared_ptr<DisplayObject>& child);
    std::shared_ptr<DisplayObject> removeChildAt(int index);
    std::shared_ptr<DisplayObject> getChildAt(int index) const;
    int getChildIndex(const DisplayObject* child) const;
    int getChildIndex(const std::shared_ptr<DisplayObject>& child) const {
        return getChildIndex(child.get());
    }
    void setChildIndex(const std::shared_ptr<DisplayObject>& child, int index);
    int numChildren() const { return static_cast<int>(_children.size()); }
    /// True for this container itself and for anything below it.
    bool contains(const DisplayObject* object) const;
    bool contains(const std::shared_ptr<DisplayObject>& object) const { return contains(object.get()); }

    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return _children; }

    /// When false the children never take the pointer: the container takes it over all of them
    /// when it is itself enabled, and lets it through otherwise (a cursor that follows the
    /// pointer must not catch it).
    bool mouseChildren = true;

private:
    void propagateStage(Stage* stage) override;
    void checkIndex(int index, int limit) const;

    std::vector<std::shared_ptr<DisplayObject>> _children;
};

} // namespace kit
