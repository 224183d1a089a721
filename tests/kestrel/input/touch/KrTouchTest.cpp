/*
 * Checks that a touch at a screen point overlaps a sprite under it, or a group with an existing
 * member under it, and that reset makes a pressed touch serve another finger until destroy drops
 * its points.
 */
#include "kestrel/input/touch/KrTouch.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrTouch;

class KrTouchTest : public kittest::InputSceneTest {};

TEST_F(KrTouchTest, OverlapsTestsTheObjectOrTheGroupsMembersOnTheScreen) {
    auto inside = kestrel::make<kestrel::KrSprite>(10, 10);
    inside->makeGraphic(10, 10);
    auto elsewhere = kestrel::make<kestrel::KrSprite>(100, 100);
    elsewhere->makeGraphic(10, 10);
    auto group = kestrel::make<kestrel::KrGroup>();
    group->add(elsewhere);
    // The point (15, 15) falls inside the sprite at (10, 10) spanning 10 by 10, and far from the
    // one at (100, 100).
    auto touch = kestrel::make<KrTouch>(15, 15, 1);
    EXPECT_TRUE(touch->overlaps(inside));
    EXPECT_FALSE(touch->overlaps(elsewhere));
    EXPECT_FALSE(touch->overlaps(group));
    group->add(inside);
    EXPECT_TRUE(touch->overlaps(group));
    // A member that no longer exists no longer counts for its group.
    inside->exists = false;
    EXPECT_FALSE(touch->overlaps(group));
    EXPECT_FALSE(touch->overlaps(nullptr));
}

TEST_F(KrTouchTest, ResetReusesTheTouchForAnotherFinger) {
    auto touch = kestrel::make<KrTouch>(15, 15, 1);
    touch->press();
    // Reset after a press leaves the touch inactive, with the new finger's id and position.
    touch->reset(30, 40, 9);
    EXPECT_EQ(touch->touchPointID, 9);
    EXPECT_FALSE(touch->isActive());
    EXPECT_EQ(touch->screenX, 30);
    EXPECT_EQ(touch->screenY, 40);
    touch->destroy();
    EXPECT_EQ(touch->scratchPoint(), nullptr);
    EXPECT_EQ(touch->justPressedPosition(), nullptr);
}

} // namespace
