#include "kestrel/system/KrQuadTree.hpp"

#include "kestrel/KrBasic.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrTypedGroup.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>

// The checking build tests the tree after every load and the pools after every query.
#ifdef KR_CHECKING
#define KR_QUADTREE_CHECKS 1
#endif

KIT_DEFINE_CLASS(kestrel::KrQuadTree, "kestrel.system.KrQuadTree")

namespace kestrel {

std::int32_t KrQuadTree::divisions = 6;
double KrQuadTree::_min = 0;
KrObject* KrQuadTree::_object = nullptr;
std::int32_t KrQuadTree::_list = KrQuadTree::A_LIST;
bool KrQuadTree::_useBothLists = false;
KrQuadTree::ProcessCallback KrQuadTree::_processingCallback;
KrQuadTree::NotifyCallback KrQuadTree::_notifyCallback;
std::uint64_t KrQuadTree::_generation = 0;
double KrQuadTree::_objectHullX = 0;
double KrQuadTree::_objectHullY = 0;
double KrQuadTree::_objectHullWidth = 0;
double KrQuadTree::_objectHullHeight = 0;
double KrQuadTree::_checkObjectHullX = 0;
double KrQuadTree::_checkObjectHullY = 0;
double KrQuadTree::_checkObjectHullWidth = 0;
double KrQuadTree::_checkObjectHullHeight = 0;
std::int32_t KrQuadTree::_NUM_CACHED_QUAD_TREES = 0;
KrQuadTree* KrQuadTree::_cachedTreesHead = nullptr;
std::vector<std::shared_ptr<KrObject>> KrQuadTree::_holders;
KrQuadTree* KrQuadTree::_queryRoot = nullptr;
bool KrQuadTree::_loading = false;
bool KrQuadTree::_executing = false;
std::vector<std::shared_ptr<KrQuadTree>> KrQuadTree::_storage;
std::vector<KrQuadTree::Entry> KrQuadTree::_entries;
std::size_t KrQuadTree::_firstB = 0;
std::vector<KrQuadTree::Node> KrQuadTree::_nodes;
std::vector<KrQuadTree*> KrQuadTree::_nodeTrees;
std::vector<KrQuadTree::NodeLists> KrQuadTree::_nodeLists;
std::vector<KrQuadTree::Placement> KrQuadTree::_placements;
std::vector<KrQuadTree::Entry> KrQuadTree::_slots;
std::vector<std::int32_t> KrQuadTree::_order;
std::vector<KrQuadTree::WalkNode> KrQuadTree::_walk;
std::vector<std::int32_t> KrQuadTree::_stack;
KrQuadTree::Boxes KrQuadTree::_boxes;
std::int32_t KrQuadTree::_leafDepth = -1;
KrQuadTree::LeafBounds KrQuadTree::_columns;
KrQuadTree::LeafBounds KrQuadTree::_rows;
std::vector<std::int32_t> KrQuadTree::_leafNodes;

namespace {

// Sets a flag for as long as it lives, so that the flag falls again however the scope is left.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : _flag(flag) { _flag = true; }
    ~ScopedFlag() { _flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& _flag;
};

// Dynamic types already known to be objects. A query tests every member it adds, and a cast
// through the class hierarchy per member would cost more than placing it.
constexpr std::size_t KNOWN_OBJECT_TYPES = 8;
const std::type_info* knownObjectTypes[KNOWN_OBJECT_TYPES] = {};
std::size_t nextKnownObjectType = 0;

KrObject* asObject(KrBasic& basic) {
    const std::type_info& type = typeid(basic);
    for (const std::type_info* known : knownObjectTypes) {
        if (known == &type) {
            return static_cast<KrObject*>(&basic);
        }
    }
    auto* object = dynamic_cast<KrObject*>(&basic);
    if (object == nullptr) {
        throw kit::Error("KrQuadTree: " + basic.getClass().name() +
                         " is neither an object nor a group and cannot be overlapped");
    }
    knownObjectTypes[nextKnownObjectType] = &type;
    nextKnownObjectType = (nextKnownObjectType + 1) % KNOWN_OBJECT_TYPES;
    return object;
}

// The children by quadrant: west and east, then the same below.
KrQuadTree* KrQuadTree::*const CHILDREN[4] = {&KrQuadTree::_northWestTree, &KrQuadTree::_northEastTree,
                                              &KrQuadTree::_southWestTree, &KrQuadTree::_southEastTree};

// The first box from `from` on that overlaps the given one, or `count`. Blocks of four are
// tested without branches, so that the compiler can test them side by side.
std::size_t firstOverlap(const double* left, const double* top, const double* right, const double* bottom,
                         std::size_t from, std::size_t count, double hullLeft, double hullTop,
                         double hullRight, double hullBottom) {
    std::size_t at = from;
    for (; at + 4 <= count; at += 4) {
        unsigned hits = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const bool hit = (hullRight > left[at + k]) & (hullLeft < right[at + k]) &
                             (hullBottom > top[at + k]) & (hullTop < bottom[at + k]);
            hits |= unsigned(hit) << k;
        }
        if (hits != 0) {
            return at + unsigned(__builtin_ctz(hits));
        }
    }
    for (; at < count; ++at) {
        if (hullRight > left[at] && hullLeft < right[at] && hullBottom > top[at] && hullTop < bottom[at]) {
            return at;
        }
    }
    return count;
}

#ifdef KR_QUADTREE_CHECKS

void fail(const std::string& what) {
    throw kit::Error("KrQuadTree invariant broken: " + what);
}

// Every entry of a node holds an object placed by its box, which lies in the node's rectangle,
// and the entries come in the order they were added.
void checkList(const KrQuadTree::EntryList& list, const KrQuadTree& node) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0 && list[i - 1].number >= list[i].number) {
            fail("a list is not in the order of adding");
        }
        const KrQuadTree::Entry& entry = list[i];
        if (entry.object == nullptr) {
            fail("a list holds an empty entry");
        }
        const KrObject& o = *entry.object;
        // Placed by its box at load; objects do not move before the walk.
        if (node._canSubdivide && (o.x + o.width < node.x || o.x > node.x + node.width ||
                                   o.y + o.height < node.y || o.y > node.y + node.height)) {
            fail("a node holds an object outside its rectangle");
        }
    }
}

// Every entry of a node is also held by each of its children.
void checkHeldByChild(const KrQuadTree::EntryList& parent, const KrQuadTree::EntryList& child) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < parent.size(); ++i) {
        while (at < child.size() && child[at].number < parent[i].number) {
            ++at;
        }
        if (at == child.size() || child[at].number != parent[i].number) {
            fail("a child does not hold its parent's objects");
        }
    }
}

void checkTree(const KrQuadTree& node) {
    if (!node.exists) {
        fail("a tree in use is marked as pooled");
    }
    checkList(node._listA, node);
    checkList(node._listB, node);
    for (const KrQuadTree* child :
         {node._northWestTree, node._northEastTree, node._southEastTree, node._southWestTree}) {
        if (child == nullptr) {
            continue;
        }
        if (!node._canSubdivide) {
            fail("a leaf has children");
        }
        if (child->width != node._halfWidth || child->height != node._halfHeight) {
            fail("a child is not a quadrant of its parent");
        }
        checkHeldByChild(node._listA, child->_listA);
        checkHeldByChild(node._listB, child->_listB);
        checkTree(*child);
    }
}

void checkPool() {
    std::int32_t trees = 0;
    for (const KrQuadTree* tree = KrQuadTree::_cachedTreesHead; tree != nullptr; tree = tree->next) {
        if (tree->exists || !tree->_listA.empty() || !tree->_listB.empty() ||
            tree->_northWestTree != nullptr) {
            fail("a pooled tree still holds objects or children");
        }
        ++trees;
    }
    if (trees != KrQuadTree::_NUM_CACHED_QUAD_TREES) {
        fail("the pool's count does not match its contents");
    }
}

#endif

} // namespace

KrQuadTree* KrQuadTree::recycle(double X, double Y, double Width, double Height, KrQuadTree* Parent) {
    KrQuadTree* tree = _cachedTreesHead;
    if (tree != nullptr) {
        _cachedTreesHead = tree->next;
        --_NUM_CACHED_QUAD_TREES;
        tree->next = nullptr;
    } else {
        _storage.push_back(make<KrQuadTree>());
        tree = _storage.back().get();
    }
    tree->reset(X, Y, Width, Height, Parent);
    return tree;
}

void KrQuadTree::clearCache() {
    while (_cachedTreesHead != nullptr) {
        KrQuadTree* tree = _cachedTreesHead;
        _cachedTreesHead = tree->next;
        tree->next = nullptr;
    }
    _NUM_CACHED_QUAD_TREES = 0;
}

bool KrQuadTree::isQueryRunning() {
    return _queryRoot != nullptr;
}

void KrQuadTree::staticInit() {
    clearCache();
    // A query cut short by the reset leaves its nodes with their holders, as trees of no query.
    for (KrQuadTree* tree : _nodeTrees) {
        tree->_ofQuery = false;
    }
    _queryRoot = nullptr;
    _loading = false;
    _executing = false;
    clearQueryArrays();
    _object = nullptr;
    _generation = 0;
    _processingCallback = nullptr;
    _notifyCallback = nullptr;
    _useBothLists = false;
    _list = A_LIST;
    divisions = 6;
    _min = 0;
}

void KrQuadTree::clearQueryArrays() {
    _holders.clear();
    _entries.clear();
    _nodes.clear();
    _nodeTrees.clear();
    _nodeLists.clear();
    _placements.clear();
    _order.clear();
    _walk.clear();
}

void KrQuadTree::reset(double X, double Y, double Width, double Height, KrQuadTree* Parent) {
    x = X;
    y = Y;
    width = Width;
    height = Height;
    exists = true;

    if (Parent != nullptr) {
        // Objects that cover the parent cover this quadrant as well.
        _listA = Parent->_listA;
        _listB = Parent->_listB;
    } else {
        _listA = EntryList();
        _listB = EntryList();
        // Fewer than one division would divide by zero (or, negative, subdivide without end).
        const double parts = 2.0 * std::max<std::int32_t>(divisions, 1);
        if (!std::isfinite(width) || !std::isfinite(height)) {
            // Halving never makes an infinite side smaller, and a NaN one compares with nothing:
            // such a world is not divided at all.
            _min = std::numeric_limits<double>::infinity();
        } else {
            // In floating point, as a 32-bit limit would wrap for a large world and let it divide
            // down to single pixels. Two sides whose sum leaves the doubles are divided first;
            // every other world keeps the sum, and with it the limit it always had.
            const double sum = width + height;
            const double limit = std::isfinite(sum) ? sum / parts : width / parts + height / parts;
            // With a limit of 0 every node could subdivide, down to where halving gives 0, and the
            // edges of a box cross twice as many nodes at every level: a world too small for its
            // divisions would never stop dividing.
            _min = std::max(std::floor(limit), 1.0);
        }
    }
    _canSubdivide = width > _min || height > _min;

    _northWestTree = nullptr;
    _northEastTree = nullptr;
    _southEastTree = nullptr;
    _southWestTree = nullptr;
    _leftEdge = x;
    _rightEdge = x + width;
    _halfWidth = width * 0.5;
    _midpointX = _leftEdge + _halfWidth;
    _topEdge = y;
    _bottomEdge = y + height;
    _halfHeight = height * 0.5;
    _midpointY = _topEdge + _halfHeight;
}

void KrQuadTree::load(const std::shared_ptr<KrBasic>& ObjectOrGroup1,
                      const std::shared_ptr<KrBasic>& ObjectOrGroup2, NotifyCallback NotifyCallback_,
                      ProcessCallback ProcessCallback_) {
    if (_queryRoot != nullptr) {
        throw kit::Error("KrQuadTree: an overlap query is already running; a query cannot be started from "
                         "inside another one's callback");
    }
    _queryRoot = this;
    _generation = 0;
    // Ends with load, even when a member turns out not to be an object.
    const ScopedFlag loading(_loading);
    clearQueryArrays();
    _listA = EntryList();
    _listB = EntryList();
    addNode(this, -1);
    prepareLeaves();
    add(ObjectOrGroup1, A_LIST);
    _firstB = _entries.size();
    if (ObjectOrGroup2) {
        add(ObjectOrGroup2, B_LIST);
        _useBothLists = true;
    } else {
        _useBothLists = false;
    }
    layOutLists();
    _notifyCallback = std::move(NotifyCallback_);
    _processingCallback = std::move(ProcessCallback_);
#ifdef KR_QUADTREE_CHECKS
    checkTree(*this);
#endif
}

void KrQuadTree::refresh(Entry& entry) {
    const KrObject& object = *entry.object;
    const double lastX = object.last != nullptr ? object.last->x : object.x;
    const double lastY = object.last != nullptr ? object.last->y : object.y;
    entry.left = object.x < lastX ? object.x : lastX;
    entry.top = object.y < lastY ? object.y : lastY;
    entry.right = entry.left + (std::abs(object.x - lastX) + object.width);
    entry.bottom = entry.top + (std::abs(object.y - lastY) + object.height);
    entry.collides = object.exists && object.allowCollisions > 0;
    entry.readAt = _generation;
}

void KrQuadTree::addMember(KrBasic& basic, std::shared_ptr<KrBasic>&& holder) {
    KrObject* object = asObject(basic);
    _object = object;
    if (!object->exists || object->allowCollisions == KrObject::NONE) {
        return;
    }
    // The holder's own reference is taken over: no count changes.
    _holders.emplace_back(std::move(holder), object);
    const auto number = static_cast<std::int32_t>(_entries.size());
    // Read while the object is at hand; `execute` reads it again, and `executeAsLoaded` trusts it.
    Entry& entry = _entries.emplace_back();
    entry.object = object;
    entry.number = number;
    refresh(entry);
    const double right = object->x + object->width;
    const double bottom = object->y + object->height;
    if (!placeInLeaf(number, object->x, object->y, right, bottom)) {
        place(0, number, object->x, object->y, right, bottom);
    }
}

void KrQuadTree::add(const std::shared_ptr<KrBasic>& ObjectOrGroup, std::int32_t List) {
    // The lists are laid out once, when loading ends; an object added later would be placed in
    // none of them and silently left out of the pairs.
    if (!_loading) {
        throw kit::Error("KrQuadTree: objects can only be added by load; a query's objects and their "
                         "nodes are fixed when load ends");
    }
    _list = List;
    if (!ObjectOrGroup) {
        return;
    }
    std::shared_ptr<KrGroupMembers> group;
    const std::int32_t kind = ObjectOrGroup->collisionType;
    if (kind == KrCollisionType::GROUP || kind == KrCollisionType::SPRITEGROUP) {
        group = KrGroup::resolveGroup(ObjectOrGroup);
    }
    if (!group) {
        addMember(*ObjectOrGroup, std::shared_ptr<KrBasic>(ObjectOrGroup));
        return;
    }
    // The group's own flag is not consulted: a group passed in contributes its members.
    const std::int32_t length = group->get_length();
    // A plain group's slots are read in place, and its objects asked for ahead of use, since
    // they lie apart in memory.
    const auto* plain = dynamic_cast<const KrTypedGroup<KrBasic>*>(group.get());
    const std::vector<std::shared_ptr<KrBasic>>* slots = plain != nullptr ? plain->members.get() : nullptr;
    constexpr std::int32_t OBJECT_AHEAD = 12;
    constexpr std::int32_t POINT_AHEAD = 6;
    for (std::int32_t i = 0; i < length; ++i) {
        std::shared_ptr<KrBasic> basic;
        if (slots != nullptr) {
            const auto count = static_cast<std::int32_t>(slots->size());
            if (i + OBJECT_AHEAD < count) {
                if (const KrBasic* ahead = (*slots)[static_cast<std::size_t>(i + OBJECT_AHEAD)].get()) {
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
                }
            }
            if (i + POINT_AHEAD < count) {
                const KrBasic* ahead = (*slots)[static_cast<std::size_t>(i + POINT_AHEAD)].get();
                // Only a plain object's point is worth asking for; other members are rare.
                if (ahead != nullptr && typeid(*ahead) == typeid(KrObject)) {
                    if (const KrPoint* last = static_cast<const KrObject*>(ahead)->last) {
                        __builtin_prefetch(&last->x);
                    }
                }
            }
            if (i < count) {
                basic = (*slots)[static_cast<std::size_t>(i)];
            }
        } else {
            basic = group->memberAt(i);
        }
        if (!basic || !basic->exists) {
            continue;
        }
        const std::int32_t memberKind = basic->collisionType;
        if (memberKind == KrCollisionType::GROUP || memberKind == KrCollisionType::SPRITEGROUP) {
            if (KrGroup::resolveGroup(basic)) {
                add(basic, List);
                continue;
            }
        }
        KrBasic& member = *basic;
        addMember(member, std::move(basic));
    }
}

std::int32_t KrQuadTree::addNode(KrQuadTree* tree, std::int32_t parent) {
    const auto number = static_cast<std::int32_t>(_nodes.size());
    const std::int32_t children = tree->_canSubdivide ? -1 : LEAF;
    tree->_ofQuery = true;
    _nodes.push_back(Node{tree->_leftEdge,
                          tree->_rightEdge,
                          tree->_topEdge,
                          tree->_bottomEdge,
                          tree->_midpointX,
                          tree->_midpointY,
                          {children, children, children, children}});
    _nodeTrees.push_back(tree);
    _nodeLists.push_back(NodeLists{parent, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    return number;
}

std::int32_t KrQuadTree::child(std::int32_t at, std::int32_t quadrant) {
    const std::int32_t existing = _nodes[static_cast<std::size_t>(at)].children[quadrant];
    if (existing >= 0) {
        return existing;
    }
    KrQuadTree* parent = _nodeTrees[static_cast<std::size_t>(at)];
    const bool east = (quadrant & 1) != 0;
    const bool south = (quadrant & 2) != 0;
    KrQuadTree* tree =
        recycle(east ? parent->_midpointX : parent->_leftEdge, south ? parent->_midpointY : parent->_topEdge,
                parent->_halfWidth, parent->_halfHeight, parent);
    parent->*CHILDREN[quadrant] = tree;
    const std::int32_t number = addNode(tree, at);
    _nodes[static_cast<std::size_t>(at)].children[quadrant] = number;
    return number;
}

void KrQuadTree::LeafBounds::build(double start, double length, std::int32_t depth) {
    // Each level's nodes as `reset` makes them: a child starts at its parent's edge or midpoint
    // and is half as long. A child's half of its parent runs from the child's low edge to the
    // parent's midpoint or high edge. The levels are made in the bounds' own arrays (and two
    // of the same room), so that a query allocates nothing once the tree's size has been seen.
    constexpr double INF = std::numeric_limits<double>::infinity();
    const std::size_t count = std::size_t(1) << depth;
    above.assign(count, -INF);
    below.assign(count, INF);
    _low.assign(count, start);
    _half.assign(count, length * 0.5);
    _high.assign(count, start + length);
    // Level d's node k lies at k << (depth - d); its children at the same place and half a
    // stride further, so going down a level from the last node back keeps every parent until
    // its children are made.
    for (std::int32_t d = 0; d < depth; ++d) {
        const std::size_t stride = count >> d;
        for (std::size_t at = count - stride;; at -= stride) {
            const double low = _low[at];
            const double high = _high[at];
            const double half = _half[at];
            const double mid = low + half;
            const std::size_t east = at + stride / 2;
            _low[east] = mid;
            _high[east] = mid + half;
            _half[east] = half * 0.5;
            above[east] = std::max(above[at], mid);
            below[east] = std::min(below[at], high);
            _high[at] = low + half;
            _half[at] = half * 0.5;
            above[at] = std::max(above[at], low);
            below[at] = std::min(below[at], mid);
            if (at == 0) {
                break;
            }
        }
    }
    origin = start;
    scale = static_cast<double>(count) / length;
    shortest = INF;
    for (std::size_t k = 0; k < count; ++k) {
        // Half a leaf: no node is short enough for such a box to cover it.
        shortest = std::min(shortest, (_high[k] - _low[k]) * 0.5);
    }
}

KrQuadTree::LeafBounds::Range KrQuadTree::LeafBounds::leavesOf(double low, double high) const {
    const double from = (low - origin) * scale;
    const double to = (high - origin) * scale;
    const auto count = static_cast<double>(above.size());
    // Also refuses NaN. A box the wrong way round may lie inside both halves of a node, of which
    // the descent takes the first: only the descent decides those.
    if (!(from >= 0 && to < count && low <= high && high - low < shortest)) {
        return {};
    }
    Range range{static_cast<std::int32_t>(from), static_cast<std::int32_t>(to)};
    // The division only guesses, as rounding may put a box beside the leaf whose half it
    // overlaps: the guess stands when it reaches its leaves and neither neighbour.
    for (std::int32_t leaf = range.first; leaf <= range.last; ++leaf) {
        if (!reaches(leaf, low, high)) {
            return {};
        }
    }
    if ((range.first > 0 && reaches(range.first - 1, low, high)) ||
        (range.last + 1 < static_cast<std::int32_t>(above.size()) && reaches(range.last + 1, low, high))) {
        return {};
    }
    return range;
}

void KrQuadTree::prepareLeaves() {
    // Every leaf lies at the same depth, since both sides halve together.
    constexpr std::int32_t DEEPEST = 8;
    _leafDepth = -1;
    double side = width;
    double otherSide = height;
    std::int32_t depth = 0;
    while ((side > _min || otherSide > _min) && depth <= DEEPEST) {
        side *= 0.5;
        otherSide *= 0.5;
        ++depth;
    }
    if (depth > DEEPEST || !(width > 0) || !(height > 0) || !std::isfinite(width + height + x + y)) {
        return;
    }
    _leafDepth = depth;
    _columns.build(x, width, depth);
    _rows.build(y, height, depth);
    _leafNodes.assign(std::size_t(1) << (2 * depth), -1);
}

bool KrQuadTree::placeInLeaf(std::int32_t entry, double left, double top, double right, double bottom) {
    if (_leafDepth < 0) {
        return false;
    }
    const LeafBounds::Range columns = _columns.leavesOf(left, right);
    const LeafBounds::Range rows = _rows.leavesOf(top, bottom);
    if (columns.last < columns.first || rows.last < rows.first) {
        return false;
    }
    for (std::int32_t row = rows.first; row <= rows.last; ++row) {
        for (std::int32_t column = columns.first; column <= columns.last; ++column) {
            std::int32_t& leaf =
                _leafNodes[(static_cast<std::size_t>(row) << _leafDepth) + static_cast<std::size_t>(column)];
            if (leaf < 0) {
                // Made the way the descent makes it: every node on the way, from the top.
                std::int32_t at = 0;
                for (std::int32_t shift = _leafDepth - 1; shift >= 0; --shift) {
                    at = child(at, ((column >> shift) & 1) + 2 * ((row >> shift) & 1));
                }
                leaf = at;
            }
            addPlacement(leaf, entry);
        }
    }
    return true;
}

void KrQuadTree::addPlacement(std::int32_t node, std::int32_t entry) {
    _placements.push_back(Placement{node, entry});
    ++_nodeLists[static_cast<std::size_t>(node)].placed[_list];
}

void KrQuadTree::place(std::int32_t at, std::int32_t entry, double left, double top, double right,
                       double bottom) {
    // Down through the quadrants that hold the whole box, without a call per level; the tests
    // are combined without branches, as which quadrant a box falls in is not predictable.
    for (;;) {
        const Node& node = _nodes[static_cast<std::size_t>(at)];
        if (node.children[0] == LEAF ||
            (node.left >= left && node.right <= right && node.top >= top && node.bottom <= bottom)) {
            addPlacement(at, entry);
            return;
        }
        const bool inLeft = (left > node.left) & (right < node.midpointX);
        const bool inRight = (left > node.midpointX) & (right < node.right);
        const bool inTop = (top > node.top) & (bottom < node.midpointY);
        const bool inBottom = (top > node.midpointY) & (bottom < node.bottom);
        if (!((inLeft | inRight) & (inTop | inBottom))) {
            break;
        }
        // A box of negative width or height can lie inside both halves: west is tried before
        // east, and north before south.
        at = child(at, std::int32_t(!inLeft) + 2 * std::int32_t(!inTop));
    }

    // Across a midline: into every quadrant the box overlaps.
    const Node& node = _nodes[static_cast<std::size_t>(at)];
    const bool west = right > node.left && left < node.midpointX;
    const bool east = right > node.midpointX && left < node.right;
    const bool north = bottom > node.top && top < node.midpointY;
    const bool south = bottom > node.midpointY && top < node.bottom;
    // North-west, north-east, south-east, south-west.
    const bool into[4] = {west && north, east && north, west && south, east && south};
    for (const std::int32_t quadrant : {0, 1, 3, 2}) {
        if (into[quadrant]) {
            place(child(at, quadrant), entry, left, top, right, bottom);
        }
    }
}

void KrQuadTree::layOutLists() {
    // The walk: every node depth first, north-west, north-east, south-east, then south-west.
    _order.clear();
    _stack.clear();
    _stack.push_back(0);
    while (!_stack.empty()) {
        const std::int32_t at = _stack.back();
        _stack.pop_back();
        _order.push_back(at);
        const Node& node = _nodes[static_cast<std::size_t>(at)];
        for (const std::int32_t quadrant : {2, 3, 1, 0}) {
            if (node.children[quadrant] >= 0) {
                _stack.push_back(node.children[quadrant]);
            }
        }
    }
    // A node holds its parent's list and its own placings merged by order of adding. When
    // either is empty it shares the other's run, so only the nodes below a node that holds
    // objects of its own, and holding some themselves, need a run of their own, made by merging
    // the two. The runs lie in the order of the walk, a node's list A before its list B; the
    // placings to be merged wait after them.
    std::int32_t total = 0;
    for (const std::int32_t at : _order) {
        NodeLists& lists = _nodeLists[static_cast<std::size_t>(at)];
        for (const std::int32_t list : {A_LIST, B_LIST}) {
            const std::int32_t inherited =
                lists.parent < 0 ? 0 : _nodeLists[static_cast<std::size_t>(lists.parent)].held[list];
            lists.held[list] = inherited + lists.placed[list];
            if (lists.placed[list] == 0) {
                lists.heldAt[list] =
                    inherited == 0 ? total : _nodeLists[static_cast<std::size_t>(lists.parent)].heldAt[list];
                continue;
            }
            lists.heldAt[list] = total;
            lists.placedAt[list] = total;
            total += lists.held[list];
        }
    }
    std::int32_t end = total;
    for (const std::int32_t at : _order) {
        NodeLists& lists = _nodeLists[static_cast<std::size_t>(at)];
        for (const std::int32_t list : {A_LIST, B_LIST}) {
            if (lists.placed[list] != 0 && lists.held[list] != lists.placed[list]) {
                lists.placedAt[list] = end;
                end += lists.placed[list];
            }
        }
    }
    _slots.resize(static_cast<std::size_t>(end));
    Entry* slots = _slots.data();
    const auto firstB = static_cast<std::int32_t>(_firstB);
    for (const Placement& placement : _placements) {
        NodeLists& lists = _nodeLists[static_cast<std::size_t>(placement.node)];
        const std::int32_t list = placement.entry < firstB ? A_LIST : B_LIST;
        slots[lists.placedAt[list] + lists.filled[list]++] =
            _entries[static_cast<std::size_t>(placement.entry)];
    }
    // The merges and the trees in the order the nodes were made, parents before children, which
    // is the order the trees lie in memory; the walk in its own order after.
    const auto byNumber = [](const Entry& a, const Entry& b) { return a.number < b.number; };
    for (std::size_t n = 0; n < _nodeLists.size(); ++n) {
        const NodeLists& lists = _nodeLists[n];
        for (const std::int32_t list : {A_LIST, B_LIST}) {
            if (lists.held[list] != lists.placed[list] && lists.placed[list] != 0) {
                const NodeLists& parent = _nodeLists[static_cast<std::size_t>(lists.parent)];
                const Entry* inherited = slots + parent.heldAt[list];
                const Entry* own = slots + lists.placedAt[list];
                std::merge(inherited, inherited + parent.held[list], own, own + lists.placed[list],
                           slots + lists.heldAt[list], byNumber);
            }
        }
        KrQuadTree& tree = *_nodeTrees[n];
        tree._listA = heldList(lists, A_LIST);
        tree._listB = heldList(lists, B_LIST);
    }
    _walk.clear();
    for (const std::int32_t at : _order) {
        const NodeLists& lists = _nodeLists[static_cast<std::size_t>(at)];
        const WalkNode node{heldList(lists, A_LIST), heldList(lists, B_LIST)};
        if (hasPairs(node.a, node.b)) {
            _walk.push_back(node);
        }
    }
}

KrQuadTree::EntryList KrQuadTree::heldList(const NodeLists& lists, std::int32_t list) {
    EntryList held;
    held._entries = _slots.data() + lists.heldAt[list];
    held._size = static_cast<std::size_t>(lists.held[list]);
    return held;
}

bool KrQuadTree::hasPairs(const EntryList& listA, const EntryList& listB) {
    return _useBothLists ? !listA.empty() && !listB.empty() : listA.size() > 1;
}

void KrQuadTree::prefetchObjects(const EntryList& list, bool points) {
    // Enough to cover the node's first tests; a long list asks for the rest as it goes.
    constexpr std::size_t MOST = 24;
    const std::size_t count = std::min(list.size(), MOST);
    for (std::size_t i = 0; i < count; ++i) {
        const KrObject* object = list[i].object;
        if (!points) {
            __builtin_prefetch(object);
            __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
        } else if (const KrPoint* last = object->last) {
            __builtin_prefetch(&last->x);
        }
    }
}

bool KrQuadTree::execute() {
    // The objects may have changed since load, or since an earlier execute: every entry is read
    // again before it is used.
    return executeReading(true);
}

bool KrQuadTree::executeAsLoaded() {
    return executeReading(false);
}

bool KrQuadTree::executeReading(bool readAgain) {
    // Every walk shares the statics of the running one, which would test its lists again from
    // inside a callback, without end.
    if (_executing) {
        throw kit::Error("KrQuadTree: execute cannot run from inside a callback of a tree being executed");
    }
    const ScopedFlag executing(_executing);
    if (readAgain) {
        ++_generation;
    }
    return this == _queryRoot ? walk() : executeNode();
}

bool KrQuadTree::walk() {
    // The loaded tree is walked in the order laid out when loading ended. Once the entries are
    // stale (after a callback, or from the start of `execute`) every one is read again from its
    // object, so the objects of the nodes ahead are asked for before they are needed: four nodes
    // ahead, then their points two ahead.
    bool overlapProcessed = false;
    const std::size_t count = _walk.size();
    for (std::size_t w = 0; w < count; ++w) {
        if (_generation != 0) {
            if (w + 4 < count) {
                prefetchObjects(_walk[w + 4].a, false);
                prefetchObjects(_walk[w + 4].b, false);
            }
            if (w + 2 < count) {
                prefetchObjects(_walk[w + 2].a, true);
                prefetchObjects(_walk[w + 2].b, true);
            }
        }
        if (testPairs(_walk[w].a, _walk[w].b)) {
            overlapProcessed = true;
        }
    }
    return overlapProcessed;
}

bool KrQuadTree::executeNode() {
    bool overlapProcessed = false;
    if (hasPairs(_listA, _listB)) {
        overlapProcessed = testPairs(_listA, _listB);
    }
    for (KrQuadTree* child : {_northWestTree, _northEastTree, _southEastTree, _southWestTree}) {
        if (child != nullptr && child->executeNode()) {
            overlapProcessed = true;
        }
    }
    return overlapProcessed;
}

void KrQuadTree::copyBoxes(const EntryList& list, std::size_t from, std::size_t to) {
    // Stale entries are read again from their objects: ask for the memory a few entries ahead,
    // the object first and its last point once the object is there.
    constexpr std::size_t OBJECT_AHEAD = 8;
    constexpr std::size_t POINT_AHEAD = 4;
    const std::uint64_t now = _generation;
    const std::size_t size = list.size();
    constexpr double NO_BOX = std::numeric_limits<double>::quiet_NaN();
    Boxes& boxes = _boxes;
    for (std::size_t at = from; at < to; ++at) {
        if (at + OBJECT_AHEAD < size && list[at + OBJECT_AHEAD].readAt != now) {
            const char* object = reinterpret_cast<const char*>(list[at + OBJECT_AHEAD].object);
            __builtin_prefetch(object);
            __builtin_prefetch(object + 64);
        }
        if (at + POINT_AHEAD < size && list[at + POINT_AHEAD].readAt != now) {
            if (const KrPoint* last = list[at + POINT_AHEAD].object->last) {
                __builtin_prefetch(&last->x);
            }
        }
        Entry& entry = list[at];
        if (entry.readAt != now) {
            refresh(entry);
        }
        const bool collides = entry.collides;
        boxes.left[at] = collides ? entry.left : NO_BOX;
        boxes.top[at] = collides ? entry.top : NO_BOX;
        boxes.right[at] = collides ? entry.right : NO_BOX;
        boxes.bottom[at] = collides ? entry.bottom : NO_BOX;
        boxes.entries[at] = &entry;
    }
}

bool KrQuadTree::testPairs(const EntryList& listA, const EntryList& listB) {
    const bool both = _useBothLists;
    const EntryList& candidates = both ? listB : listA;
    const std::size_t count = candidates.size();
    const std::size_t rows = both ? listA.size() : listA.size() - 1;
    Boxes& boxes = _boxes;
    if (boxes.left.size() < count) {
        boxes.left.resize(count);
        boxes.top.resize(count);
        boxes.right.resize(count);
        boxes.bottom.resize(count);
        boxes.entries.resize(count);
    }
    // The boxes from `freshFrom` to `freshTo` were copied in generation `freshAt`. They are
    // copied a few at a time as the tests reach them, since a callback makes every box after
    // its pair stale again.
    constexpr std::size_t STEP = 16;
    std::size_t freshFrom = 0;
    std::size_t freshTo = 0;
    std::uint64_t freshAt = _generation;
    bool overlapProcessed = false;
    for (std::size_t i = 0; i < rows; ++i) {
        Entry& row = listA[i];
        if (row.readAt != _generation) {
            refresh(row);
        }
        KrObject* const object = row.object;
        _object = object;
        if (!row.collides) {
            continue;
        }
        // The object's box as it stands before its tests; what its callbacks do to it shows in
        // its later rows only.
        const double hullLeft = row.left;
        const double hullTop = row.top;
        const double hullRight = row.right;
        const double hullBottom = row.bottom;
        _objectHullX = hullLeft;
        _objectHullY = hullTop;
        _objectHullWidth = hullRight - hullLeft;
        _objectHullHeight = hullBottom - hullTop;
        std::size_t at = both ? 0 : i + 1;
        if (freshAt != _generation || at > freshTo) {
            freshFrom = at;
            freshTo = at;
            freshAt = _generation;
        } else if (at < freshFrom) {
            copyBoxes(candidates, at, freshFrom);
            freshFrom = at;
        }
        while (at < count) {
            if (at == freshTo) {
                freshTo = std::min(count, freshTo + STEP);
                copyBoxes(candidates, at, freshTo);
            }
            at = firstOverlap(boxes.left.data(), boxes.top.data(), boxes.right.data(), boxes.bottom.data(),
                              at, freshTo, hullLeft, hullTop, hullRight, hullBottom);
            if (at == freshTo) {
                continue;
            }
            const Entry& hit = *boxes.entries[at];
            if (hit.object == object) {
                ++at;
                continue;
            }
            const std::shared_ptr<KrObject>& other = _holders[static_cast<std::size_t>(hit.number)];
            _checkObjectHullX = boxes.left[at];
            _checkObjectHullY = boxes.top[at];
            _checkObjectHullWidth = boxes.right[at] - boxes.left[at];
            _checkObjectHullHeight = boxes.bottom[at] - boxes.top[at];
            // Whatever the callbacks do, every entry read before them is read again before its
            // next use.
            ++_generation;
            const std::shared_ptr<KrObject>& holder = _holders[static_cast<std::size_t>(row.number)];
            if (!_processingCallback || _processingCallback(holder, other)) {
                overlapProcessed = true;
                if (_notifyCallback) {
                    _notifyCallback(holder, other);
                }
            }
            // A callback that killed the object (or made it stop colliding) ends its part in the query.
            if (!object->exists || object->allowCollisions <= 0) {
                break;
            }
            ++at;
            freshFrom = at;
            freshTo = at;
            freshAt = _generation;
        }
    }
    return overlapProcessed;
}

void KrQuadTree::destroy() {
    // A second destroy would put the tree on the pool twice.
    if (!exists) {
        return;
    }
    const bool endsQuery = _queryRoot == this;
    // Ending the query would free the lists being walked and the references the callback holds.
    if (endsQuery && _executing) {
        throw kit::Error("KrQuadTree: a query cannot be destroyed from inside its own callback");
    }
    // The root returns every node of its query, whoever holds it by then: one put back early
    // would be handed to another holder and then taken from it, and its lists may be the ones
    // being walked.
    if (_ofQuery && !endsQuery) {
        throw kit::Error("KrQuadTree: a node of a running query goes back to the pool with its root; "
                         "destroy the root to end the query");
    }
    if (endsQuery) {
        // The query's nodes go back latest made first, so that the next query takes them in the
        // order this one did: the order they were first allocated in, which keeps its walk
        // through them going forward in memory. A node's children were made after it.
        for (std::size_t n = _nodeTrees.size(); n-- > 1;) {
            if (_nodeTrees[n]->exists) {
                _nodeTrees[n]->returnToPool();
            }
        }
    }
    for (KrQuadTree** child : {&_northWestTree, &_northEastTree, &_southWestTree, &_southEastTree}) {
        if (*child != nullptr) {
            (*child)->destroy();
        }
    }
    // Only the end of the running query forgets its state: a tree destroyed while another query
    // runs must leave that query's object and callbacks alone.
    if (endsQuery || _queryRoot == nullptr) {
        _object = nullptr;
        _processingCallback = nullptr;
        _notifyCallback = nullptr;
    }
    returnToPool();
    if (endsQuery) {
        _queryRoot = nullptr;
        // The arrays keep their room for the next query.
        clearQueryArrays();
#ifdef KR_QUADTREE_CHECKS
        checkPool();
#endif
    }
}

void KrQuadTree::returnToPool() {
    _ofQuery = false;
    _listA = EntryList();
    _listB = EntryList();
    _northWestTree = nullptr;
    _northEastTree = nullptr;
    _southEastTree = nullptr;
    _southWestTree = nullptr;
    exists = false;
    next = _cachedTreesHead;
    _cachedTreesHead = this;
    ++_NUM_CACHED_QUAD_TREES;
    KrRect::destroy();
}

} // namespace kestrel
