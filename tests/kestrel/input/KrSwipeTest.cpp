/*
 * Checks what a swipe reports from its two points and its start tick: the distance, the angle, the
 * duration, the text form, and that a start point returned to its pool leaves it unchanged. It
 * also checks that a swipe the engine records stays readable in the post-update step of the frame
 * in which the test's look hook replaces or destroys the device that made it.
 */
#include "kestrel/input/KrSwipe.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/HeadlessBackend.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrPoint;
using Kind = kit::InputEvent::Kind;
using kestrel::KrSwipe;

class KrSwipeTest : public kittest::InputSceneTest {};

TEST_F(KrSwipeTest, DistanceAngleAndDurationOfTheGesture) {
    struct Case {
        double startX, startY, endX, endY;
        double distance, angle;
    };
    // The angle counts from straight up (negative y) at 0, through right at 90 and down at 180, to
    // left at -90. A swipe of zero length gives distance 0 and angle 0.
    const Case cases[] = {
        // Down and to the right, by the engine's quick arc-tangent (143.13 exactly).
        {10, 10, 13, 14, 5, 141.42857142857144},
        {0, 0, 7, 0, 7, 90},
        {0, 0, 0, -7, 7, 0},
        {0, 0, 0, 7, 7, 180},
        {0, 0, -7, 0, 7, -90},
        {3, 3, 3, 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.endX << "," << c.endY);
        KrPoint* start = KrPoint::get(c.startX, c.startY);
        auto end = kestrel::make<KrPoint>(c.endX, c.endY);
        // The swipe starts 250 ticks before now, so its duration is exactly 250; -1 is the swipe's
        // ID.
        KrSwipe swipe(-1, start, end, game->ticks - 250);
        EXPECT_NEAR(swipe.distance(), c.distance, 1e-9);
        EXPECT_NEAR(swipe.angle(), c.angle, 1e-9);
        EXPECT_DOUBLE_EQ(swipe.duration(), 250);
        // The start is the swipe's own copy: the press point it came from may go back to its pool.
        EXPECT_NE(swipe.startPosition, start);
        EXPECT_EQ(swipe.endPosition, end.get());
        // The distance is read again after the press point goes back to its pool, to show it does
        // not depend on that point.
        start->put();
        EXPECT_NEAR(swipe.distance(), c.distance, 1e-9);
    }
}

TEST_F(KrSwipeTest, TheTextGivesTheDurationInSeconds) {
    KrPoint* start = KrPoint::get(10, 10);
    KrSwipe swipe(3, start, kestrel::make<KrPoint>(13, 14), game->ticks - 250);
    // The 250 ticks show as 0.25 seconds, and the angle appears with six significant digits.
    EXPECT_EQ(swipe.toString(),
              "(ID: 3 | start: (x: 10 | y: 10) | end: (x: 13 | y: 14) | distance: 5 | angle: 141.429 | "
              "duration: 0.25)");
    start->put();
}

TEST_F(KrSwipeTest, ASwipeStaysReadableThroughTheStepAfterItsDeviceIsReplacedOrDestroyed) {
    struct Case {
        const char* what;
        std::function<void()> press, release, dropDevice;
    };
    // Each case presses at (10, 10) and releases at (13, 14), a distance of 5. The touch case
    // moves to (13, 14) before ending there.
    const Case cases[] = {
        {"the mouse replaced", [&] { machine->mouseDown(10, 10); }, [&] { machine->mouseUp(13, 14); },
         [&] { KrG::set_mouse(kestrel::make<kestrel::KrMouse>(game->inputContainer())); }},
        {"the touch manager destroyed", [&] { machine->touch(Kind::TouchBegin, 4, 10, 10); },
         [&] {
             machine->touch(Kind::TouchMove, 4, 13, 14);
             machine->touch(Kind::TouchEnd, 4, 13, 14);
         },
         [] { KrG::touches->destroy(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> distances;
        // Records each listed swipe's distance after every update. Exactly one 5 means the swipe
        // was seen once and still read correctly after its device went away.
        KrG::signals->postUpdate->add([&] {
            for (const auto& swipe : KrG::swipes) {
                distances.push_back(swipe->distance());
            }
        });
        // Drops the device only in the frame where a swipe is listed, which is the release frame.
        look = [&] {
            if (!KrG::swipes.empty()) {
                c.dropDevice();
            }
        };
        c.press();
        frame();
        frame();
        c.release();
        frame();
        // Both are cleared so the next case starts without this case's hook or listener.
        look = nullptr;
        KrG::signals->postUpdate->removeAll();
        EXPECT_EQ(distances, (std::vector<double>{5}));
    }
}

} // namespace
