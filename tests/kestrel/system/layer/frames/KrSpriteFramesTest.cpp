/*
 * Checks that KrSpriteFrames keeps every non-null frame it is given in its list, even two with one
 * name, and maps each name to the frame added last. On destroy it empties its own list and name
 * while the frames keep theirs.
 */
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"

#include <gtest/gtest.h>

using namespace kestrel;

TEST(KrSpriteFramesTest, EqualNamesStayInTheListAndTheLaterWinsTheMap) {
    KrStatics::reset();
    auto set = make<KrSpriteFrames>("set");
    auto first = make<KrFrame>(nullptr);
    auto second = make<KrFrame>(nullptr);
    first->name = second->name = "run";
    set->addFrame(first);
    set->addFrame(second);
    // A null frame is passed over, so the list stays at two.
    set->addFrame(nullptr);
    ASSERT_EQ(set->frames.size(), 2u);
    EXPECT_EQ(set->frames[0], first);
    EXPECT_EQ(set->framesHash.at("run"), second);

    set->destroy();
    EXPECT_TRUE(set->frames.empty());
    EXPECT_TRUE(set->name.empty());
    EXPECT_EQ(first->name, "run") << "the frames belong to their registry and are left alone";
    ASSERT_NE(first->center, nullptr);
}
