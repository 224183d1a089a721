/*
 * Implements the base game object: position and size, motion over one update step, collision
 * separation between two objects, overlap tests against objects, groups, tile maps and points, and
 * placement on screen through a camera. `update` stores the position in `last` before
 * `updateMotion` moves the object, and `separate` compares that stored position with the current
 * one to find each object's displacement along an axis. It builds swept rectangles in two static
 * scratch rectangles, so `staticInit` must run before any separation. It then pushes the pair
 * apart and exchanges velocity by mass and elasticity. Each point field points either at the
 * object's own inline point or at a pooled one. `renewPoint` and `releasePoint` keep the two kinds
 * apart, and `destroy` nulls every point field, which the other methods check.
 */
#include "kestrel/KrObject.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/KrStringUtil.hpp"
#include "kestrel/util/KrVelocity.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(KrObject, "kestrel.KrObject")

KrRect* KrObject::_firstSeparateKrRect = nullptr;
// This and the rectangle above are scratch space shared by every call to `separateAxis`, so
// separation allocates nothing. Both stay null until `staticInit` runs.
KrRect* KrObject::_secondSeparateKrRect = nullptr;

namespace {

// The camera's scroll and integer size. With no camera at all the screen is the world: no
// scroll and nothing on screen.
struct CameraView {
    double scrollX = 0;
    double scrollY = 0;
    double width = 0;
    double height = 0;
};

// Reads the scroll only while the camera still holds it. A null camera gives the zero view, so
// screen positions equal world positions.
CameraView viewOf(const std::shared_ptr<KrCamera>& camera) {
    CameraView view;
    if (camera) {
        // A destroyed camera has given its scroll back.
        if (camera->scroll != nullptr) {
            view.scrollX = camera->scroll->x;
            view.scrollY = camera->scroll->y;
        }
        view.width = camera->width;
        view.height = camera->height;
    }
    return view;
}

// Falls back to the global camera, which can itself be null. Callers then go on with the zero
// view.
const std::shared_ptr<KrCamera>& orDefault(const std::shared_ptr<KrCamera>& camera) {
    return camera ? camera : KrG::camera;
}

// Strict: rectangles that only share an edge do not overlap.
bool rectanglesOverlap(double ax, double ay, double aw, double ah, double bx, double by, double bw,
                       double bh) {
    // Example: a at x 0 with width 10 and b at x 10 gives 0 + 10 > 10, which is false.
    return ax + aw > bx && ax < bx + bw && ay + ah > by && ay < by + bh;
}

} // namespace

// A field may point at the object's own inline point or at a pooled point put there by game code.
// Releasing first returns a pooled one before the field is repointed at the inline storage.
void KrObject::renewPoint(KrPoint*& field, KrPoint& own, double X, double Y) {
    // Taking the points twice must not strand a point the game put in the field.
    releasePoint(field, own);
    own.construct(X, Y);
    field = &own;
}

// Only points that are not the object's inline storage go back to the pool, since the inline point
// is part of the object. The field ends null either way.
void KrObject::releasePoint(KrPoint*& field, KrPoint& own) {
    if (field != &own) {
        KrDestroyUtil::put(field);
    }
    field = nullptr;
}

// Must run before any `separate` call, because `separateAxis` dereferences both rectangles without
// a check.
void KrObject::staticInit() {
    _firstSeparateKrRect = KrRect::get(0, 0, 0, 0);
    _secondSeparateKrRect = KrRect::get(0, 0, 0, 0);
}

namespace {

// The velocity an object takes from the other in an exchange of momentum: the other's velocity
// scaled by the square root of the mass ratio. A mass that is not positive would divide by zero
// (or take the root of a negative), so such a pair exchanges velocities as equal masses do.
double exchangedVelocity(double otherVelocity, double otherMass, double ownMass) {
    // Example: other velocity 4, other mass 4, own mass 1 gives ratio 4 and sqrt(16 × 4) = 8. The
    // positive sign is kept, so the result is 8.
    const double ratio = otherMass > 0 && ownMass > 0 ? otherMass / ownMass : 1.0;
    return std::sqrt(otherVelocity * otherVelocity * ratio) * (otherVelocity > 0 ? 1 : -1);
}

// Which sides take part along one axis: the side facing forward and the side facing back.
struct AxisSides {
    std::int32_t forward;
    std::int32_t backward;
};

// One axis of separation. `Horizontal` picks x and width, or y and height, throughout.
template <bool Horizontal>
bool separateAxis(KrObject& o1, KrObject& o2) {
    // Horizontal uses right and left. Vertical uses down and up, so forward means the direction of
    // growing coordinates.
    constexpr AxisSides sides =
        Horizontal ? AxisSides{KrObject::RIGHT, KrObject::LEFT} : AxisSides{KrObject::DOWN, KrObject::UP};
    if (o1.last == nullptr || o2.last == nullptr || o1.velocity == nullptr || o2.velocity == nullptr) {
        // A destroyed object has given its points back and has nothing to separate.
        return false;
    }
    const double pos1 = Horizontal ? o1.x : o1.y;
    const double pos2 = Horizontal ? o2.x : o2.y;
    // Displacement along the axis since `update` stored `last`.
    const double d1 = pos1 - (Horizontal ? o1.last->x : o1.last->y);
    const double d2 = pos2 - (Horizontal ? o2.last->x : o2.last->y);
    // Equal displacement leaves no relative motion. Two resting objects that already overlap are
    // therefore never separated.
    if (d1 == d2) {
        return false;
    }
    const double a1 = std::abs(d1);
    const double a2 = std::abs(d2);
    const double size1 = Horizontal ? o1.width : o1.height;
    const double size2 = Horizontal ? o2.width : o2.height;

    KrRect& r1 = *KrObject::_firstSeparateKrRect;
    KrRect& r2 = *KrObject::_secondSeparateKrRect;
    if (Horizontal) {
        // Each rectangle is widened to cover both the last and the current position. Example: x 10
        // with last x 6 gives d1 4, so the rectangle starts at 6 with width + 4. x 6 with last x
        // 10 also starts at 6 with width + 4. The horizontal pass uses last y; the vertical pass
        // uses the x already corrected by the horizontal pass.
        r1.set(o1.x - (d1 > 0 ? d1 : 0), o1.last->y, o1.width + a1, o1.height);
        r2.set(o2.x - (d2 > 0 ? d2 : 0), o2.last->y, o2.width + a2, o2.height);
    } else {
        r1.set(o1.x, o1.y - (d1 > 0 ? d1 : 0), o1.width, o1.height + a1);
        r2.set(o2.x, o2.y - (d2 > 0 ? d2 : 0), o2.width, o2.height + a2);
    }
    // Same strict test as `rectanglesOverlap`: shared edges do not count.
    if (!(r1.x + r1.width > r2.x && r1.x < r2.x + r2.width && r1.y + r1.height > r2.y &&
          r1.y < r2.y + r2.height)) {
        return false;
    }

    // Overlap deeper than both displacements plus the bias means the pair was already inside each
    // other, so it is not handled as a fresh hit.
    const double maxOverlap = a1 + a2 + KrObject::SEPARATE_BIAS;
    double overlap = 0;
    if (d1 > d2) {
        // Object 1 moves forward relative to object 2, so overlap is its far edge minus the
        // other's near edge. Example: x 8 with width 10 against x 15 gives 3.
        overlap = pos1 + size1 - pos2;
        if (overlap > maxOverlap || (o1.allowCollisions & sides.forward) == 0 ||
            (o2.allowCollisions & sides.backward) == 0) {
            return false;
        }
        o1.touching |= sides.forward;
        o2.touching |= sides.backward;
    } else if (d1 < d2) {
        // The overlap comes out negative here. Example: x 15 against x 8 with width 10 gives 15 -
        // 10 - 8 = -3, so object 1 is pushed forward below.
        overlap = pos1 - size2 - pos2;
        if (-overlap > maxOverlap || (o1.allowCollisions & sides.backward) == 0 ||
            (o2.allowCollisions & sides.forward) == 0) {
            return false;
        }
        o1.touching |= sides.backward;
        o2.touching |= sides.forward;
    }
    // The touching flags are already set, so exactly meeting edges still count as touching without
    // moving anything.
    if (overlap == 0) {
        return false;
    }

    const double vel1 = Horizontal ? o1.velocity->x : o1.velocity->y;
    const double vel2 = Horizontal ? o2.velocity->x : o2.velocity->y;
    auto setPosition = [](KrObject& o, double value) {
        if (Horizontal) {
            o.set_x(value);
        } else {
            o.set_y(value);
        }
    };
    auto setVelocity = [](KrObject& o, double value) {
        if (Horizontal) {
            o.velocity->set_x(value);
        } else {
            o.velocity->set_y(value);
        }
    };

    if (!o1.immovable && !o2.immovable) {
        // Each object moves half the overlap, in opposite directions.
        overlap *= 0.5;
        setPosition(o1, pos1 - overlap);
        setPosition(o2, pos2 + overlap);
        const double new1 = exchangedVelocity(vel2, o2.mass, o1.mass);
        const double new2 = exchangedVelocity(vel1, o1.mass, o2.mass);
        const double average = (new1 + new2) * 0.5;
        // Elasticity blends between the shared average and the exchanged velocity. Example:
        // exchanged 8 and 0 give average 4. Elasticity 0 gives both objects 4; elasticity 1 gives
        // 8 and 0.
        setVelocity(o1, average + (new1 - average) * o1.elasticity);
        setVelocity(o2, average + (new2 - average) * o2.elasticity);
    } else if (!o1.immovable) {
        setPosition(o1, pos1 - overlap);
        // Example: own velocity 5, other 0, elasticity 0.5 gives -2.5, a bounce away at half
        // speed.
        setVelocity(o1, vel2 - vel1 * o1.elasticity);
        // Standing on a moving object carries the object along with it.
        if (!Horizontal && o1.collisonXDrag && o2.active && o2.moves && d1 > d2) {
            o1.set_x(o1.x + (o2.x - o2.last->x));
        }
    } else if (!o2.immovable) {
        setPosition(o2, pos2 + overlap);
        setVelocity(o2, vel1 - vel2 * o2.elasticity);
        // Mirror of the case above, with object 2 resting on object 1.
        if (!Horizontal && o2.collisonXDrag && o1.active && o1.moves && d1 < d2) {
            o2.set_x(o2.x + (o1.x - o1.last->x));
        }
    }
    return true;
}

} // namespace

// Both axes always run. X comes first, so the Y pass sees positions already corrected along x.
bool KrObject::separate(const std::shared_ptr<KrObject>& Object1, const std::shared_ptr<KrObject>& Object2) {
    const bool separatedX = separateX(Object1, Object2);
    const bool separatedY = separateY(Object1, Object2);
    return separatedX || separatedY;
}

namespace {

// A pair with a tile map is separated tile by tile: the map calls the axis back with each solid
// tile under the other object in its own place, so the pair keeps its order. True, with the
// map's answer in `result`, when one of the two is a tile map.
bool separateWithTilemap(const std::shared_ptr<KrObject>& Object1, const std::shared_ptr<KrObject>& Object2,
                         const KrTilemap::ProcessCallback& axis, bool& result) {
    // The type flag is checked before the cast. If the cast fails, the pair is separated as plain
    // objects.
    if (Object1->collisionType == KrCollisionType::TILEMAP) {
        if (auto* map = dynamic_cast<KrTilemap*>(Object1.get())) {
            result = map->overlapsWithCallback(Object2, axis);
            return true;
        }
    }
    if (Object2->collisionType == KrCollisionType::TILEMAP) {
        if (auto* map = dynamic_cast<KrTilemap*>(Object2.get())) {
            result = map->overlapsWithCallback(Object1, axis, true);
            return true;
        }
    }
    return false;
}

} // namespace

bool KrObject::separateX(const std::shared_ptr<KrObject>& Object1, const std::shared_ptr<KrObject>& Object2) {
    // With both objects immovable, neither can be moved, so nothing is done.
    if (!Object1 || !Object2 || (Object1->immovable && Object2->immovable)) {
        return false;
    }
    bool result = false;
    // The method passes itself as the callback, so the tile map runs this same X separation once
    // per solid tile.
    if (separateWithTilemap(Object1, Object2, &KrObject::separateX, result)) {
        return result;
    }
    return separateAxis<true>(*Object1, *Object2);
}

bool KrObject::separateY(const std::shared_ptr<KrObject>& Object1, const std::shared_ptr<KrObject>& Object2) {
    if (!Object1 || !Object2 || (Object1->immovable && Object2->immovable)) {
        return false;
    }
    bool result = false;
    if (separateWithTilemap(Object1, Object2, &KrObject::separateY, result)) {
        return result;
    }
    return separateAxis<false>(*Object1, *Object2);
}

// Properties given a setter are written through the `set_` methods. Those listed as fields are
// read and written directly.
void KrObject::registerReflection(kit::Class& type) {
    type.property("x", &KrObject::x, &KrObject::set_x);
    type.property("y", &KrObject::y, &KrObject::set_y);
    type.property("width", &KrObject::get_width, &KrObject::set_width);
    type.property("height", &KrObject::get_height, &KrObject::set_height);
    type.property("angle", &KrObject::angle, &KrObject::set_angle);
    type.property("moves", &KrObject::moves, &KrObject::set_moves);
    type.property("immovable", &KrObject::immovable, &KrObject::set_immovable);
    type.property("pixelPerfectRender", &KrObject::pixelPerfectRender, &KrObject::set_pixelPerfectRender);
    type.property("solid", &KrObject::get_solid, &KrObject::set_solid);
    type.field("mass", &KrObject::mass);
    type.field("elasticity", &KrObject::elasticity);
    type.field("angularVelocity", &KrObject::angularVelocity);
    type.field("angularAcceleration", &KrObject::angularAcceleration);
    type.field("angularDrag", &KrObject::angularDrag);
    type.field("maxAngular", &KrObject::maxAngular);
    type.field("health", &KrObject::health);
    type.field("touching", &KrObject::touching);
    type.field("wasTouching", &KrObject::wasTouching);
    type.field("allowCollisions", &KrObject::allowCollisions);
    type.field("collisonXDrag", &KrObject::collisonXDrag);
}

// Position and size are set before `initVars`, so `last` starts at the constructed position.
void KrObject::construct(double X, double Y, double Width, double Height) {
    set_x(X);
    set_y(Y);
    set_width(Width);
    set_height(Height);
    initVars();
}

void KrObject::initVars() {
    collisionType = KrCollisionType::OBJECT;
    // `last` starts equal to the position, so the first separation sees no displacement.
    renewPoint(last, _ownLast, x, y);
    renewPoint(scrollFactor, _ownScrollFactor, 1, 1);
    renewPoint(_point, _ownPoint, 0, 0);
    // Qualified: a subclass's own motion reset is for its callers, not part of this class's start.
    KrObject::initMotionVars();
}

void KrObject::initMotionVars() {
    renewPoint(velocity, _ownVelocity, 0, 0);
    renewPoint(acceleration, _ownAcceleration, 0, 0);
    renewPoint(drag, _ownDrag, 0, 0);
    // The default velocity cap is 10000 on each axis.
    renewPoint(maxVelocity, _ownMaxVelocity, 10000, 10000);
}

// After this every point field is null. `update`, `updateMotion`, `separateAxis` and `isOnScreen`
// test for that to skip a destroyed object. With `_cameras` null, `get_cameras` falls back to the
// default cameras.
void KrObject::destroy() {
    KrBasic::destroy();
    releasePoint(velocity, _ownVelocity);
    releasePoint(acceleration, _ownAcceleration);
    releasePoint(drag, _ownDrag);
    releasePoint(maxVelocity, _ownMaxVelocity);
    releasePoint(scrollFactor, _ownScrollFactor);
    releasePoint(last, _ownLast);
    releasePoint(_point, _ownPoint);
    _cameras = nullptr;
}

// `last` is stored before the motion so that `separate` later sees this step's displacement. The
// touching flags are moved to `wasTouching` for `justTouched`.
void KrObject::update() {
    // A destroyed object has given its points back; there is nothing left to move.
    if (last == nullptr) {
        return;
    }
    last->set(x, y);
    if (moves) {
        updateMotion();
    }
    wasTouching = touching;
    touching = NONE;
}

void KrObject::updateMotion() {
    if (velocity == nullptr) {
        return;
    }
    // Length of the current step as given by `KrG::elapsed`.
    const double e = KrG::elapsed;

    // Each axis moves by the mean of its old and new velocity, which is exact for constant
    // acceleration.
    double delta =
        0.5 * (KrVelocity::computeVelocity(angularVelocity, angularAcceleration, angularDrag, maxAngular, e) -
               angularVelocity);
    // Half the change is applied, the angle moves with that midpoint velocity, then the second
    // half is applied. Example: velocity 0 heading for 10 with e 0.1 gives delta 5, so the angle
    // grows by 0.5 and the velocity ends at 10.
    angularVelocity += delta;
    set_angle(angle + angularVelocity * e);
    angularVelocity += delta;
    // A setter may be the game's, and may destroy the object, which gives its points back: the
    // motion ends there. The caller that runs the step holds the object (a group's walk holds
    // its member), so only the points need checking, not the object's life.
    if (isDestroyed()) {
        return;
    }

    delta = 0.5 * (KrVelocity::computeVelocity(velocity->x, acceleration->x, drag->x, maxVelocity->x, e) -
                   velocity->x);
    velocity->set_x(velocity->x + delta);
    // The midpoint velocity taken between the two half changes, used for this axis's move.
    double step = velocity->x;
    velocity->set_x(velocity->x + delta);
    set_x(x + step * e);
    if (isDestroyed()) {
        return;
    }

    delta = 0.5 * (KrVelocity::computeVelocity(velocity->y, acceleration->y, drag->y, maxVelocity->y, e) -
                   velocity->y);
    velocity->set_y(velocity->y + delta);
    step = velocity->y;
    velocity->set_y(velocity->y + delta);
    set_y(y + step * e);
}

// Groups are tested member by member through `KrGroup::overlaps` with this object's callback. A
// group that does not resolve falls through to the cast, and anything that is not a `KrObject`
// throws.
bool KrObject::overlaps(const std::shared_ptr<KrBasic>& ObjectOrGroup, bool InScreenSpace,
                        const std::shared_ptr<KrCamera>& Camera) {
    if (!ObjectOrGroup) {
        return false;
    }
    const std::int32_t kind = ObjectOrGroup->collisionType;
    if (kind == KrCollisionType::GROUP || kind == KrCollisionType::SPRITEGROUP) {
        if (std::shared_ptr<KrGroupMembers> group = KrGroup::resolveGroup(ObjectOrGroup)) {
            return KrGroup::overlaps(
                [this](const std::shared_ptr<KrBasic>& member, double X, double Y, bool screen,
                       const std::shared_ptr<KrCamera>& camera) {
                    return overlapsCallback(member, X, Y, screen, camera);
                },
                group, 0, 0, InScreenSpace, Camera, this);
        }
    }
    auto* other = dynamic_cast<KrObject*>(ObjectOrGroup.get());
    if (other == nullptr) {
        throw kit::Error("Invalid Cast");
    }
    if (kind == KrCollisionType::TILEMAP) {
        // The tile map overrides `overlaps` with its tile-by-tile test.
        return other->overlaps(std::static_pointer_cast<KrBasic>(shared_from_this()), InScreenSpace, Camera);
    }
    if (!InScreenSpace) {
        return rectanglesOverlap(other->x, other->y, other->width, other->height, x, y, width, height);
    }
    const std::shared_ptr<KrCamera>& camera = orDefault(Camera);
    // The other object's screen point is borrowed from the pool, copied and put back. This
    // object's screen point is written into `_point`.
    KrPoint* p = other->getScreenXY(nullptr, camera);
    const double px = p->x;
    const double py = p->y;
    p->put();
    getScreenXY(_point, camera);
    return rectanglesOverlap(px, py, other->width, other->height, _point->x, _point->y, width, height);
}

bool KrObject::overlapsCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double /*X*/, double /*Y*/,
                                bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera) {
    return overlaps(ObjectOrGroup, InScreenSpace, Camera);
}

// Tests as if this object stood at (X, Y). Only the world-space path uses X and Y directly.
bool KrObject::overlapsAt(double X, double Y, const std::shared_ptr<KrBasic>& ObjectOrGroup,
                          bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera) {
    if (!ObjectOrGroup) {
        return false;
    }
    const std::int32_t kind = ObjectOrGroup->collisionType;
    if (kind == KrCollisionType::GROUP || kind == KrCollisionType::SPRITEGROUP) {
        if (std::shared_ptr<KrGroupMembers> group = KrGroup::resolveGroup(ObjectOrGroup)) {
            return KrGroup::overlaps(
                [this](const std::shared_ptr<KrBasic>& member, double atX, double atY, bool screen,
                       const std::shared_ptr<KrCamera>& camera) {
                    return overlapsAtCallback(member, atX, atY, screen, camera);
                },
                group, X, Y, InScreenSpace, Camera, this);
        }
    }
    auto* other = dynamic_cast<KrObject*>(ObjectOrGroup.get());
    if (other == nullptr) {
        throw kit::Error("Invalid Cast");
    }
    if (kind == KrCollisionType::TILEMAP) {
        // Move the map by the opposite of this object's displacement and test it where it stands.
        return other->overlapsAt(other->x - (X - x), other->y - (Y - y),
                                 std::static_pointer_cast<KrBasic>(shared_from_this()), InScreenSpace,
                                 Camera);
    }
    if (!InScreenSpace) {
        return rectanglesOverlap(other->x, other->y, other->width, other->height, X, Y, width, height);
    }
    // On screen the test uses where this object stands now, as `overlaps` does.
    const std::shared_ptr<KrCamera>& camera = orDefault(Camera);
    KrPoint* p = other->getScreenXY(nullptr, camera);
    const double px = p->x;
    const double py = p->y;
    p->put();
    getScreenXY(_point, camera);
    return rectanglesOverlap(px, py, other->width, other->height, _point->x, _point->y, width, height);
}

bool KrObject::overlapsAtCallback(const std::shared_ptr<KrBasic>& ObjectOrGroup, double X, double Y,
                                  bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera) {
    return overlapsAt(X, Y, ObjectOrGroup, InScreenSpace, Camera);
}

// The point must lie strictly inside; a point on an edge is outside. In screen space the camera
// scroll is taken off the point without any scroll factor, then compared with this object's screen
// position.
bool KrObject::overlapsPoint(KrPoint* Point, bool InScreenSpace, const std::shared_ptr<KrCamera>& Camera) {
    if (Point == nullptr) {
        return false;
    }
    double px = Point->x;
    double py = Point->y;
    bool inside = false;
    if (!InScreenSpace) {
        inside = px > x && px < x + width && py > y && py < y + height;
    } else {
        const std::shared_ptr<KrCamera>& camera = orDefault(Camera);
        const CameraView view = viewOf(camera);
        px -= view.scrollX;
        py -= view.scrollY;
        getScreenXY(_point, camera);
        inside = px > _point->x && px < _point->x + width && py > _point->y && py < _point->y + height;
    }
    // The point is handed back weakly in both branches, after its coordinates were copied.
    Point->putWeak();
    return inside;
}

// Without world bounds every object counts as outside.
bool KrObject::inWorldBounds() {
    const KrRect* bounds = KrG::worldBounds;
    if (bounds == nullptr) {
        return false;
    }
    return rectanglesOverlap(x, y, width, height, bounds->x, bounds->y, bounds->width, bounds->height);
}

// A null `Point` takes a new one from the pool, which the caller must return. The scroll factor
// scales the camera scroll: x 300, scroll 100, factor 0.5 gives 250. A null scroll factor counts
// as 1.
KrPoint* KrObject::getScreenXY(KrPoint* Point, const std::shared_ptr<KrCamera>& Camera) {
    if (Point == nullptr) {
        Point = KrPoint::get();
    }
    const CameraView view = viewOf(orDefault(Camera));
    const double factorX = scrollFactor != nullptr ? scrollFactor->x : 1;
    const double factorY = scrollFactor != nullptr ? scrollFactor->y : 1;
    Point->set(x - view.scrollX * factorX, y - view.scrollY * factorY);
    return Point;
}

// A null `Point` takes one from the pool for the caller to return.
KrPoint* KrObject::getMidpoint(KrPoint* Point) {
    if (Point == nullptr) {
        Point = KrPoint::get();
    }
    Point->set(x + width * 0.5, y + height * 0.5);
    return Point;
}

// Revives the object and clears contact history. `last` is set to the new position so the next
// separation sees no jump. Velocity is zeroed, but acceleration and drag keep their values.
void KrObject::reset(double X, double Y) {
    revive();
    touching = NONE;
    wasTouching = NONE;
    setPosition(X, Y);
    if (last != nullptr) {
        last->set(x, y);
    }
    if (velocity != nullptr) {
        velocity->set(0, 0);
    }
}

// False with no camera at all, or once the object is destroyed and `_point` is gone.
bool KrObject::isOnScreen(const std::shared_ptr<KrCamera>& Camera) {
    const std::shared_ptr<KrCamera>& camera = orDefault(Camera);
    if (!camera || _point == nullptr) {
        return false;
    }
    const CameraView view = viewOf(camera);
    getScreenXY(_point, camera);
    // Overlap with the camera's screen rectangle from 0 to its width and height. Example: screen x
    // -5 with width 10 is still on screen.
    return _point->x + width > 0 && _point->x < view.width && _point->y + height > 0 &&
           _point->y < view.height;
}

// True if any bit of `Direction` is set in `touching`.
bool KrObject::isTouching(std::int32_t Direction) {
    return (touching & Direction) > NONE;
}

bool KrObject::justTouched(std::int32_t Direction) {
    // True only for directions touched this step that were not touched in the step before.
    return (touching & Direction) > NONE && (wasTouching & Direction) <= NONE;
}

void KrObject::hurt(double Damage) {
    health = health - Damage;
    // Health reaching exactly zero also kills. Example: health 1 with damage 1 kills.
    if (health <= 0) {
        kill();
    }
}

void KrObject::setPosition(double X, double Y) {
    set_x(X);
    set_y(Y);
}

void KrObject::setSize(double Width, double Height) {
    set_width(Width);
    set_height(Height);
}

// Every position and size change in this file goes through these setters, including the moves made
// by separation and motion.
double KrObject::set_x(double Value) {
    x = Value;
    return Value;
}

double KrObject::set_y(double Value) {
    y = Value;
    return Value;
}

double KrObject::set_width(double Value) {
    width = Value;
    return Value;
}

double KrObject::set_height(double Value) {
    height = Value;
    return Value;
}

double KrObject::get_width() const {
    return width;
}

double KrObject::get_height() const {
    return height;
}

// Solid when any collision direction is allowed.
bool KrObject::get_solid() const {
    return (allowCollisions & ANY) != 0;
}

bool KrObject::set_solid(bool Solid) {
    // Overwrites every direction at once, so a mask allowing only some sides is lost.
    allowCollisions = Solid ? ANY : NONE;
    return Solid;
}

double KrObject::set_angle(double Value) {
    angle = Value;
    return Value;
}

bool KrObject::set_moves(bool Value) {
    moves = Value;
    return Value;
}

bool KrObject::set_immovable(bool Value) {
    immovable = Value;
    return Value;
}

// Prefers the object's own list, then the default cameras, and returns null when both are missing
// or empty.
std::shared_ptr<KrCamera> KrObject::get_camera() const {
    if (!_cameras || _cameras->empty()) {
        std::shared_ptr<KrCameraList> defaults = KrCamera::defaultCameras;
        return defaults && !defaults->empty() ? defaults->front() : nullptr;
    }
    return _cameras->front();
}

// Only the first entry is replaced. When the list came through `set_cameras`, the change is made
// in that shared list itself.
std::shared_ptr<KrCamera> KrObject::set_camera(const std::shared_ptr<KrCamera>& Value) {
    if (!_cameras) {
        _cameras = std::make_shared<KrCameraList>(KrCameraList{Value});
    } else if (_cameras->empty()) {
        _cameras->push_back(Value);
    } else {
        _cameras->front() = Value;
    }
    return Value;
}

std::shared_ptr<KrCameraList> KrObject::get_cameras() const {
    // Falls back to the default list only when the object has no list of its own. An empty list of
    // its own is returned as is.
    return _cameras ? _cameras : KrCamera::defaultCameras;
}

std::shared_ptr<KrCameraList> KrObject::set_cameras(const std::shared_ptr<KrCameraList>& Value) {
    _cameras = Value;
    return Value;
}

bool KrObject::set_pixelPerfectRender(bool Value) {
    pixelPerfectRender = Value;
    return Value;
}

std::string KrObject::toString() const {
    // The velocity is null after `destroy`, and the text then shows it as null.
    const std::string velocityText = velocity != nullptr ? velocity->toString() : "null";
    return KrStringUtil::getDebugString({LabelValuePair::weak("x", x), LabelValuePair::weak("y", y),
                                         LabelValuePair::weak("w", width), LabelValuePair::weak("h", height),
                                         LabelValuePair::weak("visible", visible),
                                         LabelValuePair::weak("velocity", velocityText)});
}

} // namespace kestrel
