/*
 * Checks KrBasic's starting state, its life-cycle calls and access to its members by name. FlagLog
 * overrides the four flag setters so that every write is recorded as the flag's name plus a sign
 * before the base setter runs. This lets the tests see which setters kill, revive, destroy and
 * setProperty pass through, and in what order. SetUp resets the engine statics and registers
 * FlagLog, which the by-name calls need.
 */
#include "kestrel/KrBasic.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrel;

namespace {

// Logs every flag write, as a sprite group's setters would pass them on.
class FlagLog : public KrBasic {
    KIT_CLASS(FlagLog, KrBasic)

public:
    // One entry per setter call in call order, such as "alive-" for set_alive(false).
    std::vector<std::string> writes;

    bool set_visible(bool Value) override {
        log("visible", Value);
        return KrBasic::set_visible(Value);
    }
    bool set_active(bool Value) override {
        log("active", Value);
        return KrBasic::set_active(Value);
    }
    bool set_exists(bool Value) override {
        log("exists", Value);
        return KrBasic::set_exists(Value);
    }
    bool set_alive(bool Value) override {
        log("alive", Value);
        return KrBasic::set_alive(Value);
    }

private:
    void log(const char* name, bool Value) { writes.push_back(std::string(name) + (Value ? "+" : "-")); }
};
KIT_DEFINE_CLASS(FlagLog, "test.FlagLog")

class KrBasicTest : public ::testing::Test {
protected:
    void SetUp() override {
        KrStatics::reset();
        registerClass<FlagLog>();
    }
};

} // namespace

TEST_F(KrBasicTest, NewObjectsStartWithIdMinusOneAndEveryFlagSet) {
    auto first = make<KrBasic>();
    auto second = make<KrBasic>();
    EXPECT_EQ(first->ID, -1);
    EXPECT_EQ(second->ID, -1);
    EXPECT_TRUE(first->active && first->visible && first->alive && first->exists);
    EXPECT_EQ(first->collisionType, KrCollisionType::NONE);
}

// kill clears alive and then exists, and revive sets both back. destroy clears only exists, and a
// second destroy writes again, so alive stays true at the end.
TEST_F(KrBasicTest, LifeCycleOperationsWriteThroughTheSetters) {
    auto object = make<FlagLog>();
    object->kill();
    object->revive();
    object->destroy();
    object->destroy();
    EXPECT_EQ(object->writes,
              (std::vector<std::string>{"alive-", "exists-", "alive+", "exists+", "exists-", "exists-"}));
    EXPECT_FALSE(object->exists);
    EXPECT_TRUE(object->alive);
}

TEST_F(KrBasicTest, FlagsAndIdAreWrittenByName) {
    auto object = make<FlagLog>();
    kit::setProperty(*object, "visible", false);
    kit::setProperty(*object, "active", false);
    // ID written by name goes through no overridden setter, so it adds nothing to the log.
    kit::setProperty(*object, "ID", 12);
    EXPECT_EQ(object->writes, (std::vector<std::string>{"visible-", "active-"}));
    EXPECT_EQ(object->ID, 12);
    EXPECT_FALSE(kit::getProperty(*object, "visible").asBool());
    kit::callMethod(*object, "kill");
    EXPECT_FALSE(object->alive);
}
