/*
 * Keeps the live touches from the stage's touch events. A begin with a new touch-point id takes a
 * touch from the inactive pool or makes one, while move and end events reach only ids already
 * known. `list` holds live touches in arrival order, `_touchesCache` maps each id to its touch,
 * and `_inactiveTouches` holds deactivated touches for reuse. update, once per step, updates each
 * active touch and moves each inactive one into the pool. reset moves all touches there at once,
 * as on focus loss. construct must run before events arrive, since it attaches the stage
 * listeners.
 */
#include "kestrel/input/touch/KrTouchManager.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kit/Lib.hpp"
#include "kit/Multitouch.hpp"
#include "kit/Stage.hpp"
#include "kit/TouchEvent.hpp"

#include <string_view>

namespace kestrel {

// Set by construct from kit::Multitouch; one value shared by every manager.
std::int32_t KrTouchManager::maxTouchPoints = 0;

namespace {

// Order matters. construct pairs each event name with the handler at the same index, and
// removeListeners pairs it with the listener id at the same index.
constexpr std::string_view LISTENED[] = {kit::TouchEvent::TOUCH_BEGIN, kit::TouchEvent::TOUCH_END,
                                         kit::TouchEvent::TOUCH_MOVE};

} // namespace

KrTouchManager::~KrTouchManager() {
    // The stage's listeners hold this manager: they must not outlive it.
    removeListeners();
}

void KrTouchManager::construct() {
    list.clear();
    _inactiveTouches.clear();
    _touchesCache.clear();
    maxTouchPoints = kit::Multitouch::maxTouchPoints();
    kit::Multitouch::inputMode = kit::MultitouchInputMode::TOUCH_POINT;
    std::shared_ptr<kit::Stage> stage = kit::Lib::stage();
    // Without a stage no listener is attached, so no touch event reaches this manager.
    if (!stage) {
        return;
    }
    _stage = stage;
    using Handler = void (KrTouchManager::*)(const kit::TouchEvent&);
    const Handler handlers[] = {&KrTouchManager::handleTouchBegin, &KrTouchManager::handleTouchEnd,
                                &KrTouchManager::handleTouchMove};
    for (std::size_t i = 0; i < std::size(LISTENED); ++i) {
        const Handler handler = handlers[i];
        // The listener captures this, so the destructor and destroy both detach it.
        _listeners.push_back(stage->addEventListener(LISTENED[i], [this, handler](kit::Event& e) {
            (this->*handler)(static_cast<const kit::TouchEvent&>(e));
        }));
    }
}

void KrTouchManager::removeListeners() {
    // Nothing is removed when the stage is gone; the stored ids are dropped either way.
    if (std::shared_ptr<kit::Stage> stage = _stage.lock()) {
        for (std::size_t i = 0; i < _listeners.size() && i < std::size(LISTENED); ++i) {
            stage->removeEventListener(LISTENED[i], _listeners[i]);
        }
    }
    _listeners.clear();
    _stage.reset();
}

std::shared_ptr<KrTouch> KrTouchManager::getByID(std::int32_t TouchPointID) const {
    const auto found = _touchesCache.find(TouchPointID);
    return found == _touchesCache.end() ? nullptr : found->second;
}

std::shared_ptr<KrTouch> KrTouchManager::getFirst() const {
    return list.empty() ? nullptr : list.front();
}

void KrTouchManager::destroy() {
    removeListeners();
    for (const std::shared_ptr<KrTouch>& touch : list) {
        touch->destroy();
    }
    for (const std::shared_ptr<KrTouch>& touch : _inactiveTouches) {
        touch->destroy();
    }
    list.clear();
    _inactiveTouches.clear();
    _touchesCache.clear();
}

std::vector<std::shared_ptr<KrTouch>>
KrTouchManager::justStarted(std::vector<std::shared_ptr<KrTouch>> TouchArray) const {
    // TouchArray arrives by value and is cleared, so its old contents are dropped and the caller's
    // vector is left as it was; only the returned vector holds the result.
    TouchArray.clear();
    for (const std::shared_ptr<KrTouch>& touch : list) {
        if (touch->get_justPressed()) {
            TouchArray.push_back(touch);
        }
    }
    return TouchArray;
}

std::vector<std::shared_ptr<KrTouch>>
KrTouchManager::justReleased(std::vector<std::shared_ptr<KrTouch>> TouchArray) const {
    TouchArray.clear();
    for (const std::shared_ptr<KrTouch>& touch : list) {
        if (touch->get_justReleased()) {
            TouchArray.push_back(touch);
        }
    }
    return TouchArray;
}

void KrTouchManager::reset() {
    // With the map cleared, moves and ends of fingers still down are ignored until they begin
    // again as new touches.
    _touchesCache.clear();
    for (const std::shared_ptr<KrTouch>& touch : list) {
        touch->deactivate();
        _inactiveTouches.push_back(touch);
    }
    list.clear();
}

void KrTouchManager::handleTouchBegin(const kit::TouchEvent& FlashEvent) {
    // A begin for a known id moves that touch and presses it; press makes a touch already down
    // PRESSED rather than JUST_PRESSED.
    if (std::shared_ptr<KrTouch> touch = getByID(FlashEvent.touchPointID)) {
        touch->updatePosition(FlashEvent.stageX, FlashEvent.stageY);
        touch->press();
        return;
    }
    recycle(FlashEvent.stageX, FlashEvent.stageY, FlashEvent.touchPointID)->press();
}

void KrTouchManager::handleTouchEnd(const kit::TouchEvent& FlashEvent) {
    // An end for an unknown id is ignored, as is a move below.
    if (std::shared_ptr<KrTouch> touch = getByID(FlashEvent.touchPointID)) {
        touch->release();
    }
}

void KrTouchManager::handleTouchMove(const kit::TouchEvent& FlashEvent) {
    if (std::shared_ptr<KrTouch> touch = getByID(FlashEvent.touchPointID)) {
        touch->updatePosition(FlashEvent.stageX, FlashEvent.stageY);
    }
}

std::shared_ptr<KrTouch> KrTouchManager::add(const std::shared_ptr<KrTouch>& Touch) {
    list.push_back(Touch);
    // A second touch with the same id replaces the first in the map, while both stay in list.
    _touchesCache[Touch->touchPointID] = Touch;
    return Touch;
}

std::shared_ptr<KrTouch> KrTouchManager::recycle(double X, double Y, std::int32_t PointID) {
    std::shared_ptr<KrTouch> touch;
    if (!_inactiveTouches.empty()) {
        // The most recently pooled touch is reused first and reset for the new finger.
        touch = _inactiveTouches.back();
        _inactiveTouches.pop_back();
        touch->reset(X, Y, PointID);
    } else {
        touch = make<KrTouch>(X, Y, PointID);
    }
    return add(touch);
}

void KrTouchManager::update() {
    // Walking backwards means erasing at i leaves the touches still to visit, at lower indices,
    // where they were.
    for (std::size_t i = list.size(); i-- > 0;) {
        std::shared_ptr<KrTouch> touch = list[i];
        if (touch->get_isActive()) {
            touch->update();
        } else {
            // A settled touch leaves list and the map and joins the pool with both states cleared.
            touch->deactivate();
            _touchesCache.erase(touch->touchPointID);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            _inactiveTouches.push_back(touch);
        }
    }
}

// onFocus has nothing to restore. Losing focus ends every touch through reset.
void KrTouchManager::onFocus() {}

void KrTouchManager::onFocusLost() {
    reset();
}

} // namespace kestrel
