#include "kestrel/plugin/KrManagerList.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for a timer or a path: a name, and what the list reads and moves.
struct Item {
    explicit Item(std::string Name) : name(std::move(Name)) {}
    std::string name;
    bool inManager = true;
    kestrel::KrManagerSlot place;
    kestrel::KrManagerSlot& managerSlot() { return place; }
    const kestrel::KrManagerSlot& slot() const { return place; }
    void leaveManager() { inManager = false; }
};

using List = kestrel::KrManagerList<Item>;

std::vector<std::string> names(const List& list) {
    std::vector<std::string> out;
    for (const auto& item : list.items()) {
        out.push_back(item->name);
    }
    return out;
}

// Items held by the list alone, so that a test sees when the list lets one go.
std::vector<std::weak_ptr<Item>> fill(List& list, std::initializer_list<const char*> itemNames) {
    std::vector<std::weak_ptr<Item>> held;
    for (const char* name : itemNames) {
        auto item = std::make_shared<Item>(name);
        list.add(item);
        held.push_back(item);
    }
    return held;
}

// A removal moves the last entry into the freed slot; the pass still visits every item listed
// at its start once, in its order, skips those taken out before their turn, and visits the items
// added meanwhile after the others. What leaves during the pass lives until the pass is over.
TEST(KrManagerListTest, APassVisitsEachListedItemOnceWhateverTheVisitsChange) {
    List list("Manager");
    const auto held = fill(list, {"a", "b", "c", "d"});
    std::vector<std::string> visited;
    bool bAliveInPass = false;
    list.pass([&](Item& item) {
        visited.push_back(item.name);
        if (item.name == "a") {
            list.remove(held[1].lock());
            bAliveInPass = !held[1].expired();
            list.add(std::make_shared<Item>("e"));
        } else if (item.name == "c") {
            list.pass([&](Item& inner) { visited.push_back("inner " + inner.name); });
        } else if (item.name == "d") {
            list.clear();
        }
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "c", "d"}))
        << "b removed before its turn, no pass inside the pass, e cleared before its turn";
    EXPECT_TRUE(bAliveInPass);
    for (const auto& item : held) {
        EXPECT_TRUE(item.expired()) << "let go once the pass is over";
    }
    EXPECT_TRUE(list.items().empty());

    const auto again = fill(list, {"f", "g", "h"});
    list.remove(again[0].lock());
    EXPECT_EQ(names(list), (std::vector<std::string>{"h", "g"}));
    EXPECT_EQ(list.items()[0]->slot().listIndex(), 0);
    EXPECT_TRUE(again[0].expired());
}

TEST(KrManagerListTest, AnItemListedTwiceLosesItsFirstEntryAndClearUnlistsEveryItem) {
    List list("Manager");
    auto twice = std::make_shared<Item>("twice");
    auto other = std::make_shared<Item>("other");
    list.add(twice);
    list.add(other);
    list.add(twice);
    list.remove(twice);
    EXPECT_EQ(names(list), (std::vector<std::string>{"twice", "other"}));
    EXPECT_EQ(twice->slot().listCount(), 1);
    list.remove(std::make_shared<Item>("stranger"));
    list.remove(nullptr);
    list.add(nullptr);
    EXPECT_EQ(list.items().size(), 2u);

    list.clear();
    EXPECT_TRUE(list.items().empty());
    EXPECT_FALSE(twice->inManager);
    EXPECT_FALSE(other->inManager);
    EXPECT_EQ(twice->slot().listCount(), 0);
}

} // namespace
