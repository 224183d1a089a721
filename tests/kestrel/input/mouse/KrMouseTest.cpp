#include "kestrel/input/mouse/KrMouse.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kit/Application.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/Sprite.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrG;
using kestrel::KrMouse;

class KrMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        app = kit::Application::startHeadless();
        kit::Lib::create([] {}, 640, 480, 60.0, 0, 0, "Test");
    }
    void TearDown() override {
        KrG::camera = nullptr;
        app.reset();
        kestrel::KrStatics::reset();
    }

    std::unique_ptr<kit::Application> app;
};

TEST_F(KrMouseTest, UpdateReadsThePointerThroughTheDefaultCamera) {
    struct Case {
        double pointerX, pointerY;
        double cameraX, cameraY, zoom;
        double scrollX, scrollY;
        std::int32_t screenX, screenY;
        double worldX, worldY;
    };
    const Case cases[] = {
        {100, 50, 0, 0, 1, 0, 0, 100, 50, 100, 50},
        {100, 50, 20, 10, 1, 5, -5, 80, 40, 85, 35},
        // Divided by the zoom; the screen position truncates toward zero, the world one does not.
        {105, 51, 0, 0, 2, 10, 10, 52, 25, 62.5, 35.5},
        {5, 5, 8, 8, 2, 0, 0, -1, -1, -1.5, -1.5},
    };
    auto mouse = kestrel::make<KrMouse>(std::make_shared<kit::Sprite>());
    for (const auto& c : cases) {
        auto camera = kestrel::make<kestrel::KrCamera>(0, 0, 100, 100, c.zoom);
        camera->x = c.cameraX;
        camera->y = c.cameraY;
        camera->scroll->set(c.scrollX, c.scrollY);
        KrG::camera = camera;
        app->headless()->mouseMove(c.pointerX, c.pointerY);
        app->step();
        mouse->update();
        SCOPED_TRACE(testing::Message()
                     << "pointer " << c.pointerX << "," << c.pointerY << " zoom " << c.zoom);
        EXPECT_EQ(mouse->screenX, c.screenX);
        EXPECT_EQ(mouse->screenY, c.screenY);
        EXPECT_DOUBLE_EQ(mouse->x, c.worldX);
        EXPECT_DOUBLE_EQ(mouse->y, c.worldY);
    }
}

TEST_F(KrMouseTest, WithoutACameraUpdateLeavesThePositionAlone) {
    auto mouse = kestrel::make<KrMouse>(std::make_shared<kit::Sprite>());
    app->headless()->mouseMove(30, 40);
    app->step();
    mouse->update();
    EXPECT_EQ(mouse->screenX, 0);
    EXPECT_EQ(mouse->x, 0);
}

class CountingMouse : public KrMouse {
public:
    int starts = 0;

protected:
    void onGameStart() override { ++starts; }
};

TEST_F(KrMouseTest, ListensToTheGameStartUntilDestroyed) {
    auto mouse = kestrel::make<CountingMouse>(std::make_shared<kit::Sprite>());
    KrG::signals->gameStarted->dispatch();
    EXPECT_EQ(mouse->starts, 1);
    mouse->destroy();
    KrG::signals->gameStarted->dispatch();
    EXPECT_EQ(mouse->starts, 1);
}

} // namespace
