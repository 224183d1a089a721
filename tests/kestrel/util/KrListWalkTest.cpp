#include "kestrel/util/KrListWalk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Entry = std::shared_ptr<std::string>;
using List = std::vector<Entry>;

List make(std::initializer_list<const char*> names) {
    List list;
    for (const char* name : names) {
        list.push_back(std::make_shared<std::string>(name));
    }
    return list;
}

void eraseNamed(List& list, const std::string& name) {
    list.erase(std::find_if(list.begin(), list.end(), [&](const Entry& e) { return *e == name; }));
}

struct Case {
    const char* what;
    // Runs once, when the named entry is visited.
    const char* at;
    std::function<void(List&)> change;
    std::vector<std::string> visited;
};

// Each change is made by the visit of one entry; the walk visits every entry still listed at its
// turn exactly once, and what was added, and nothing that left before its turn.
TEST(KrListWalkTest, VisitsEveryEntryStillListedOnceWhateverTheVisitsChange) {
    const std::vector<Case> cases = {
        {"nothing changes", "b", [](List&) {}, {"a", "b", "c"}},
        {"the first removes itself", "a", [](List& l) { eraseNamed(l, "a"); }, {"a", "b", "c"}},
        {"the middle removes itself", "b", [](List& l) { eraseNamed(l, "b"); }, {"a", "b", "c"}},
        {"the last removes an earlier one", "c", [](List& l) { eraseNamed(l, "a"); }, {"a", "b", "c"}},
        {"one removes an earlier one", "b", [](List& l) { eraseNamed(l, "a"); }, {"a", "b", "c"}},
        {"one removes a later one", "a", [](List& l) { eraseNamed(l, "b"); }, {"a", "c"}},
        {"one clears the list", "a", [](List& l) { l.clear(); }, {"a"}},
        {"one appends",
         "a",
         [](List& l) { l.push_back(std::make_shared<std::string>("d")); },
         {"a", "b", "c", "d"}},
        {"one replaces itself in place",
         "b",
         [](List& l) { l[1] = std::make_shared<std::string>("n"); },
         {"a", "b", "n", "c"}},
        {"one replaces an earlier one in place",
         "b",
         [](List& l) { l[0] = std::make_shared<std::string>("n"); },
         {"a", "b", "c", "n"}},
        {"one moves itself to the end",
         "a",
         [](List& l) {
             Entry self = l[0];
             l.erase(l.begin());
             l.push_back(self);
         },
         {"a", "b", "c"}},
        {"one puts a null in its place", "b", [](List& l) { l[1] = nullptr; }, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        List list = make({"a", "b", "c"});
        std::vector<std::string> visited;
        bool changed = false;
        kestrel::KrListWalk::each(list, [&](const Entry& entry) {
            visited.push_back(*entry);
            if (!changed && *entry == c.at) {
                changed = true;
                c.change(list);
            }
        });
        EXPECT_EQ(visited, c.visited) << c.what;
    }
}

// The visit of an entry that drops the list's last reference to it still reads the entry
// afterwards; past the inline buffer the walk still visits each entry once.
TEST(KrListWalkTest, HoldsTheVisitedEntryAndCopesWithLongLists) {
    List list = make({"a", "b"});
    std::weak_ptr<std::string> a = list[0];
    bool lateVisited = false;
    kestrel::KrListWalk::each(list, [&](const Entry& entry) {
        if (*entry == "a") {
            list.clear();
            EXPECT_FALSE(a.expired());
            EXPECT_EQ(*entry, "a");
            // Were "a" freed here, this entry could take its address and pass for visited.
            list.push_back(std::make_shared<std::string>("late"));
        } else if (*entry == "late") {
            lateVisited = true;
            EXPECT_FALSE(a.expired());
        }
    });
    EXPECT_TRUE(lateVisited);
    EXPECT_TRUE(a.expired());

    List longList;
    for (std::size_t i = 0; i < kestrel::KrListWalk::INLINE * 3; ++i) {
        longList.push_back(std::make_shared<std::string>(std::to_string(i)));
    }
    std::size_t visits = 0;
    kestrel::KrListWalk::each(longList, [&](const Entry& entry) {
        ++visits;
        // Taking out an entry already visited shifts every later one down a slot.
        if (*entry == "5") {
            longList.erase(longList.begin());
        }
    });
    EXPECT_EQ(visits, kestrel::KrListWalk::INLINE * 3);
}

// A visit may walk the same list again: each walk keeps its own record.
TEST(KrListWalkTest, NestedWalksAreIndependent) {
    List list = make({"a", "b"});
    std::vector<std::string> seen;
    kestrel::KrListWalk::each(list, [&](const Entry& outer) {
        seen.push_back(*outer);
        if (*outer == "a") {
            kestrel::KrListWalk::each(list, [&](const Entry& inner) { seen.push_back("+" + *inner); });
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "+a", "+b", "b"}));
}

} // namespace
