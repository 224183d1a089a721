#include "kestrel/plugin/PathManager.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrPath.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kestrel::KrObject;
using kestrel::KrPath;
using kestrel::KrPoint;
using kestrel::make;

namespace {

class PathManagerTest : public kittest::EngineTest {
protected:
    static kestrel::PathManager& manager() { return *KrPath::manager; }
    // A path that reaches its one node in its first update and then ends.
    static std::shared_ptr<KrPath> endingPath(std::function<void(KrPath*)> onComplete) {
        auto nodes = std::make_shared<KrPath::Nodes>(1, KrPoint::get(0, 0));
        auto path = make<KrPath>(make<KrObject>(), nodes, 100);
        path->onComplete = std::move(onComplete);
        return path;
    }
};

// Paths that finish leave the list without making others miss their update; one cancelled
// before its turn is not updated; one started by a callback runs in the same pass.
TEST_F(PathManagerTest, ThePassVisitsEveryRunningPathOnce) {
    std::vector<std::string> order;
    std::shared_ptr<KrPath> later;
    std::shared_ptr<KrPath> spawned;
    auto a = endingPath([&](KrPath*) { order.push_back("a"); });
    auto b = endingPath([&](KrPath*) {
        order.push_back("b");
        later->cancel();
        spawned = endingPath([&](KrPath*) { order.push_back("spawned"); });
    });
    later = endingPath([&](KrPath*) { order.push_back("later"); });
    auto d = endingPath([&](KrPath*) { order.push_back("d"); });
    manager().update();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "d", "spawned"}));
    EXPECT_TRUE(manager().paths().empty());
}

TEST_F(PathManagerTest, InactivePathsWaitAndClearDropsEveryPath) {
    auto nodes = std::make_shared<KrPath::Nodes>(1, KrPoint::get(500, 0));
    auto object = make<KrObject>();
    auto path = make<KrPath>(object, nodes, 100);
    path->active = false;
    manager().update();
    EXPECT_EQ(object->velocity->x, 0) << "paused";
    path->active = true;
    manager().update();
    EXPECT_EQ(object->velocity->x, 100);
    manager().clear();
    EXPECT_FALSE(path->inManager());
    EXPECT_FALSE(path->finished);
    EXPECT_EQ(object->velocity->x, 100) << "the object keeps its velocity";
    path->restart();
    EXPECT_EQ(manager().paths().size(), 1u) << "registered again";
    auto empty = make<KrPath>(make<KrObject>(), std::make_shared<KrPath::Nodes>());
    EXPECT_FALSE(empty->active) << "no nodes: registered, never updated";
    EXPECT_TRUE(empty->inManager());
}

// An error raised by a path's `onComplete` and caught around the step leaves the manager
// running: the other paths go on in every later step, and a path that reached its end is over.
// Before, the pass's marker stayed set and no path moved again.
TEST_F(PathManagerTest, AnErrorFromAPathLeavesTheManagerRunning) {
    struct Case {
        const char* what;
        std::int32_t mode;
        // The steps (1 to 4) in which `onComplete` ran, the first raising.
        std::vector<int> calls;
        bool listedAfter;
    };
    const Case cases[] = {
        {"a path reaching its end", KrPath::FORWARD, {1}, false},
        {"a looping path", KrPath::LOOP_FORWARD, {1, 2, 3, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int step = 0;
        int bystanderLoops = 0;
        // Over one node, a looping path completes a loop in every update.
        auto bystander =
            make<KrPath>(make<KrObject>(), std::make_shared<KrPath::Nodes>(1, KrPoint::get(0, 0)), 100,
                         KrPath::LOOP_FORWARD);
        bystander->onComplete = [&](KrPath*) { ++bystanderLoops; };
        std::vector<int> calls;
        auto path = make<KrPath>(make<KrObject>(), std::make_shared<KrPath::Nodes>(1, KrPoint::get(0, 0)),
                                 100, c.mode);
        path->onComplete = [&](KrPath*) {
            calls.push_back(step);
            if (calls.size() == 1) {
                throw kit::Error("the game's error");
            }
        };
        int errors = 0;
        for (step = 1; step <= 4; ++step) {
            try {
                manager().update();
            } catch (const kit::Error&) {
                ++errors;
            }
        }
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(bystanderLoops, 4);
        EXPECT_EQ(path->inManager(), c.listedAfter);
        manager().clear();
    }
}

} // namespace
