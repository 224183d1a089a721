#include "kestrel/plugin/KrManagerSlot.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kestrel::KrManagerSlot;

// Stands in for a timer, path or tween: the check reads nothing but the slot.
struct Item {
    KrManagerSlot place;
    const KrManagerSlot& slot() const { return place; }
};

using List = std::vector<std::shared_ptr<Item>>;
using Pass = std::vector<Item*>;

// Lists the items in order, each slot told as a manager would.
List listed(std::size_t count) {
    List list;
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(std::make_shared<Item>());
        list.back()->place.enterList(i);
    }
    return list;
}

TEST(KrManagerSlotTest, SlotsFollowTheirEntriesThroughAddsMovesAndRemovals) {
    List list = listed(3);
    // The first goes, the last fills its entry: what every manager's removal does.
    list[0]->place.leaveList();
    list[0] = list.back();
    list.pop_back();
    list[0]->place.moveInList(0);
    Pass none;
    KrManagerSlot::check("Manager", list, none, false);
    EXPECT_EQ(list[0]->slot().listIndex(), 0);
    EXPECT_EQ(list[1]->slot().listIndex(), 1);

    // Listed twice: the count says so, and a removal of one entry leaves the other counted.
    list.push_back(list[1]);
    list[1]->place.enterList(2);
    KrManagerSlot::check("Manager", list, none, false);
    EXPECT_EQ(list[1]->slot().listCount(), 2);
    list[1]->place.leaveList();
    list.pop_back();
    KrManagerSlot::check("Manager", list, none, false);
    EXPECT_EQ(list[1]->slot().listCount(), 1);
    EXPECT_EQ(list[1]->slot().listIndex(), -1) << "found by search from now on";

    // During a pass: entries still to visit name their place; visited or skipped ones none.
    Pass pass{list[0].get(), list[1].get()};
    list[0]->place.leavePass();
    list[1]->place.enterPass(1);
    KrManagerSlot::check("Manager", list, pass, true);

    // An item listed twice has two turns in the pass, and its slot names the later one.
    list.push_back(list[1]);
    list[1]->place.enterList(2);
    pass.push_back(list[1].get());
    list[1]->place.enterPass(2);
    KrManagerSlot::check("Manager", list, pass, true);
}

TEST(KrManagerSlotDeathTest, AManagerAndItsSlotsThatDisagreeStopTheProgram) {
    Pass none;
    List miscounted = listed(2);
    miscounted.push_back(miscounted[0]);
    EXPECT_DEATH(KrManagerSlot::check("TimerManager", miscounted, none, false),
                 "TimerManager invariant broken: a slot miscounts");

    List swapped = listed(2);
    std::swap(swapped[0], swapped[1]);
    EXPECT_DEATH(KrManagerSlot::check("PathManager", swapped, none, false),
                 "PathManager invariant broken: a slot names an entry of another item");

    List stale = listed(1);
    stale[0]->place.enterPass(0);
    EXPECT_DEATH(KrManagerSlot::check("TweenManager", stale, none, false),
                 "a slot stands in a pass that is over");

    Pass leftOver{stale[0].get()};
    stale[0]->place.leavePass();
    EXPECT_DEATH(KrManagerSlot::check("TimerManager", stale, leftOver, false), "the pass outlives its step");

    List two = listed(2);
    Pass crossed{two[0].get(), two[1].get()};
    two[0]->place.enterPass(1);
    two[1]->place.enterPass(0);
    EXPECT_DEATH(KrManagerSlot::check("TimerManager", two, crossed, true),
                 "a slot names another entry of the pass");

    // Two turns of one item: the slot names the later, never the earlier, nor past the pass.
    List doubled = listed(1);
    doubled.push_back(doubled[0]);
    doubled[0]->place.enterList(1);
    Pass turns{doubled[0].get(), doubled[0].get()};
    doubled[0]->place.enterPass(0);
    EXPECT_DEATH(KrManagerSlot::check("TimerManager", doubled, turns, true),
                 "a slot names another entry of the pass");
    doubled[0]->place.enterPass(2);
    EXPECT_DEATH(KrManagerSlot::check("TimerManager", doubled, turns, true),
                 "a slot names another entry of the pass");
}

} // namespace
