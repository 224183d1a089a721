#include "kestrel/plugin/PathManager.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrPath.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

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

} // namespace
