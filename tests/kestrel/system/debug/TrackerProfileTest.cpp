/*
 * Checks that a tracker profile keeps its object class and prints its variables and the names of
 * its extension classes in order, writing null for any list not given.
 */
#include "kestrel/system/debug/TrackerProfile.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

namespace {

class TrackerProfileTest : public kittest::EngineTest {};

TEST_F(TrackerProfileTest, ItShowsItsVariablesAndExtensions) {
    auto profile = kestrel::make<kestrel::TrackerProfile>(
        &kestrel::KrSprite::staticClass(),
        std::make_shared<kestrel::TrackerProfile::Variables>(
            kestrel::TrackerProfile::Variables{"frameWidth", "frameHeight"}),
        std::make_shared<kestrel::TrackerProfile::Extensions>(
            kestrel::TrackerProfile::Extensions{&kestrel::KrObject::staticClass()}));
    EXPECT_EQ(profile->objectClass, &kestrel::KrSprite::staticClass());
    EXPECT_EQ(profile->toString(), "(variables: [frameWidth,frameHeight] | extensions: [kestrel.KrObject])");
    // Built from the class alone, so both lists are absent.
    auto bare = kestrel::make<kestrel::TrackerProfile>(&kestrel::KrSprite::staticClass());
    EXPECT_EQ(bare->toString(), "(variables: null | extensions: null)");
}

} // namespace
