#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/plugin/KrManagerSlot.hpp"
#include "kit/Object.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

class KrObject;
class KrPoint;
class PathManager;
template <class Item>
class KrManagerList;

/// Moves an object along a list of nodes at a constant speed: each update step points the
/// object's velocity at the current node, moves on to the next node once the object is within
/// one step's travel of it, and handles the end of the list by the path's mode (stop, wrap
/// round or turn back). It can turn the object to face its way. Running paths are held by
/// `KrPath::manager`, which updates them once per step before the timers and tweens; the
/// object's own motion then moves it.
///
/// Built with `kestrel::make<KrPath>(Object, Nodes, Speed, Mode, AutoRotate)`: with an object it
/// starts at once. A speed counts as its magnitude; NaN and infinite speeds count as 0, which
/// holds the object where it is. A path whose object is destroyed is cancelled at its next
/// update without touching the object.
class KrPath : public kit::Object, public IKrDestroyable {
    KIT_CLASS(KrPath, kit::Object)

public:
    using Nodes = std::vector<KrPoint*>;
    using Callback = std::function<void(KrPath*)>;

    /// From the first node to the last, then stop.
    static constexpr std::int32_t FORWARD = 0;
    /// From the last node to the first, then stop.
    static constexpr std::int32_t BACKWARD = 0x1;
    /// First to last, then again from the first.
    static constexpr std::int32_t LOOP_FORWARD = 0x10;
    /// Last to first, then again from the last.
    static constexpr std::int32_t LOOP_BACKWARD = 0x100;
    /// Back and forth between the ends without stopping.
    static constexpr std::int32_t YOYO = 0x1000;
    /// Added to a mode: move and snap along x only.
    static constexpr std::int32_t HORIZONTAL_ONLY = 0x10000;
    /// Added to a mode: move and snap along y only.
    static constexpr std::int32_t VERTICAL_ONLY = 0x100000;

    /// Every path registers here; set by the plugin front end at start-up.
    static std::shared_ptr<PathManager> manager;
    /// The scratch point of every path's update, taken from the point pool by `staticInit`.
    static KrPoint* _point;

    /// Takes the scratch point (run after the point pool exists).
    static void staticInit();

    KrPath() = default;
    ~KrPath() override = default;
    void construct(const std::shared_ptr<KrObject>& Target = nullptr,
                   const std::shared_ptr<Nodes>& NodeList = nullptr, double Speed = 100,
                   std::int32_t Mode = FORWARD, bool AutoRotate = false);

    /// The nodes in travel order: the list given to `start` itself, not a copy.
    std::shared_ptr<Nodes> nodes;
    /// The object moved.
    std::shared_ptr<KrObject> object;
    /// Pixels per second.
    double speed = 0;
    /// The direction of travel computed last, in degrees: 0 up, 90 right, 180 down, -90 left.
    double angle = 0;
    /// Aim the object's centre at the nodes instead of its top-left corner.
    bool autoCenter = true;
    /// The manager updates only active paths.
    bool active = true;
    /// Called at each end of the list.
    Callback onComplete;
    /// Set when a `FORWARD` or `BACKWARD` path has reached its end, and by `cancel`.
    bool finished = false;
    /// The node being approached.
    std::int32_t _nodeIndex = 0;
    /// The mode, perhaps with one axis flag added.
    std::int32_t _mode = FORWARD;
    /// +1 or -1: the direction through the list.
    std::int32_t _inc = 1;
    /// Set the object's angle to the direction of travel.
    bool _autoRotate = false;
    /// Whether the path stands in the manager's list.
    bool inManager() const { return _inManager; }
    /// Where the path stands in the manager's list and running pass.
    const KrManagerSlot& slot() const { return _slot; }

    /// Aims the centre again; nothing else.
    virtual KrPath* reset();
    virtual KrPath* start(const std::shared_ptr<KrObject>& Target, const std::shared_ptr<Nodes>& NodeList,
                          double Speed = 100, std::int32_t Mode = FORWARD, bool AutoRotate = false);
    /// Registers the path and runs it from its first node (its last, going backward); a path
    /// without nodes stays registered but inactive. Makes the object immovable.
    virtual KrPath* restart();
    /// Jumps the object onto the node at `Index` (held within the list) and heads for the next.
    virtual void setNode(std::int32_t Index);
    /// One step of travel. A path that reaches its end is cancelled in the step, also when
    /// `onComplete` raises an error.
    virtual void update();
    /// Snaps the object onto the current node (with `Snap`), moves on to the next and handles
    /// the end of the list; returns the node now approached, or null.
    virtual KrPoint* advancePath(bool Snap = true);
    /// Finished, the object at rest and the path unregistered; the object stays immovable.
    virtual void cancel();
    /// Returns every node to the point pool and drops the nodes, the object and the callback;
    /// the path is not cancelled.
    void destroy() override;
    /// Appends a node from the point pool.
    virtual KrPath* add(double X, double Y);
    /// Inserts a node from the point pool; nothing for a negative index, the end for one past it.
    virtual KrPath* addAt(double X, double Y, std::int32_t Index);
    /// Appends the point itself (`AsReference`) or a pooled copy.
    virtual KrPath* addPoint(KrPoint* Point, bool AsReference = false);
    virtual KrPath* addPointAt(KrPoint* Point, std::int32_t Index, bool AsReference = false);
    /// Removes that very point; null when it is not a node.
    virtual KrPoint* remove(KrPoint* Point);
    /// Removes the node at `Index` (from the end when negative, -1 the last; one past the end is
    /// the last); null when there are no nodes.
    virtual KrPoint* removeAt(std::int32_t Index);
    virtual KrPoint* head();
    virtual KrPoint* tail();

private:
    std::shared_ptr<KrPath> self();
    Nodes& ownNodes();
    // The node at `_nodeIndex`, or null.
    KrPoint* current() const;
    // The reference point of the object into `_point`.
    void measure();
    // Lets a destroyed object go; true when there is an object to move.
    bool holdsObject();

    // The manager's list keeps the path's slot and unlists it when cleared; nothing else may,
    // or the list and the path would disagree.
    friend class KrManagerList<KrPath>;
    KrManagerSlot& managerSlot() { return _slot; }
    void leaveManager() { _inManager = false; }

    bool _inManager = false;
    KrManagerSlot _slot;
};

} // namespace kestrel
