/*
 * Tracks one touch point. Its stage position is turned into the game's own pixels, then into
 * screen and world coordinates through the main camera. Begin and end events drive a key-like
 * state that update settles once per step. construct must run first, since it takes the pool
 * points that updatePosition and updateCursor write into; before that, those calls only store the
 * stage point. On the step a release is seen, update adds a swipe from the press point and ticks
 * to the current screen position.
 */
#include "kestrel/input/touch/KrTouch.hpp"

#include "kestrel/KrBasic.hpp"
#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/group/KrGroupMembers.hpp"
#include "kestrel/input/KrPointerPosition.hpp"
#include "kestrel/input/KrSwipe.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrTouch, "kestrel.input.touch.KrTouch")

void KrTouch::construct(double X, double Y, std::int32_t PointID) {
    KrPoint::construct(0, 0);
    _current = 0;
    _last = 0;
    // The points must exist before updatePosition below, which writes _globalScreenPosition and,
    // through updateCursor, reads _point.
    _point = KrPoint::get(0, 0);
    _globalScreenPosition = KrPoint::get(0, 0);
    _justPressedPosition = KrPoint::get(0, 0);
    _flashPoint = kit::Point();
    updatePosition(X, Y);
    touchPointID = PointID;
}

KrPoint* KrTouch::getScreenPosition(KrCamera* Camera, KrPoint* point) {
    return KrPointerPosition::inView(_globalScreenPosition, Camera, point);
}

KrPoint* KrTouch::getWorldPosition(KrCamera* Camera, KrPoint* point) {
    return KrPointerPosition::inWorld(_globalScreenPosition, Camera, point);
}

bool KrTouch::overlaps(const std::shared_ptr<KrBasic>& ObjectOrGroup,
                       const std::shared_ptr<KrCamera>& Camera) {
    if (!ObjectOrGroup) {
        return false;
    }
    // A group is searched member by member, recursively, skipping null and non-existing members;
    // the first hit ends the search.
    if (const auto* group = dynamic_cast<const KrGroupMembers*>(ObjectOrGroup.get())) {
        for (std::int32_t i = 0; i < group->get_length(); ++i) {
            std::shared_ptr<KrBasic> member = group->memberAt(i);
            if (member && member->exists && overlaps(member, Camera)) {
                return true;
            }
        }
        return false;
    }
    if (auto* object = dynamic_cast<KrObject*>(ObjectOrGroup.get())) {
        return object->overlapsPoint(this, true, Camera);
    }
    // Any other KrBasic, neither group nor KrObject, never overlaps.
    return false;
}

void KrTouch::press() {
    _current = _current > KrKey::RELEASED ? KrKey::PRESSED : KrKey::JUST_PRESSED;
}

void KrTouch::release() {
    _current = _current > KrKey::RELEASED ? KrKey::JUST_RELEASED : KrKey::RELEASED;
}

void KrTouch::reset(double X, double Y, std::int32_t PointID) {
    updatePosition(X, Y);
    touchPointID = PointID;
    _current = 0;
    _last = 0;
}

void KrTouch::deactivate() {
    _current = 0;
    _last = 0;
}

void KrTouch::update() {
    // Equal states mean no event in the last step, so JUST_RELEASED settles to RELEASED and
    // JUST_PRESSED to PRESSED; there is no fast press-release state to settle.
    if (_last == KrKey::JUST_RELEASED && _current == KrKey::JUST_RELEASED) {
        _current = KrKey::RELEASED;
    } else if (_last == KrKey::JUST_PRESSED && _current == KrKey::JUST_PRESSED) {
        _current = KrKey::PRESSED;
    }
    _last = _current;
    if (_justPressedPosition == nullptr) {
        return;
    }
    if (_current == KrKey::JUST_PRESSED) {
        // The press point keeps the whole-number screenX and screenY, while the swipe's end below
        // is read unrounded through getScreenPosition.
        _justPressedPosition->set(screenX, screenY);
        _justPressedTimeInTicks = KrG::game != nullptr ? KrG::game->ticks : 0;
    } else if (_current == KrKey::JUST_RELEASED) {
        // The end point is the swipe's own, not the pool's: swipes come and go with every gesture.
        auto end = make<KrPoint>();
        getScreenPosition(nullptr, end.get());
        KrG::swipes.push_back(
            std::make_shared<KrSwipe>(touchPointID, _justPressedPosition, end, _justPressedTimeInTicks));
    }
}

void KrTouch::updateCursor() {
    // Through a camera zoomed to nothing there is no position. Without a main camera the touch's
    // position in the game is both its screen and its world position.
    const KrCamera* camera = KrPointerPosition::viewThrough(nullptr);
    if ((camera != nullptr && camera->zoom == 0) || _globalScreenPosition == nullptr || _point == nullptr) {
        return;
    }
    KrPointerPosition::inView(_globalScreenPosition, nullptr, _point);
    screenX = KrNumber::floorInt(_point->x);
    screenY = KrNumber::floorInt(_point->y);
    // World is screen plus the camera's scroll: screenX 10 with scroll x 100 gives x 110. Without
    // a camera, x equals screenX.
    set_x(screenX + (camera != nullptr ? camera->scroll->x : 0.0));
    set_y(screenY + (camera != nullptr ? camera->scroll->y : 0.0));
}

void KrTouch::updatePosition(double X, double Y) {
    _flashPoint.setTo(X, Y);
    // Stage pixels to the game's own; a touch made outside a game keeps the stage's.
    const kit::Point local = KrG::game != nullptr ? KrG::game->globalToLocal(_flashPoint) : _flashPoint;
    if (_globalScreenPosition != nullptr) {
        _globalScreenPosition->set(local.x, local.y);
    }
    // Deriving at once keeps screenX, screenY and the world position current with each move, not
    // only once per step.
    updateCursor();
}

bool KrTouch::get_pressed() const {
    return _current > KrKey::RELEASED;
}

bool KrTouch::get_justPressed() const {
    return _current == KrKey::JUST_PRESSED;
}

bool KrTouch::get_justReleased() const {
    return _current == KrKey::JUST_RELEASED;
}

// Any state other than RELEASED counts, including JUST_RELEASED. The manager therefore keeps a
// released touch for the step that adds its swipe and the step that settles it to RELEASED. Only
// after that does it pool the touch.
bool KrTouch::get_isActive() const {
    return _current != KrKey::RELEASED;
}

void KrTouch::destroy() {
    _point = KrDestroyUtil::put(_point);
    _globalScreenPosition = KrDestroyUtil::put(_globalScreenPosition);
    _justPressedPosition = KrDestroyUtil::put(_justPressedPosition);
    _flashPoint = kit::Point();
    // The pool points go back before the base point's own destroy.
    KrPoint::destroy();
}

} // namespace kestrel
