/*
 * Tests the touch manager inside a running headless game: touch events for a finger id are
 * injected before each frame and read by the state in that frame's update step. It checks the
 * state sequence of a finger and that every integer id is accepted. It also checks begin order,
 * reuse of released touches, camera placement, swipes, and forgetting fingers on a state switch or
 * focus loss. The multitouch mode is checked too, as is a destroyed or dropped manager hearing no
 * more events.
 */
#include "kestrel/input/touch/KrTouchManager.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/KrSwipe.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Multitouch.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrTouch;
using Kind = kit::InputEvent::Kind;

// What a state sees of the touch with this id, as one word.
std::string seen(int id) {
    // "gone" means the manager has no touch for this id at all.
    const std::shared_ptr<KrTouch> touch = KrG::touches->getByID(id);
    if (!touch) {
        return "gone";
    }
    const std::string name =
        kittest::stateName(touch->pressed(), touch->justPressed(), touch->justReleased());
    // A finger counts as released only once it is no longer active.
    return name == "released" && touch->isActive() ? "contradictory" : name;
}

class KrTouchManagerTest : public kittest::InputSceneTest {
protected:
    // Runs the frames, injecting each frame's events for finger `id` ('b' begin, 'e' end,
    // 'm' move) before it, and returns what the state saw of it in each frame's update step.
    std::vector<std::string> play(int id, const std::vector<std::string>& frames) {
        // Any character other than 'b' or 'e' is a move; every event is at (20, 20).
        return playFrames(
            frames,
            [&](char event) {
                machine->touch(event == 'b'   ? Kind::TouchBegin
                               : event == 'e' ? Kind::TouchEnd
                                              : Kind::TouchMove,
                               id, 20, 20);
            },
            [id] { return seen(id); });
    }
};

TEST_F(KrTouchManagerTest, TouchEventsBecomeTheStatesTheNextStepsSee) {
    struct Case {
        const char* what;
        std::vector<std::string> frames;
        std::vector<std::string> expected;
    };
    // A finger ended inside its first step shows only the release. A released finger stays listed
    // for one more step as "released" and is gone in the step after. A second begin while down
    // promotes to "pressed", and an end or move for an unknown id creates nothing.
    const Case cases[] = {
        {"down, hold, up",
         {"b", "m", "e", "", ""},
         {"just pressed", "pressed", "just released", "released", "gone"}},
        {"down and up inside one step", {"be", "", ""}, {"just released", "released", "gone"}},
        {"a second begin while down", {"b", "b", ""}, {"just pressed", "pressed", "pressed"}},
        {"two begins before a step", {"bb", ""}, {"pressed", "pressed"}},
        {"end and move of an unknown finger", {"e", "m", ""}, {"gone", "gone", "gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager is reset between rows, so finger 7 always starts unknown.
        KrG::touches->reset();
        EXPECT_EQ(play(7, c.frames), c.expected);
    }
}

TEST_F(KrTouchManagerTest, AnyIdIsAFingerAndNothingElse) {
    // Zero, negative values and the int extremes all act as ordinary finger ids.
    const int ids[] = {0, -1, INT_MIN, INT_MAX, 1 << 30};
    for (int id : ids) {
        SCOPED_TRACE(id);
        KrG::touches->reset();
        EXPECT_EQ(play(id, {"b", "", "e", "", ""}),
                  (std::vector<std::string>{"just pressed", "pressed", "just released", "released", "gone"}));
    }
}

TEST_F(KrTouchManagerTest, FingersAreListedInTheOrderTheyBegan) {
    auto& touches = *KrG::touches;
    EXPECT_EQ(touches.getFirst(), nullptr);
    std::vector<std::shared_ptr<KrTouch>> started;
    look = [&] { started = touches.justStarted(); };
    // Finger 5 begins before finger 2, and the list keeps that begin order, not id order.
    machine->touch(Kind::TouchBegin, 5, 10, 10);
    machine->touch(Kind::TouchBegin, 2, 30, 30);
    frame();
    look = nullptr;
    ASSERT_EQ(touches.list.size(), 2u);
    EXPECT_EQ(touches.list[0]->touchPointID, 5);
    EXPECT_EQ(touches.list[1]->touchPointID, 2);
    EXPECT_EQ(touches.getFirst(), touches.list[0]);
    EXPECT_EQ(touches.getByID(2), touches.list[1]);
    EXPECT_EQ(started, touches.list);
    // A given list is emptied first.
    auto stranger = kestrel::make<KrTouch>();
    // justStarted clears the list it is given before filling it, so the stranger is dropped from
    // the result.
    EXPECT_EQ(touches.justStarted({stranger}), touches.list);
    machine->touch(Kind::TouchEnd, 5, 10, 10);
    frame();
    EXPECT_EQ(touches.justReleased({stranger}), (std::vector<std::shared_ptr<KrTouch>>{touches.getByID(5)}));
    EXPECT_TRUE(touches.justStarted().empty());
    // The released finger is pooled and serves the next one.
    const auto released = touches.getByID(5);
    frame();
    frame();
    EXPECT_EQ(touches.getByID(5), nullptr);
    EXPECT_EQ(touches.inactiveTouches().size(), 1u);
    machine->touch(Kind::TouchBegin, 9, 40, 40);
    frame();
    EXPECT_EQ(touches.getByID(9), released);
    EXPECT_EQ(touches.list.back(), released);
}

TEST_F(KrTouchManagerTest, ATouchIsPlacedThroughTheCamera) {
    // A zoom 2 camera at x 10 with scroll (100, 50). The touch at (41, 31) maps to screen (15.5,
    // 15.5), rounded down to 15; the rounded value plus the scroll gives world (115, 65).
    auto camera = kestrel::make<kestrel::KrCamera>(0, 0, 80, 60, 2);
    KrG::cameras->reset(camera);
    camera->x = 10;
    camera->scroll->set(100, 50);
    machine->touch(Kind::TouchBegin, 1, 41, 31);
    frame();
    const auto touch = KrG::touches->getByID(1);
    ASSERT_TRUE(touch);
    // (41 - 10) / 2 = 15.5 rounds down; the world adds the scroll to the rounded position.
    EXPECT_EQ(touch->screenX, 15);
    EXPECT_EQ(touch->screenY, 15);
    EXPECT_DOUBLE_EQ(touch->x, 115);
    EXPECT_DOUBLE_EQ(touch->y, 65);
    kestrel::KrPoint* screen = touch->getScreenPosition();
    // The position getters keep the fraction that screenX and screenY drop.
    EXPECT_DOUBLE_EQ(screen->x, 15.5);
    EXPECT_DOUBLE_EQ(screen->y, 15.5);
    screen->put();
    kestrel::KrPoint* world = touch->getWorldPosition();
    EXPECT_DOUBLE_EQ(world->x, 115.5);
    EXPECT_DOUBLE_EQ(world->y, 65.5);
    world->put();
    // The move to (61, 51) maps to (25.5, 25.5), rounded down to 25.
    machine->touch(Kind::TouchMove, 1, 61, 51);
    frame();
    EXPECT_EQ(touch->screenX, 25);
    EXPECT_EQ(touch->screenY, 25);
}

TEST_F(KrTouchManagerTest, AFingerDragBecomesASwipeForOneStep) {
    std::vector<std::size_t> counts;
    double distance = 0;
    double angle = -1;
    double duration = -1;
    std::int32_t id = 0;
    look = [&] {
        counts.push_back(KrG::swipes.size());
        for (const auto& swipe : KrG::swipes) {
            distance = swipe->distance();
            angle = swipe->angle();
            duration = swipe->duration();
            id = swipe->ID;
        }
    };
    // Begin at (10, 10) and end at (13, 14): a (3, 4) drag, distance 5, over the two frames
    // between begin and end. The swipe carries the finger's id and is listed only in the step that
    // sees the end.
    machine->touch(Kind::TouchBegin, 4, 10, 10);
    frame();
    machine->touch(Kind::TouchMove, 4, 13, 14);
    frame();
    machine->touch(Kind::TouchEnd, 4, 13, 14);
    frame();
    frame();
    look = nullptr;
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 1, 0}));
    EXPECT_EQ(id, 4);
    EXPECT_DOUBLE_EQ(distance, 5);
    EXPECT_DOUBLE_EQ(duration, 32);
    EXPECT_GT(angle, 90);
}

TEST_F(KrTouchManagerTest, StateSwitchesAndFocusLossForgetEveryFinger) {
    std::vector<std::string> result;
    look = [&] { result.push_back(seen(3)); };
    machine->touch(Kind::TouchBegin, 3, 10, 10);
    frame();
    // The switch forgets finger 3, so its later end finds nothing. A new begin is then forgotten
    // by the focus loss, and no swipe is left behind.
    KrG::switchState(kestrel::make<kittest::ProbeState>());
    frame();
    machine->touch(Kind::TouchEnd, 3, 10, 10);
    frame();
    machine->touch(Kind::TouchBegin, 3, 10, 10);
    frame();
    machine->focusOut();
    frame(0);
    machine->focusIn();
    frame();
    look = nullptr;
    EXPECT_EQ(result, (std::vector<std::string>{"just pressed", "gone", "gone", "just pressed", "gone"}));
    EXPECT_TRUE(KrG::swipes.empty());
}

TEST_F(KrTouchManagerTest, TheManagerAsksForSingleTouchPoints) {
    EXPECT_EQ(kit::Multitouch::inputMode, kit::MultitouchInputMode::TOUCH_POINT);
    // The count is a static taken from the device when a manager is built, so setting touchPoints
    // shows only after a new manager is made.
    EXPECT_EQ(kestrel::KrTouchManager::maxTouchPoints, 0);
    machine->touchPoints = 5;
    auto touches = kestrel::make<kestrel::KrTouchManager>();
    EXPECT_EQ(kestrel::KrTouchManager::maxTouchPoints, 5);
}

class CountingManager : public kestrel::KrTouchManager {
public:
    int events = 0;
    // Counts each begin, then hands it on so the manager still tracks the finger.
    void handleTouchBegin(const kit::TouchEvent& e) override {
        ++events;
        KrTouchManager::handleTouchBegin(e);
    }
};

TEST_F(KrTouchManagerTest, ADestroyedOrDroppedManagerHearsNoMoreEvents) {
    auto counting = kestrel::make<CountingManager>();
    machine->touch(Kind::TouchBegin, 1, 5, 5);
    frame();
    EXPECT_EQ(counting->events, 1);
    // Destroying empties the finger list and stops the events, so the count stays at one.
    counting->destroy();
    EXPECT_TRUE(counting->list.empty());
    machine->touch(Kind::TouchBegin, 2, 5, 5);
    frame();
    EXPECT_EQ(counting->events, 1);
    // The dropped manager must not be reached by the next begin, while the game's own manager
    // still picks up finger 3.
    auto dropped = kestrel::make<CountingManager>();
    dropped.reset();
    machine->touch(Kind::TouchBegin, 3, 5, 5);
    frame();
    EXPECT_TRUE(KrG::touches->getByID(3));
}

} // namespace
