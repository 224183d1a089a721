#include "kestrel/system/KrQuadTree.hpp"

#include "kestrel/KrBasic.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrTypedGroup.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

// The checking build tests the tree after every load and the pools after every query.
#ifdef KR_CHECKING
#define KR_QUADTREE_CHECKS 1
#endif

KIT_DEFINE_CLASS(kestrel::KrQuadTree, "kestrel.system.KrQuadTree")

namespace kestrel {

std::int32_t KrQuadTree::divisions = 6;
std::int32_t KrQuadTree::_min = 0;
KrObject* KrQuadTree::_object = nullptr;
double KrQuadTree::_objectLeftEdge = 0;
double KrQuadTree::_objectTopEdge = 0;
double KrQuadTree::_objectRightEdge = 0;
double KrQuadTree::_objectBottomEdge = 0;
std::int32_t KrQuadTree::_list = KrQuadTree::A_LIST;
bool KrQuadTree::_useBothLists = false;
KrQuadTree::ProcessCallback KrQuadTree::_processingCallback;
KrQuadTree::NotifyCallback KrQuadTree::_notifyCallback;
KrQuadTree::EntryList* KrQuadTree::_iteratedList = nullptr;
std::size_t KrQuadTree::_iterator = 0;
std::uint64_t KrQuadTree::_callbacksRun = 0;
KrQuadTree::Entry KrQuadTree::_entry;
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
std::vector<std::shared_ptr<KrBasic>> KrQuadTree::_holders;
KrQuadTree* KrQuadTree::_queryRoot = nullptr;
std::vector<std::shared_ptr<KrQuadTree>> KrQuadTree::_storage;

namespace {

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

// Once a callback has run, every entry is read again from its object before use: ask for the
// memory a few entries ahead, the object first and its last point once the object is there, so
// that the walk does not wait for each object in turn.
void prefetchStale(const KrQuadTree::EntryList& list, std::size_t at, std::uint64_t now) {
    constexpr std::size_t OBJECT_AHEAD = 8;
    constexpr std::size_t POINT_AHEAD = 4;
    if (at + OBJECT_AHEAD < list.size() && list[at + OBJECT_AHEAD].readAt != now) {
        const char* object = reinterpret_cast<const char*>(list[at + OBJECT_AHEAD].object);
        __builtin_prefetch(object);
        __builtin_prefetch(object + 64);
    }
    if (at + POINT_AHEAD < list.size() && list[at + POINT_AHEAD].readAt != now) {
        if (const KrPoint* last = list[at + POINT_AHEAD].object->last) {
            __builtin_prefetch(&last->x);
        }
    }
}

std::shared_ptr<KrObject> shared(KrObject* object) {
    return std::static_pointer_cast<KrObject>(object->shared_from_this());
}

#ifdef KR_QUADTREE_CHECKS

void fail(const std::string& what) {
    throw kit::Error("KrQuadTree invariant broken: " + what);
}

// Every entry of a node holds an object placed by its box, which lies in the node's rectangle.
void checkList(const KrQuadTree::EntryList& list, const KrQuadTree& node) {
    for (const KrQuadTree::Entry& entry : list) {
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

// Every object of a node is also held by each of its children, in the same order.
void checkHeldByChild(const KrQuadTree::EntryList& parent, const KrQuadTree::EntryList& child) {
    auto item = child.begin();
    for (const KrQuadTree::Entry& wanted : parent) {
        while (item != child.end() && item->object != wanted.object) {
            ++item;
        }
        if (item == child.end()) {
            fail("a child does not hold its parent's objects in order");
        }
        ++item;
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
    _queryRoot = nullptr;
    _holders.clear();
    _object = nullptr;
    _iteratedList = nullptr;
    _iterator = 0;
    _callbacksRun = 0;
    _processingCallback = nullptr;
    _notifyCallback = nullptr;
    _useBothLists = false;
    _list = A_LIST;
    divisions = 6;
    _min = 0;
}

void KrQuadTree::reset(double X, double Y, double Width, double Height, KrQuadTree* Parent) {
    x = X;
    y = Y;
    width = Width;
    height = Height;
    exists = true;

    if (Parent != nullptr) {
        // Objects that cover the parent cover this quadrant as well.
        _listA.assign(Parent->_listA.begin(), Parent->_listA.end());
        _listB.assign(Parent->_listB.begin(), Parent->_listB.end());
    } else {
        _listA.clear();
        _listB.clear();
        // Fewer than one division would divide by zero (or, negative, subdivide without end).
        const double parts = 2.0 * std::max<std::int32_t>(divisions, 1);
        _min = KrNumber::floorInt((width + height) / parts);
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
    _callbacksRun = 0;
    add(ObjectOrGroup1, A_LIST);
    if (ObjectOrGroup2) {
        add(ObjectOrGroup2, B_LIST);
        _useBothLists = true;
    } else {
        _useBothLists = false;
    }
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
    entry.readAt = _callbacksRun;
}

void KrQuadTree::addMember(KrBasic& basic, std::shared_ptr<KrBasic>&& holder) {
    KrObject* object = asObject(basic);
    _object = object;
    if (!object->exists || object->allowCollisions == KrObject::NONE) {
        return;
    }
    _holders.push_back(std::move(holder));
    _objectLeftEdge = object->x;
    _objectTopEdge = object->y;
    _objectRightEdge = object->x + object->width;
    _objectBottomEdge = object->y + object->height;
    _entry.object = object;
    refresh(_entry);
    addObject();
}

void KrQuadTree::add(const std::shared_ptr<KrBasic>& ObjectOrGroup, std::int32_t List) {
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
    // A plain group's slots are read in place, a few members ahead of use, since the objects lie
    // apart in memory and every one is read; other groups through their slot view.
    const auto* plain = dynamic_cast<const KrTypedGroup<KrBasic>*>(group.get());
    const std::vector<std::shared_ptr<KrBasic>>* slots = plain != nullptr ? plain->members.get() : nullptr;
    constexpr std::int32_t AHEAD = 8;
    for (std::int32_t i = 0; i < length; ++i) {
        std::shared_ptr<KrBasic> basic;
        if (slots != nullptr) {
            const auto count = static_cast<std::int32_t>(slots->size());
            if (i + AHEAD < count) {
                if (const KrBasic* ahead = (*slots)[static_cast<std::size_t>(i + AHEAD)].get()) {
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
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

void KrQuadTree::addObject() {
    // Kept in locals: the statics do not change while one object is placed.
    const double left = _objectLeftEdge;
    const double top = _objectTopEdge;
    const double right = _objectRightEdge;
    const double bottom = _objectBottomEdge;

    // Down through the quadrants that hold the whole box, without a call per level; the tests
    // are combined without branches, as which quadrant a box falls in is not predictable.
    KrQuadTree* node = this;
    for (;;) {
        if (!node->_canSubdivide || (node->_leftEdge >= left && node->_rightEdge <= right &&
                                     node->_topEdge >= top && node->_bottomEdge <= bottom)) {
            node->addToList();
            return;
        }
        const bool inLeft = (left > node->_leftEdge) & (right < node->_midpointX);
        const bool inRight = (left > node->_midpointX) & (right < node->_rightEdge);
        const bool inTop = (top > node->_topEdge) & (bottom < node->_midpointY);
        const bool inBottom = (top > node->_midpointY) & (bottom < node->_bottomEdge);
        if (!((inLeft | inRight) & (inTop | inBottom))) {
            break;
        }
        // A box of negative width or height can lie inside both halves: west is tried before
        // east, and north before south.
        const bool east = !inLeft;
        const bool south = !inTop;
        const int quadrant = int(east) + 2 * int(south);
        KrQuadTree*& child = node->*CHILDREN[quadrant];
        if (child == nullptr) {
            child =
                recycle(east ? node->_midpointX : node->_leftEdge, south ? node->_midpointY : node->_topEdge,
                        node->_halfWidth, node->_halfHeight, node);
        }
        node = child;
    }

    // Across a midline: into every quadrant the box overlaps.
    const bool west = right > node->_leftEdge && left < node->_midpointX;
    const bool east = right > node->_midpointX && left < node->_rightEdge;
    const bool north = bottom > node->_topEdge && top < node->_midpointY;
    const bool south = bottom > node->_midpointY && top < node->_bottomEdge;
    if (west && north) {
        node->addToChild(node->_northWestTree, node->_leftEdge, node->_topEdge);
    }
    if (east && north) {
        node->addToChild(node->_northEastTree, node->_midpointX, node->_topEdge);
    }
    if (east && south) {
        node->addToChild(node->_southEastTree, node->_midpointX, node->_midpointY);
    }
    if (west && south) {
        node->addToChild(node->_southWestTree, node->_leftEdge, node->_midpointY);
    }
}

void KrQuadTree::addToChild(KrQuadTree*& child, double X, double Y) {
    if (child == nullptr) {
        child = recycle(X, Y, _halfWidth, _halfHeight, this);
    }
    child->addObject();
}

void KrQuadTree::addToList() {
    (_list == A_LIST ? _listA : _listB).push_back(_entry);
    if (!_canSubdivide) {
        return;
    }
    if (_northWestTree != nullptr) {
        _northWestTree->addToList();
    }
    if (_northEastTree != nullptr) {
        _northEastTree->addToList();
    }
    if (_southEastTree != nullptr) {
        _southEastTree->addToList();
    }
    if (_southWestTree != nullptr) {
        _southWestTree->addToList();
    }
}

bool KrQuadTree::execute() {
    bool overlapProcessed = false;
    EntryList* const candidates = _useBothLists ? &_listB : &_listA;
    for (std::size_t i = 0; i < _listA.size(); ++i) {
        prefetchStale(_listA, i, _callbacksRun);
        Entry& entry = _listA[i];
        if (entry.readAt != _callbacksRun) {
            refresh(entry);
        }
        _object = entry.object;
        _entry = entry;
        _iteratedList = candidates;
        _iterator = _useBothLists ? 0 : i + 1;
        if (entry.collides && _iterator < candidates->size() && overlapNode()) {
            overlapProcessed = true;
        }
    }
    if (_northWestTree != nullptr && _northWestTree->execute()) {
        overlapProcessed = true;
    }
    if (_northEastTree != nullptr && _northEastTree->execute()) {
        overlapProcessed = true;
    }
    if (_southEastTree != nullptr && _southEastTree->execute()) {
        overlapProcessed = true;
    }
    if (_southWestTree != nullptr && _southWestTree->execute()) {
        overlapProcessed = true;
    }
    return overlapProcessed;
}

bool KrQuadTree::overlapNode() {
    KrObject* const object = _object;
    // The object's box as it stands now: `execute` leaves its entry in `_entry`.
    if (_entry.object != object || _entry.readAt != _callbacksRun) {
        _entry.object = object;
        refresh(_entry);
    }
    const double hullX = _entry.left;
    const double hullY = _entry.top;
    const double hullRight = _entry.right;
    const double hullBottom = _entry.bottom;
    _objectHullX = hullX;
    _objectHullY = hullY;
    _objectHullWidth = hullRight - hullX;
    _objectHullHeight = hullBottom - hullY;
    if (!_entry.collides) {
        return false;
    }

    bool overlapProcessed = false;
    EntryList& list = *_iteratedList;
    for (; _iterator < list.size(); ++_iterator) {
        prefetchStale(list, _iterator, _callbacksRun);
        Entry& check = list[_iterator];
        if (check.readAt != _callbacksRun) {
            refresh(check);
        }
        if (!(hullRight > check.left && hullX < check.right && hullBottom > check.top &&
              hullY < check.bottom) ||
            !check.collides || check.object == object) {
            continue;
        }
        _checkObjectHullX = check.left;
        _checkObjectHullY = check.top;
        _checkObjectHullWidth = check.right - check.left;
        _checkObjectHullHeight = check.bottom - check.top;
        KrObject* const other = check.object;
        const std::size_t current = _iterator;
        // Whatever the callbacks do, every entry read before them is read again before its next use.
        ++_callbacksRun;
        if (!_processingCallback || _processingCallback(shared(object), shared(other))) {
            overlapProcessed = true;
            if (_notifyCallback) {
                _notifyCallback(shared(object), shared(other));
            }
        }
        _iteratedList = &list;
        _iterator = current;
        // A callback that killed the object (or made it stop colliding) ends its part in the query.
        if (!object->exists || object->allowCollisions <= 0) {
            break;
        }
    }
    return overlapProcessed;
}

void KrQuadTree::destroy() {
    // A second destroy would put the tree on the pool twice.
    if (!exists) {
        return;
    }
    // The arrays keep their room for the tree's next use.
    _listA.clear();
    _listB.clear();
    for (KrQuadTree** child : {&_northWestTree, &_northEastTree, &_southWestTree, &_southEastTree}) {
        if (*child != nullptr) {
            (*child)->destroy();
            *child = nullptr;
        }
    }
    // Only the end of the running query forgets its state: a tree destroyed while another query
    // runs must leave that query's object and callbacks alone.
    const bool endsQuery = _queryRoot == this;
    if (endsQuery || _queryRoot == nullptr) {
        _object = nullptr;
        _entry.object = nullptr;
        _iteratedList = nullptr;
        _processingCallback = nullptr;
        _notifyCallback = nullptr;
    }
    exists = false;
    next = _cachedTreesHead;
    _cachedTreesHead = this;
    ++_NUM_CACHED_QUAD_TREES;
    KrRect::destroy();
    if (endsQuery) {
        _queryRoot = nullptr;
        _holders.clear();
#ifdef KR_QUADTREE_CHECKS
        checkPool();
#endif
    }
}

} // namespace kestrel
