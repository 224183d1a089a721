/*
 * Keeps the ordered child list and each child's parent link in step, and carries the stage down
 * the tree. Adding detaches the child from any previous parent, inserts it, sends "added", then
 * passes the stage on only if no listener has moved the child meanwhile. Removing sends "removed"
 * while the child is still listed, then clears its parent and stage. Misuse throws kit::Error.
 */
#include "kit/DisplayObjectContainer.hpp"

#include "kit/Error.hpp"
#include "kit/Event.hpp"

#include <algorithm>

namespace kit {

// Children can outlive the container through other shared pointers; clearing their back-pointer
// stops them naming a destroyed parent.
DisplayObjectContainer::~DisplayObjectContainer() {
    for (auto& child : _children) {
        child->_parent = nullptr;
    }
}

// The limit is inclusive: numChildren() for an insert, numChildren() - 1 for an existing slot, so
// on an empty container every existing-slot index throws.
void DisplayObjectContainer::checkIndex(int index, int limit) const {
    if (index < 0 || index > limit) {
        throw Error("The supplied index " + std::to_string(index) + " is out of bounds.");
    }
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChild(const std::shared_ptr<DisplayObject>& child) {
    int top = numChildren();
    // With three children and this child already at index 0, top becomes 2, the last slot, because
    // the child's own slot frees up as it moves.
    if (child && child->_parent == this) {
        --top; // it moves to the top, not past it
    }
    return addChildAt(child, top);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::addChildAt(const std::shared_ptr<DisplayObject>& child,
                                                                  int index) {
    if (!child) {
        throw Error("Parameter child must be non-null.");
    }
    auto* asContainer = dynamic_cast<const DisplayObjectContainer*>(child.get());
    // contains walks up from this container, so adding one of its ancestors is refused before the
    // tree could form a cycle.
    if (child.get() == this || (asContainer != nullptr && asContainer->contains(this))) {
        throw Error("An object cannot be added as a child of itself or one of its children.");
    }
    std::shared_ptr<DisplayObject> keep = child; // the old parent may hold the last reference
    if (child->_parent == this) {
        // Already a child: only its position changes, and no added or stage event is sent.
        checkIndex(index, numChildren() - 1);
        setChildIndex(child, index);
        return keep;
    }
    checkIndex(index, numChildren());
    if (child->_parent != nullptr) {
        child->_parent->removeChild(child);
    }
    _children.insert(_children.begin() + index, keep);
    keep->_parent = this;
    Event added(Event::ADDED, true);
    keep->dispatchEvent(added);
    // A listener of "added" may have moved the child away; the stage is passed down only if the
    // child still belongs here.
    if (stage() != nullptr && keep->_parent == this) {
        keep->propagateStage(stage());
    }
    return keep;
}

std::shared_ptr<DisplayObject>
DisplayObjectContainer::removeChild(const std::shared_ptr<DisplayObject>& child) {
    int index = getChildIndex(child.get());
    if (index < 0) {
        throw Error("The supplied DisplayObject must be a child of the caller.");
    }
    return removeChildAt(index);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
    checkIndex(index, numChildren() - 1);
    std::shared_ptr<DisplayObject> child = _children[std::size_t(index)];
    // The event goes out while the child is still listed and still has its parent and stage.
    Event removed(Event::REMOVED, true);
    child->dispatchEvent(removed);
    // A listener may have moved the child already; remove it from wherever it still is here.
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) {
        _children.erase(it);
        child->_parent = nullptr;
        if (child->stage() != nullptr) {
            child->propagateStage(nullptr);
        }
    }
    return child;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::getChildAt(int index) const {
    checkIndex(index, numChildren() - 1);
    return _children[std::size_t(index)];
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i].get() == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DisplayObjectContainer::setChildIndex(const std::shared_ptr<DisplayObject>& child, int index) {
    int from = getChildIndex(child.get());
    if (from < 0) {
        throw Error("The supplied DisplayObject must be a child of the caller.");
    }
    checkIndex(index, numChildren() - 1);
    auto first = _children.begin();
    // With [A, B, C, D], moving A from 0 to 2 rotates the first three into [B, C, A, D]; moving D
    // from 3 to 1 gives [A, D, B, C].
    if (from < index) {
        std::rotate(first + from, first + from + 1, first + index + 1);
    } else if (from > index) {
        std::rotate(first + index, first + from, first + from + 1);
    }
}

bool DisplayObjectContainer::contains(const DisplayObject* object) const {
    for (const DisplayObject* o = object; o != nullptr; o = o->parent()) {
        if (o == this) {
            return true;
        }
    }
    return false;
}

void DisplayObjectContainer::propagateStage(Stage* stage) {
    // The container hears its own stage event before any child; children moved elsewhere by a
    // listener are skipped.
    DisplayObject::propagateStage(stage);
    // Copy: listeners of the stage events may change the child list.
    auto children = _children;
    for (auto& child : children) {
        if (child->_parent == this) {
            child->propagateStage(stage);
        }
    }
}

} // namespace kit
