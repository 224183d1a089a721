#include "kestrel/plugin/KrManagerList.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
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

    // Its slot names the latest entry, yet the first one goes, as in an array.
    list.add(twice);
    list.add(twice);
    list.add(other);
    list.remove(twice);
    EXPECT_EQ(names(list), (std::vector<std::string>{"other", "twice"}));
}

// An item listed twice has two turns in a pass, and keeps each only while it is still listed:
// the checking build follows its slot through every change made before, between and after them.
TEST(KrManagerListTest, AnItemListedTwiceIsVisitedOncePerEntryWhileListed) {
    struct Case {
        const char* what;
        // Run at the first item's turn, before the doubled item's turns, or at its first turn.
        bool atFirstTurnOfTwice;
        void (*change)(List&, const std::shared_ptr<Item>&);
        int visits;
    };
    const Case cases[] = {
        {"unchanged", false, [](List&, const std::shared_ptr<Item>&) {}, 2},
        {"another item joins", false,
         [](List& list, const std::shared_ptr<Item>&) { list.add(std::make_shared<Item>("late")); }, 2},
        {"one entry leaves", false,
         [](List& list, const std::shared_ptr<Item>& twice) { list.remove(twice); }, 1},
        {"both entries leave", false,
         [](List& list, const std::shared_ptr<Item>& twice) {
             list.remove(twice);
             list.remove(twice);
         },
         0},
        {"the list is cleared", false, [](List& list, const std::shared_ptr<Item>&) { list.clear(); }, 0},
        {"one entry leaves at its first turn", true,
         [](List& list, const std::shared_ptr<Item>& twice) { list.remove(twice); }, 2},
        {"it is listed a third time at its first turn", true,
         [](List& list, const std::shared_ptr<Item>& twice) { list.add(twice); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List list("Manager");
        auto first = std::make_shared<Item>("first");
        auto twice = std::make_shared<Item>("twice");
        list.add(first);
        list.add(twice);
        list.add(std::make_shared<Item>("other"));
        list.add(twice);
        int visits = 0;
        list.pass([&](Item& item) {
            if (&item == twice.get() && ++visits == 1 && c.atFirstTurnOfTwice) {
                c.change(list, twice);
            }
            if (&item == first.get() && !c.atFirstTurnOfTwice) {
                c.change(list, twice);
            }
        });
        EXPECT_EQ(visits, c.visits);
        EXPECT_EQ(twice->slot().passIndex(), -1);
    }
}

// A visit that raises an error, caught around the pass, ends that pass as a normal end would: the
// items it did not reach leave it, what left the list during it is released then, and the next
// pass visits every listed item.
TEST(KrManagerListTest, AnErrorFromAVisitEndsThePassAndTheNextPassRuns) {
    struct Case {
        const char* what;
        // The item whose visit raises.
        const char* raiser;
        // The visits of the pass that raised, then of the next one.
        std::vector<std::string> failed;
        std::vector<std::string> next;
    };
    const Case cases[] = {
        {"the first item raises", "a", {"a"}, {"a", "c", "d"}},
        {"a middle item raises", "c", {"a", "c"}, {"a", "c", "d"}},
        {"the last item raises", "d", {"a", "c", "d"}, {"a", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List list("Manager");
        const auto held = fill(list, {"a", "b", "c", "d"});
        std::vector<std::string> visited;
        bool raise = true;
        bool bAliveAtError = false;
        const auto visit = [&](Item& item) {
            visited.push_back(item.name);
            if (item.name == "a" && raise) {
                // Leaves the list during the pass: it must live until the pass is over.
                list.remove(held[1].lock());
            }
            if (item.name == c.raiser && raise) {
                bAliveAtError = !held[1].expired();
                throw std::runtime_error("the game's error");
            }
        };
        EXPECT_THROW(list.pass(visit), std::runtime_error);
        EXPECT_EQ(visited, c.failed);
        EXPECT_TRUE(bAliveAtError);
        EXPECT_TRUE(held[1].expired()) << "released when the failed pass ended";
        for (const auto& item : list.items()) {
            EXPECT_EQ(item->slot().passIndex(), -1) << item->name << " left the pass";
        }
        raise = false;
        visited.clear();
        list.pass(visit);
        std::sort(visited.begin(), visited.end());
        EXPECT_EQ(visited, c.next);
    }
}

} // namespace
