#include "kit/DisplayObject.hpp"

#include "kit/Application.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/Sprite.hpp"
#include "kit/Stage.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(DisplayObjectTest, GlobalToLocalUndoesEveryContainerAbove) {
    struct Case {
        const char* what;
        double outerX, outerY, outerScale, innerX, innerRotation;
        kit::Point stage;
        kit::Point local;
    };
    const Case cases[] = {
        {"at the origin", 0, 0, 1, 0, 0, {30, 40}, {30, 40}},
        {"moved", 10, 20, 1, 5, 0, {30, 40}, {15, 20}},
        {"scaled twice over", 10, 0, 2, 5, 0, {50, 40}, {15, 20}},
        {"turned a quarter", 0, 0, 1, 0, 90, {0, 10}, {10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto outer = std::make_shared<kit::Sprite>();
        auto inner = std::make_shared<kit::Sprite>();
        outer->addChild(inner);
        outer->x = c.outerX;
        outer->y = c.outerY;
        outer->scaleX = c.outerScale;
        outer->scaleY = c.outerScale;
        inner->x = c.innerX;
        inner->rotation = c.innerRotation;
        const kit::Point local = inner->globalToLocal(c.stage);
        EXPECT_NEAR(local.x, c.local.x, 1e-9);
        EXPECT_NEAR(local.y, c.local.y, 1e-9);
    }
    // Squashed to nothing: every point is the origin.
    kit::Sprite flat;
    flat.scaleX = 0;
    EXPECT_EQ(flat.globalToLocal(kit::Point(3, 4)), kit::Point(0, 0));
}

TEST(DisplayObjectTest, ThePointerIsReadInTheObjectsOwnSpace) {
    auto app = kit::Application::startHeadless();
    kit::Lib::create([] {}, 100, 100, 60.0, 0, 0, "Test");
    auto sprite = std::make_shared<kit::Sprite>();
    sprite->x = 10;
    sprite->scaleX = 2;
    sprite->scaleY = 2;
    EXPECT_EQ(sprite->mouseX(), 0);
    kit::Lib::current()->addChild(sprite);
    EXPECT_FALSE(kit::Lib::stage()->mouseInside());
    app->headless()->mouseMove(50, 30);
    app->step();
    EXPECT_TRUE(kit::Lib::stage()->mouseInside());
    EXPECT_DOUBLE_EQ(sprite->mouseX(), 20);
    EXPECT_DOUBLE_EQ(sprite->mouseY(), 15);
    app->headless()->mouseLeave();
    app->step();
    EXPECT_FALSE(kit::Lib::stage()->mouseInside());
}

} // namespace
