#include "kestrel/system/KrQuadTree.hpp"

#include "kestrel/KrBasic.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrTypedGroup.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kestrel/system/KrList.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

// The sanitized build checks the tree after every load and the pools after every query.
#if defined(__SANITIZE_ADDRESS__)
#define KR_QUADTREE_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KR_QUADTREE_CHECKS 1
#endif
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
KrList* KrQuadTree::_iterator = nullptr;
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

void prefetchObjects(const KrList* head) {
    for (const KrList* node = head; node != nullptr; node = node->next) {
        if (node->object != nullptr) {
            __builtin_prefetch(node->object);
            __builtin_prefetch(reinterpret_cast<const char*>(node->object) + 64);
        }
    }
    for (const KrList* node = head; node != nullptr; node = node->next) {
        if (node->object != nullptr && node->object->last != nullptr) {
            __builtin_prefetch(node->object->last);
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

// A list in use: a head, nodes in use, the tail at its end; an empty list is one empty head.
void checkList(const KrList* head, const KrList* tail, const KrQuadTree& node) {
    if (head == nullptr || tail == nullptr) {
        fail("a node in use has no list");
    }
    if (head->object == nullptr) {
        if (head != tail || head->next != nullptr) {
            fail("an empty list has more than its head");
        }
        return;
    }
    const KrList* last = nullptr;
    for (const KrList* item = head; item != nullptr; item = item->next) {
        if (!item->exists || item->object == nullptr) {
            fail("a list holds a pooled or empty node");
        }
        const KrObject& o = *item->object;
        // Placed by its box at load; objects do not move before the walk.
        if (o.x + o.width < node.x || o.x > node.x + node.width || o.y + o.height < node.y ||
            o.y > node.y + node.height) {
            if (node._canSubdivide) {
                fail("a node holds an object outside its rectangle");
            }
        }
        last = item;
    }
    if (last != tail) {
        fail("a list's tail is not its last node");
    }
}

// Every object of a node is also held by each of its children, in the same order.
void checkHeldByChild(const KrList* parent, const KrList* child) {
    if (parent->object == nullptr) {
        return;
    }
    const KrList* item = child;
    for (const KrList* wanted = parent; wanted != nullptr; wanted = wanted->next) {
        while (item != nullptr && item->object != wanted->object) {
            item = item->next;
        }
        if (item == nullptr) {
            fail("a child does not hold its parent's objects in order");
        }
        item = item->next;
    }
}

void checkTree(const KrQuadTree& node) {
    if (!node.exists) {
        fail("a tree in use is marked as pooled");
    }
    checkList(node._headA, node._tailA, node);
    checkList(node._headB, node._tailB, node);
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
        checkHeldByChild(node._headA, child->_headA);
        checkHeldByChild(node._headB, child->_headB);
        checkTree(*child);
    }
}

void checkPools() {
    std::int32_t trees = 0;
    for (const KrQuadTree* tree = KrQuadTree::_cachedTreesHead; tree != nullptr; tree = tree->next) {
        if (tree->exists || tree->_headA != nullptr || tree->_northWestTree != nullptr) {
            fail("a pooled tree still holds lists or children");
        }
        ++trees;
    }
    std::int32_t nodes = 0;
    for (const KrList* node = KrList::_cachedListsHead; node != nullptr; node = node->next) {
        if (node->exists || node->object != nullptr) {
            fail("a pooled list node still holds an object");
        }
        ++nodes;
    }
    if (trees != KrQuadTree::_NUM_CACHED_QUAD_TREES || nodes != KrList::_NUM_CACHED_KR_LIST) {
        fail("a pool's count does not match its contents");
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
    KrList::clearCache();
    _queryRoot = nullptr;
    _holders.clear();
    _object = nullptr;
    _iterator = nullptr;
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

    _headA = _tailA = KrList::recycle();
    _headB = _tailB = KrList::recycle();

    if (Parent != nullptr) {
        // Objects that cover the parent cover this quadrant as well.
        for (int which = A_LIST; which <= B_LIST; ++which) {
            const KrList* source = which == A_LIST ? Parent->_headA : Parent->_headB;
            if (source->object == nullptr) {
                continue;
            }
            KrList*& tail = which == A_LIST ? _tailA : _tailB;
            for (; source != nullptr; source = source->next) {
                if (tail->object != nullptr) {
                    tail->next = KrList::recycle();
                    tail = tail->next;
                }
                tail->object = source->object;
            }
        }
    } else {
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
        KrObject* object = asObject(*ObjectOrGroup);
        _object = object;
        if (object->exists && object->allowCollisions != KrObject::NONE) {
            _holders.push_back(ObjectOrGroup);
            _objectLeftEdge = object->x;
            _objectTopEdge = object->y;
            _objectRightEdge = object->x + object->width;
            _objectBottomEdge = object->y + object->height;
            addObject();
        }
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
        KrObject* object = asObject(*basic);
        _object = object;
        if (object->allowCollisions != KrObject::NONE) {
            _objectLeftEdge = object->x;
            _objectTopEdge = object->y;
            _objectRightEdge = object->x + object->width;
            _objectBottomEdge = object->y + object->height;
            _holders.push_back(std::move(basic));
            addObject();
        }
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
        const int quadrant = int(inRight) + 2 * int(inBottom);
        KrQuadTree*& child = node->*CHILDREN[quadrant];
        if (child == nullptr) {
            child = recycle(inRight ? node->_midpointX : node->_leftEdge,
                            inBottom ? node->_midpointY : node->_topEdge, node->_halfWidth, node->_halfHeight,
                            node);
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

void KrQuadTree::appendToList(KrList*& tail) {
    if (tail->object != nullptr) {
        KrList* node = KrList::recycle();
        tail->next = node;
        tail = node;
    }
    tail->object = _object;
}

void KrQuadTree::addToList() {
    if (_list == A_LIST) {
        appendToList(_tailA);
    } else {
        appendToList(_tailB);
    }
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
    if (_headA->object != nullptr) {
        // The walk below reads every object of the node many times; ask for all of them at once
        // rather than waiting for each in turn.
        prefetchObjects(_headA);
        if (_useBothLists) {
            prefetchObjects(_headB);
        }
        for (KrList* iterator = _headA; iterator != nullptr; iterator = iterator->next) {
            _object = iterator->object;
            _iterator = _useBothLists ? _headB : iterator->next;
            if (_object != nullptr && _object->exists && _object->allowCollisions > 0 &&
                _iterator != nullptr && _iterator->object != nullptr && overlapNode()) {
                overlapProcessed = true;
            }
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
    const double objectLastX = object->last != nullptr ? object->last->x : object->x;
    const double objectLastY = object->last != nullptr ? object->last->y : object->y;
    const double hullX = object->x < objectLastX ? object->x : objectLastX;
    const double hullY = object->y < objectLastY ? object->y : objectLastY;
    const double hullRight = hullX + (std::abs(object->x - objectLastX) + object->width);
    const double hullBottom = hullY + (std::abs(object->y - objectLastY) + object->height);
    _objectHullX = hullX;
    _objectHullY = hullY;
    _objectHullWidth = hullRight - hullX;
    _objectHullHeight = hullBottom - hullY;

    bool overlapProcessed = false;
    for (; _iterator != nullptr; _iterator = _iterator->next) {
        // A callback that killed the object (or made it stop colliding) ends its part in the query.
        if (!object->exists || object->allowCollisions <= 0) {
            break;
        }
        KrObject* const check = _iterator->object;
        if (check == object || check == nullptr || !check->exists || check->allowCollisions <= 0) {
            continue;
        }
        const double checkLastX = check->last != nullptr ? check->last->x : check->x;
        const double checkLastY = check->last != nullptr ? check->last->y : check->y;
        const double checkX = check->x < checkLastX ? check->x : checkLastX;
        const double checkY = check->y < checkLastY ? check->y : checkLastY;
        const double checkWidth = std::abs(check->x - checkLastX) + check->width;
        const double checkHeight = std::abs(check->y - checkLastY) + check->height;
        if (hullRight > checkX && hullX < checkX + checkWidth && hullBottom > checkY &&
            hullY < checkY + checkHeight) {
            _checkObjectHullX = checkX;
            _checkObjectHullY = checkY;
            _checkObjectHullWidth = checkWidth;
            _checkObjectHullHeight = checkHeight;
            KrList* const current = _iterator;
            if (!_processingCallback || _processingCallback(shared(object), shared(check))) {
                overlapProcessed = true;
                if (_notifyCallback) {
                    _notifyCallback(shared(object), shared(check));
                }
            }
            _iterator = current;
        }
    }
    return overlapProcessed;
}

void KrQuadTree::destroy() {
    // A second destroy would put the tree on the pool twice.
    if (!exists) {
        return;
    }
    // The tails went back with their heads; destroying them again does nothing.
    for (KrList** list : {&_headA, &_headB, &_tailA, &_tailB}) {
        if (*list != nullptr) {
            (*list)->destroy();
            *list = nullptr;
        }
    }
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
        _iterator = nullptr;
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
        checkPools();
#endif
    }
}

} // namespace kestrel
