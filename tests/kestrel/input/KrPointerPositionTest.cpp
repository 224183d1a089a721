#include "kestrel/input/KrPointerPosition.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/HeadlessBackend.hpp"
#include "support/EngineTest.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

using kestrel::KrCamera;
using kestrel::KrG;
using kestrel::KrPoint;
using kestrel::KrPointerPosition;
using kestrel::make;

class KrPointerPositionTest : public kittest::EngineTest {
protected:
    // A camera at (10, 20), zoom 2, showing the world from (100, 50): the game's (40, 30) is
    // (15, 5) on it and (115, 55) in the world.
    static std::shared_ptr<KrCamera> zoomedCamera() {
        auto camera = make<KrCamera>(10, 20, 80, 60, 2.0);
        camera->scroll->set(100, 50);
        return camera;
    }

    static std::string text(const KrPoint& point) {
        std::ostringstream out;
        out << point.x << "," << point.y;
        return out.str();
    }
};

TEST_F(KrPointerPositionTest, PositionsAreReadThroughTheCameraGivenOrTheMainOneOrNone) {
    struct Case {
        const char* what;
        bool given, givenDestroyed, main, mainDestroyed;
        const char* view;
        const char* world;
    };
    const Case cases[] = {
        {"the camera given", true, false, false, false, "15,5", "115,55"},
        {"the main camera", false, false, true, false, "15,5", "115,55"},
        {"the camera given before the main one", true, false, true, false, "15,5", "115,55"},
        // Without a camera to read through, the view and the world are the game's own pixels.
        {"no camera", false, false, false, false, "40,30", "40,30"},
        {"a destroyed main camera", false, false, true, true, "40,30", "40,30"},
        {"a destroyed camera given", true, true, true, false, "40,30", "40,30"},
    };
    KrPoint* global = KrPoint::get(40, 30);
    KrPoint* point = KrPoint::get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<KrCamera> given = c.given ? zoomedCamera() : nullptr;
        if (c.givenDestroyed) {
            given->destroy();
        }
        // A main camera other than the one given shows the world unzoomed from (7, 7).
        KrG::camera = c.main ? (c.given ? make<KrCamera>(0, 0, 80, 60, 1.0) : zoomedCamera()) : nullptr;
        if (c.main && c.given) {
            KrG::camera->scroll->set(7, 7);
        }
        if (c.mainDestroyed) {
            KrG::camera->destroy();
        }
        point->set(-1, -1);
        EXPECT_EQ(text(*KrPointerPosition::inView(global, given.get(), point)), c.view);
        point->set(-1, -1);
        EXPECT_EQ(text(*KrPointerPosition::inWorld(global, given.get(), point)), c.world);
        KrPoint* fresh = KrPointerPosition::inWorld(global, given.get(), nullptr);
        EXPECT_EQ(text(*fresh), c.world) << "into a new pooled point";
        fresh->put();
    }
    // Without a position (a destroyed device) the point is left alone.
    point->set(-1, -1);
    EXPECT_EQ(text(*KrPointerPosition::inWorld(nullptr, nullptr, point)), "-1,-1");
    global->put();
    point->put();
}

// The real engine, headless: the main camera destroyed by its own effect's callback while still
// listed. The mouse and the touches then read the game's own pixels.
class KrPointerPositionSceneTest : public kittest::InputSceneTest {};

TEST_F(KrPointerPositionSceneTest, PointersReadTheGamesPixelsOnceTheMainCameraIsDestroyed) {
    KrG::camera->scroll->set(100, 50);
    std::string seen;
    look = [&] {
        std::ostringstream out;
        out << "mouse " << KrG::mouse->x << "," << KrG::mouse->y << " on screen " << KrG::mouse->screenX
            << "," << KrG::mouse->screenY;
        if (const auto touch = KrG::touches->getByID(3)) {
            out << "; touch " << touch->x << "," << touch->y;
        }
        seen = out.str();
    };
    machine->mouseMove(40, 30);
    machine->touch(kit::InputEvent::Kind::TouchBegin, 3, 41, 31);
    frame();
    EXPECT_EQ(seen, "mouse 140,80 on screen 40,30; touch 141,81");

    KrG::camera->flash(0xFFFFFFFF, 0, [] { KrG::camera->destroy(); });
    frame();
    ASSERT_TRUE(KrG::camera->isDestroyed());
    machine->mouseMove(42, 32);
    machine->touch(kit::InputEvent::Kind::TouchMove, 3, 43, 33);
    frame();
    EXPECT_EQ(seen, "mouse 42,32 on screen 42,32; touch 43,33");
    frame();
}

} // namespace
