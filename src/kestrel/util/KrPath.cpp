/*
 * Moves an object along a shared list of pooled points. start or restart registers the path with
 * the manager and picks the first node by mode. Each update measures the object's reference point
 * into the static scratch point, advances once the node is within one step's reach, then aims the
 * object's velocity at the node. advancePath snaps the object, steps the index, applies the mode's
 * end rule and fires onComplete. cancel stops the object and unregisters the path, and the
 * node-editing methods create the list on demand through ownNodes.
 */
#include "kestrel/util/KrPath.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/PathManager.hpp"
#include "kestrel/util/KrAngle.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(KrPath, "kestrel.util.KrPath")

std::shared_ptr<PathManager> KrPath::manager;
// Shared by every path: each measure call overwrites it, so nothing stored in it survives from one
// path's update to the next.
KrPoint* KrPath::_point = nullptr;

void KrPath::staticInit() {
    // Taken afresh after a statics reset: the pool has forgotten the old one.
    _point = KrPoint::get();
}

void KrPath::construct(const std::shared_ptr<KrObject>& Target, const std::shared_ptr<Nodes>& NodeList,
                       double Speed, std::int32_t Mode, bool AutoRotate) {
    // Without a target the path stays idle and unregistered until start is called.
    if (Target) {
        start(Target, NodeList, Speed, Mode, AutoRotate);
    }
}

KrPath* KrPath::reset() {
    autoCenter = true;
    return this;
}

KrPath* KrPath::start(const std::shared_ptr<KrObject>& Target, const std::shared_ptr<Nodes>& NodeList,
                      double Speed, std::int32_t Mode, bool AutoRotate) {
    object = Target;
    nodes = NodeList;
    // A negative speed travels at its magnitude, so -50 gives 50. A speed of 0 never counts a node
    // as reached, because a distance is never below a reach of 0.
    speed = std::isfinite(Speed) ? std::abs(Speed) : 0;
    _mode = Mode;
    _autoRotate = AutoRotate;
    return restart();
}

KrPath* KrPath::restart() {
    // _inManager keeps a restart from adding the path to the manager a second time.
    if (manager && !_inManager) {
        manager->add(self());
        _inManager = true;
    }
    finished = false;
    // The manager skips a path whose list is missing or empty, but it stays registered.
    active = nodes && !nodes->empty();
    // Either backward flag starts at the last node and walks down. With no list the index is -1,
    // which current() reads as no node.
    if ((_mode & (BACKWARD | LOOP_BACKWARD)) != 0) {
        _nodeIndex = nodes ? static_cast<std::int32_t>(nodes->size()) - 1 : -1;
        _inc = -1;
    } else {
        _nodeIndex = 0;
        _inc = 1;
    }
    if (holdsObject()) {
        object->set_immovable(true);
    }
    return this;
}

void KrPath::setNode(std::int32_t Index) {
    const auto count = nodes ? static_cast<std::int32_t>(nodes->size()) : 0;
    // The high clamp runs first, then the low one: with an empty list, count - 1 is -1, which the
    // second check lifts to 0.
    if (Index > count - 1) {
        Index = count - 1;
    }
    if (Index < 0) {
        Index = 0;
    }
    _nodeIndex = Index;
    // Snaps onto the clamped node and moves on, so the object heads for the node after Index.
    // onComplete fires if that step passes an end.
    advancePath(true);
}

void KrPath::update() {
    // Held: a callback may cancel this path, which may drop the manager's reference.
    std::shared_ptr<KrPath> keep = self();
    // A missing or destroyed object cancels the path before any node is read.
    if (!holdsObject()) {
        cancel();
        return;
    }
    if (!nodes || nodes->empty()) {
        // Its nodes were taken away while it ran: nothing to head for.
        return;
    }
    const auto count = static_cast<std::int32_t>(nodes->size());
    // An index left out of range by node removal is pulled to the nearer end: index 5 in a 3-node
    // list becomes 2.
    if (_nodeIndex < 0 || _nodeIndex >= count) {
        _nodeIndex = _nodeIndex < 0 ? 0 : count - 1;
    }
    KrPoint* node = current();
    if (node == nullptr) {
        return;
    }
    measure();
    // Reach is this step's travel: at speed 100 and elapsed 0.016 it is 1.6, so a node closer than
    // 1.6 pixels counts as reached.
    const double reach = speed * KrG::elapsed;
    bool arrived = false;
    // The axis modes compare only that axis's gap, so a horizontal path arrives once x is close,
    // whatever y is.
    if ((_mode & HORIZONTAL_ONLY) != 0) {
        arrived = std::abs(node->x - _point->x) < reach;
    } else if ((_mode & VERTICAL_ONLY) != 0) {
        arrived = std::abs(node->y - _point->y) < reach;
    } else {
        const double dx = node->x - _point->x;
        const double dy = node->y - _point->y;
        arrived = std::sqrt(dx * dx + dy * dy) < reach;
    }
    if (arrived) {
        try {
            node = advancePath(true);
        } catch (...) {
            // `onComplete` raised: a path that has run its course still ends in this step, as it
            // would have after the callback, rather than reach its end again in the next.
            if (finished || !object) {
                cancel();
            }
            throw;
        }
    }
    // With no speed the velocity is left as it was, so the path never drives the object.
    if (speed == 0) {
        return;
    }
    // `onComplete` may have destroyed the path, its object or its nodes.
    if (node == nullptr || !holdsObject()) {
        if (finished || !object) {
            cancel();
        }
        return;
    }
    // Measured again because advancePath may have just snapped the object onto the node it
    // reached.
    measure();
    KrPoint* velocity = object->velocity;
    // In horizontal mode the y velocity is left alone, so other motion on y carries on.
    if ((_mode & HORIZONTAL_ONLY) != 0 || _point->y == node->y) {
        velocity->set_x(_point->x < node->x ? speed : -speed);
        angle = velocity->x >= 0 ? 90 : -90;
        if ((_mode & HORIZONTAL_ONLY) == 0) {
            velocity->set_y(0);
        }
    } else if ((_mode & VERTICAL_ONLY) != 0 || _point->x == node->x) {
        velocity->set_y(_point->y < node->y ? speed : -speed);
        angle = velocity->y >= 0 ? 180 : 0;
        if ((_mode & VERTICAL_ONLY) == 0) {
            velocity->set_x(0);
        }
    } else {
        velocity->set_x(_point->x < node->x ? speed : -speed);
        velocity->set_y(_point->y < node->y ? speed : -speed);
        angle = KrAngle::getAngle(_point, node);
        KrAngle::rotatePoint(0, speed, 0, 0, angle, velocity);
    }
    // Spin is zeroed so the object's own angular motion does not turn it away from the angle just
    // set.
    if (_autoRotate) {
        object->angularVelocity = 0;
        object->angularAcceleration = 0;
        object->set_angle(angle);
    }
    // advancePath set finished at a FORWARD or BACKWARD end. cancel then zeroes the velocity just
    // aimed, leaving the object on the node it was snapped to.
    if (finished) {
        cancel();
    }
}

KrPoint* KrPath::advancePath(bool Snap) {
    // Snapping puts the object exactly on the node, so overshoot within one step does not build
    // up. Each axis mode leaves the other coordinate untouched.
    if (Snap && holdsObject()) {
        if (KrPoint* node = current()) {
            if ((_mode & VERTICAL_ONLY) == 0) {
                // With autoCenter the object's centre lands on the node: a 32-wide object at node
                // x 100 gets x 84.
                object->set_x(node->x - (autoCenter ? object->width * 0.5 : 0));
            }
            if ((_mode & HORIZONTAL_ONLY) == 0) {
                object->set_y(node->y - (autoCenter ? object->height * 0.5 : 0));
            }
        }
    }
    _nodeIndex += _inc;
    const auto count = nodes ? static_cast<std::int32_t>(nodes->size()) : 0;
    bool ended = false;
    // The flags are tested in this order, so BACKWARD wins when several are combined. A plain
    // FORWARD path falls through to the last branch.
    if ((_mode & BACKWARD) != 0) {
        if (_nodeIndex < 0) {
            _nodeIndex = 0;
            finished = true;
            ended = true;
        }
    } else if ((_mode & LOOP_FORWARD) != 0) {
        if (_nodeIndex >= count) {
            _nodeIndex = 0;
            ended = true;
        }
    } else if ((_mode & LOOP_BACKWARD) != 0) {
        if (_nodeIndex < 0) {
            // A negative count - 1 means an empty list, so the index stays at 0.
            _nodeIndex = count - 1 < 0 ? 0 : count - 1;
            ended = true;
        }
    } else if ((_mode & YOYO) != 0) {
        if (_inc > 0 && _nodeIndex >= count) {
            // YOYO turns without visiting an end twice. With 4 nodes, stepping past index 3 turns
            // to index 2, and stepping below 0 turns to 1. A single node keeps index 0.
            _nodeIndex = count - 2 < 0 ? 0 : count - 2;
            _inc = -_inc;
            ended = true;
        } else if (_inc < 0 && _nodeIndex < 0) {
            _nodeIndex = count < 2 ? (count - 1 < 0 ? 0 : count - 1) : 1;
            _inc = -_inc;
            ended = true;
        }
    } else if (_nodeIndex >= count) {
        // At the FORWARD end the index stays on the last node and finished is set, which update
        // turns into a cancel.
        _nodeIndex = count - 1;
        finished = true;
        ended = true;
    }
    // Fires at every end: once per lap for the loops and at each turn for YOYO.
    if (ended && onComplete) {
        // A copy: the callback may destroy the path, which drops it.
        Callback callback = onComplete;
        callback(this);
    }
    // Read after the callback, which may have changed or cleared the list.
    return current();
}

void KrPath::cancel() {
    finished = true;
    // Only the velocity is cleared; the object stays immovable.
    if (holdsObject()) {
        object->velocity->set(0, 0);
    }
    if (manager && _inManager) {
        // Held: the manager's entry may be the last reference.
        std::shared_ptr<KrPath> keep = self();
        manager->remove(keep);
        _inManager = false;
    }
}

void KrPath::destroy() {
    if (nodes) {
        for (KrPoint*& node : *nodes) {
            // Every node, including points added AsReference, goes to KrDestroyUtil::put. Clearing
            // the list also empties it for anyone else who shares it.
            node = KrDestroyUtil::put(node);
        }
        nodes->clear();
    }
    nodes = nullptr;
    object = nullptr;
    onComplete = nullptr;
}

KrPath* KrPath::add(double X, double Y) {
    // Adding nodes does not change active, so a path that started empty needs restart before the
    // manager updates it.
    ownNodes().push_back(KrPoint::get(X, Y));
    return this;
}

KrPath* KrPath::addAt(double X, double Y, std::int32_t Index) {
    if (Index < 0) {
        return this;
    }
    Nodes& list = ownNodes();
    // An index past the end appends: Index 10 on 3 nodes inserts at position 3.
    const auto at =
        static_cast<std::size_t>(Index) > list.size() ? list.size() : static_cast<std::size_t>(Index);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), KrPoint::get(X, Y));
    return this;
}

KrPath* KrPath::addPoint(KrPoint* Point, bool AsReference) {
    if (Point == nullptr) {
        return this;
    }
    // A reference node is the caller's own point, so moving that point later moves the node.
    ownNodes().push_back(AsReference ? Point : KrPoint::get(Point->x, Point->y));
    return this;
}

KrPath* KrPath::addPointAt(KrPoint* Point, std::int32_t Index, bool AsReference) {
    if (Point == nullptr || Index < 0) {
        return this;
    }
    Nodes& list = ownNodes();
    const auto at =
        static_cast<std::size_t>(Index) > list.size() ? list.size() : static_cast<std::size_t>(Index);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
                AsReference ? Point : KrPoint::get(Point->x, Point->y));
    return this;
}

KrPoint* KrPath::remove(KrPoint* Point) {
    if (!nodes) {
        return nullptr;
    }
    for (auto it = nodes->begin(); it != nodes->end(); ++it) {
        // Matched by pointer, not by coordinates. Only the first match is removed, and the point
        // is not returned to the pool.
        if (*it == Point) {
            nodes->erase(it);
            return Point;
        }
    }
    return nullptr;
}

KrPoint* KrPath::removeAt(std::int32_t Index) {
    if (!nodes || nodes->empty()) {
        return nullptr;
    }
    // Kept in 64 bits so Index + count cannot overflow. On 3 nodes, -1 gives 2, -5 gives 0 and 7
    // gives 2.
    const auto count = static_cast<std::int64_t>(nodes->size());
    std::int64_t at = Index;
    if (at < 0) {
        at += count;
        if (at < 0) {
            // Further back than the list is long: the first node.
            at = 0;
        }
    }
    if (at > count - 1) {
        at = count - 1;
    }
    KrPoint* node = (*nodes)[static_cast<std::size_t>(at)];
    nodes->erase(nodes->begin() + static_cast<std::ptrdiff_t>(at));
    return node;
}

KrPoint* KrPath::head() {
    return nodes && !nodes->empty() ? nodes->front() : nullptr;
}

KrPoint* KrPath::tail() {
    return nodes && !nodes->empty() ? nodes->back() : nullptr;
}

std::shared_ptr<KrPath> KrPath::self() {
    return std::static_pointer_cast<KrPath>(shared_from_this());
}

KrPath::Nodes& KrPath::ownNodes() {
    if (!nodes) {
        nodes = std::make_shared<Nodes>();
    }
    return *nodes;
}

KrPoint* KrPath::current() const {
    // Bounds-checked so a stale index after removals gives null instead of reading past the list.
    if (!nodes || _nodeIndex < 0 || static_cast<std::size_t>(_nodeIndex) >= nodes->size()) {
        return nullptr;
    }
    return (*nodes)[static_cast<std::size_t>(_nodeIndex)];
}

void KrPath::measure() {
    // Reads object without a check: update calls this only after holdsObject has returned true.
    _point->set_x(object->x + (autoCenter ? object->width * 0.5 : 0));
    _point->set_y(object->y + (autoCenter ? object->height * 0.5 : 0));
}

bool KrPath::holdsObject() {
    // A destroyed object is dropped when first seen, so later steps and cancel never touch it.
    if (object && object->isDestroyed()) {
        object = nullptr;
    }
    return static_cast<bool>(object);
}

} // namespace kestrel
