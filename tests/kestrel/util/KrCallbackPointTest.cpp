/*
 * Tests for KrCallbackPoint, a point that runs callbacks when its coordinates change. Construction
 * fires nothing. A point given only an x callback uses it for y and xy changes too. Each setter,
 * including add, floor and a property write, fires the callbacks for what it changed. put leaves
 * the point out of the KrPoint pool, and destroy drops the callbacks. SetUp resets the statics so
 * the pool length starts from a known state.
 */
#include "kestrel/util/KrCallbackPoint.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kit/Class.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

class KrCallbackPointTest : public ::testing::Test {
protected:
    void SetUp() override { KrStatics::reset(); }

    // The recorder logs the callback's name with the point's coordinates as they are when it
    // fires; it captures this, so it must not outlive the fixture.
    KrCallbackPoint::Callback record(const std::string& name) {
        return [this, name](KrCallbackPoint* point) {
            calls.push_back(name + "(" + std::to_string(static_cast<int>(point->x)) + "," +
                            std::to_string(static_cast<int>(point->y)) + ")");
        };
    }

    std::vector<std::string> calls;
};

TEST_F(KrCallbackPointTest, ConstructionFiresNoCallback) {
    auto point = make<KrCallbackPoint>(record("x"), record("y"), record("xy"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(point->x, 0);
    EXPECT_EQ(point->y, 0);
}

TEST_F(KrCallbackPointTest, AnOnlyXCallbackStandsInForTheOthers) {
    auto point = make<KrCallbackPoint>(record("x"));
    point->set(1, 2);
    // set(1, 2) fires x after x changes (1,0), then stands in for y and for xy, both at (1,2).
    EXPECT_EQ(calls, (std::vector<std::string>{"x(1,0)", "x(1,2)", "x(1,2)"}));
    calls.clear();
    point->set_x(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"x(5,2)"}));
}

TEST_F(KrCallbackPointTest, WithoutAnXCallbackNothingStandsIn) {
    auto point = make<KrCallbackPoint>(nullptr, record("y"));
    point->set(1, 2);
    point->set_x(3);
    // With no x callback, nothing stands in for xy or x: only the y change is logged, and set_x(3)
    // is silent.
    EXPECT_EQ(calls, (std::vector<std::string>{"y(1,2)"}));
}

TEST_F(KrCallbackPointTest, EachSetterCallsItsOwnCallback) {
    auto point = make<KrCallbackPoint>(record("x"), record("y"), record("xy"));
    point->set_y(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"y(0,3)"}));
    calls.clear();
    point->set(1, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"x(1,3)", "y(1,2)", "xy(1,2)"}));
    calls.clear();
    point->add(1, 1);
    point->floor();
    kit::setProperty(*point, "x", 7);
    // add(1, 1) from (1, 2) logs x(2,2) and y(2,3); floor on whole numbers still fires both; the
    // property write goes through the x setter.
    EXPECT_EQ(calls, (std::vector<std::string>{"x(2,2)", "y(2,3)", "x(2,3)", "y(2,3)", "x(7,3)"}));
}

TEST_F(KrCallbackPointTest, PutLeavesThePointInUseAndOutOfThePool) {
    auto point = make<KrCallbackPoint>(record("x"));
    const std::int32_t before = KrPoint::_pool->get_length();
    point->put();
    // Putting through KrDestroyUtil returns nullptr, and the checks below show the point stays out
    // of the pool.
    EXPECT_EQ(KrDestroyUtil::put(point.get()), nullptr);
    EXPECT_FALSE(kittest::pooled(point));
    // An unchanged pool length shows that put returned nothing to the KrPoint pool.
    EXPECT_EQ(KrPoint::_pool->get_length(), before);
    point->set_x(1);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(KrCallbackPointTest, DestroyDropsTheCallbacks) {
    auto point = make<KrCallbackPoint>(record("x"), record("y"), record("xy"));
    EXPECT_EQ(KrDestroyUtil::destroy(point), nullptr);
    point->set(4, 5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(point->x, 4);
    EXPECT_EQ(point->y, 5);
}

} // namespace
} // namespace kestrel
