#include "kestrel/group/KrTypedGroup.hpp"

#include "kestrel/KrBasic.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kit/Error.hpp"
#include "kit/Value.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace kestrel;

namespace {

// The game code that the members' hooks, the group's own flag setters and the tests' visitors
// and comparisons run, given the ID of the object whose hook it is (-1 for a new member's
// constructor). Run as a copy, as the engine runs its callbacks.
std::function<void(std::int32_t)> gameCode;

void runGameCode(std::int32_t id) {
    if (gameCode) {
        const auto run = gameCode;
        run(id);
    }
}

class Member : public KrBasic {
    KIT_CLASS(Member, KrBasic)

public:
    int destroys = 0;

    void construct() { runGameCode(ID); }
    void update() override { runGameCode(ID); }
    void draw() override { runGameCode(ID); }
    void kill() override {
        runGameCode(ID);
        KrBasic::kill();
    }
    void destroy() override {
        ++destroys;
        runGameCode(ID);
        KrBasic::destroy();
    }
    bool set_visible(bool Value) override {
        runGameCode(ID);
        return KrBasic::set_visible(Value);
    }
};
KIT_DEFINE_CLASS(Member, "test.Member")

// A group of the game's own, whose flag setter is game code.
class Wave : public KrGroup {
    KIT_CLASS(Wave, KrGroup)

public:
    bool set_alive(bool Value) override {
        runGameCode(ID);
        return KrGroup::set_alive(Value);
    }
};
KIT_DEFINE_CLASS(Wave, "test.Wave")

constexpr std::int32_t waveId = 100;
constexpr std::int32_t hole = -99;

class KrTypedGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        KrStatics::reset();
        registerClass<Member>();
        registerClass<Wave>();
    }
    void TearDown() override {
        gameCode = nullptr;
        KrStatics::reset();
    }

    // Members with the IDs 0 to count - 1, in a group with the ID 100.
    static std::shared_ptr<Wave> waveOf(int count, std::int32_t maxSize = 0) {
        auto wave = make<Wave>(maxSize);
        wave->ID = waveId;
        for (int i = 0; i < count; ++i) {
            auto member = make<Member>();
            member->ID = i;
            wave->add(member);
        }
        return wave;
    }

    static std::vector<std::shared_ptr<Member>> membersOf(const Wave& wave) {
        std::vector<std::shared_ptr<Member>> out;
        for (std::int32_t i = 0; i < wave.length; ++i) {
            out.push_back(std::static_pointer_cast<Member>(wave.slot(i)));
        }
        return out;
    }

    static std::vector<std::int32_t> ids(const Wave& wave) {
        std::vector<std::int32_t> out;
        for (const auto& member : *wave.members) {
            out.push_back(member ? member->ID : hole);
        }
        return out;
    }
};

void visitMember(const std::shared_ptr<KrBasic>& member) {
    runGameCode(member->ID);
}

void killWithoutHooks(Wave& wave) {
    for (const auto& member : *wave.members) {
        member->set_alive(false);
    }
}

} // namespace

// The game keeps its wave in a field and restarts it from game code that a call on the wave
// runs: the field's new group lets go of the last reference to the group being called, which
// holds itself to the end of the call, finishes what it was doing and is freed after.
TEST_F(KrTypedGroupTest, GameCodeMayLetGoOfTheGroupItsCallRunsIn) {
    bool compared = false;
    struct Case {
        const char* what;
        std::function<void(Wave&)> call;
        std::vector<std::int32_t> reached; // whose game code ran, in order
        std::int32_t maxSize = 0;
    };
    const Case cases[] = {
        {"update", [](Wave& w) { w.update(); }, {0, 1, 2}},
        {"draw", [](Wave& w) { w.draw(); }, {0, 1, 2}},
        {"kill: the members, then the group", [](Wave& w) { w.kill(); }, {0, 1, 2, waveId}},
        {"revive", [](Wave& w) { w.revive(); }, {waveId}},
        {"destroy", [](Wave& w) { w.destroy(); }, {0, 1, 2}},
        {"forEach", [](Wave& w) { w.forEach(visitMember); }, {0, 1, 2}},
        {"forEachAlive", [](Wave& w) { w.forEachAlive(visitMember); }, {0, 1, 2}},
        {"forEachDead",
         [](Wave& w) {
             killWithoutHooks(w);
             w.forEachDead(visitMember);
         },
         {0, 1, 2}},
        {"forEachExists", [](Wave& w) { w.forEachExists(visitMember); }, {0, 1, 2}},
        {"forEachOfType", [](Wave& w) { w.forEachOfType(Member::staticClass(), visitMember); }, {0, 1, 2}},
        {"setAll: the members' setters", [](Wave& w) { w.setAll("visible", kit::Value(false)); }, {0, 1, 2}},
        {"callAll: the members' methods", [](Wave& w) { w.callAll("update"); }, {0, 1, 2}},
        {"sort: the comparison",
         [&compared](Wave& w) {
             w.sort([&compared](std::int32_t order, const std::shared_ptr<KrBasic>& a,
                                const std::shared_ptr<KrBasic>& b) {
                 if (!compared) {
                     compared = true;
                     runGameCode(-3);
                 }
                 return order * (a->ID - b->ID);
             });
         },
         {-3}},
        {"recycle: a new member's constructor", [](Wave& w) { w.recycle(&Member::staticClass()); }, {-1}},
        {"recycle: a new member's constructor, in a hole of a full ring",
         [](Wave& w) {
             w.remove(w.slot(0));
             w.recycle(&Member::staticClass());
         },
         {-1},
         3},
        {"set_maxSize: the members cut off", [](Wave& w) { w.set_maxSize(1); }, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        compared = false;
        std::shared_ptr<Wave> wave = waveOf(3, c.maxSize);
        const std::weak_ptr<Wave> called = wave;
        std::vector<std::int32_t> reached;
        bool restarted = false;
        gameCode = [&wave, &reached, &restarted](std::int32_t id) {
            reached.push_back(id);
            if (!restarted) {
                restarted = true;
                wave = make<Wave>();
            }
        };
        c.call(*wave);
        gameCode = nullptr;
        EXPECT_EQ(reached, c.reached);
        EXPECT_TRUE(called.expired()) << "the call held the group to its end, then let go";
        EXPECT_EQ(wave->length, 0) << "the wave that replaced it is left alone";
    }
}

// Shrinking cuts the list at the new limit first and then destroys the members cut off, each
// once: a member's destroy that changes the group finds it consistent and at its limit.
TEST_F(KrTypedGroupTest, ShrinkingDestroysEachMemberCutOffOnceWhateverTheirDestroyDoes) {
    using Members = std::vector<std::shared_ptr<Member>>;
    const auto debris = [](std::int32_t id) {
        auto piece = make<Member>();
        piece->ID = 10 + id;
        return piece;
    };
    struct Case {
        const char* what;
        std::function<void(Wave&, const Members&, std::int32_t)> onDestroy; // given the member's ID
        std::vector<std::int32_t> slots;                                    // IDs afterwards
        std::vector<int> destroys;                                          // of members 0 to 4
        std::int32_t maxSize = 2;
    };
    const Case cases[] = {
        {"nothing", [](Wave&, const Members&, std::int32_t) {}, {0, 1}, {0, 0, 1, 1, 1}},
        {"takes itself out",
         [](Wave& w, const Members& m, std::int32_t id) { w.remove(m[id]); },
         {0, 1},
         {0, 0, 1, 1, 1}},
        {"splices itself out",
         [](Wave& w, const Members& m, std::int32_t id) { w.remove(m[id], true); },
         {0, 1},
         {0, 0, 1, 1, 1}},
        {"adds debris to the full group",
         [&](Wave& w, const Members&, std::int32_t id) { w.add(debris(id)); },
         {0, 1},
         {0, 0, 1, 1, 1}},
        {"empties a kept slot and fills it with debris",
         [&](Wave& w, const Members& m, std::int32_t id) {
             w.remove(m[0]);
             w.add(debris(id));
         },
         {12, 1},
         {0, 0, 1, 1, 1}},
        {"splices a kept member out and adds debris",
         [&](Wave& w, const Members& m, std::int32_t id) {
             w.remove(m[0], true);
             w.add(debris(id));
         },
         {1, 12},
         {0, 0, 1, 1, 1}},
        {"shrinks the group again",
         [](Wave& w, const Members&, std::int32_t) { w.set_maxSize(1); },
         {0},
         {0, 1, 1, 1, 1},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto wave = waveOf(5);
        const Members all = membersOf(*wave);
        gameCode = [&c, &wave, &all](std::int32_t id) {
            if (id >= 0 && id < 5) {
                c.onDestroy(*wave, all, id);
            }
        };
        wave->set_maxSize(2);
        gameCode = nullptr;
        EXPECT_EQ(ids(*wave), c.slots);
        EXPECT_EQ(wave->length, static_cast<std::int32_t>(c.slots.size()));
        EXPECT_EQ(wave->maxSize, c.maxSize);
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->destroys, c.destroys[i]) << "member " << i;
            const bool listed =
                std::find(c.slots.begin(), c.slots.end(), static_cast<std::int32_t>(i)) != c.slots.end();
            EXPECT_EQ(wave->contains(all[i]), listed) << "member " << i;
        }
        // The group goes on as any other: it takes members up to a new limit.
        wave->set_maxSize(4);
        while (wave->add(make<Member>())) {
        }
        EXPECT_EQ(wave->length, 4);
    }
}

// An error raised by game code that a group's call runs reaches the caller; the group is left
// as the error found it, every member still listed, and its next calls run normally.
TEST_F(KrTypedGroupTest, AnErrorFromGameCodeLeavesTheGroupUsable) {
    struct Case {
        const char* what;
        std::function<void(Wave&)> call;
    };
    const auto byId = [](std::int32_t, const std::shared_ptr<KrBasic>& a, const std::shared_ptr<KrBasic>& b) {
        runGameCode(-3);
        return a->ID - b->ID;
    };
    const Case cases[] = {
        {"update", [](Wave& w) { w.update(); }},
        {"draw", [](Wave& w) { w.draw(); }},
        {"kill", [](Wave& w) { w.kill(); }},
        {"destroy", [](Wave& w) { w.destroy(); }},
        {"a visitor", [](Wave& w) { w.forEachAlive(visitMember); }},
        {"setAll", [](Wave& w) { w.setAll("visible", kit::Value(false)); }},
        {"callAll", [](Wave& w) { w.callAll("draw"); }},
        {"sort", [&byId](Wave& w) { w.sort(byId); }},
        {"recycle", [](Wave& w) { w.recycle(&Member::staticClass()); }},
        {"set_maxSize", [](Wave& w) { w.set_maxSize(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto wave = waveOf(3);
        gameCode = [](std::int32_t) { throw kit::Error("the game's own error"); };
        EXPECT_THROW(c.call(*wave), kit::Error);
        gameCode = nullptr;

        if (!wave->members) {
            continue; // destroyed by the call, as asked
        }
        // The group still changes its size (no sort is left running) and keeps its invariants,
        // its walks reach every member that takes part, and it sorts.
        wave->set_maxSize(0);
        const std::int32_t before = wave->length;
        ASSERT_TRUE(wave->add(make<Member>()));
        EXPECT_EQ(wave->length, before + 1);
        std::vector<std::int32_t> reached;
        gameCode = [&reached](std::int32_t id) { reached.push_back(id); };
        wave->update();
        gameCode = nullptr;
        std::vector<std::int32_t> updatable;
        for (const auto& member : *wave->members) {
            if (member && member->exists && member->active) {
                updatable.push_back(member->ID);
            }
        }
        EXPECT_EQ(reached, updatable);
        wave->sort([](std::int32_t, const std::shared_ptr<KrBasic>& a, const std::shared_ptr<KrBasic>& b) {
            return a->ID - b->ID;
        });
        const std::vector<std::int32_t> sorted = ids(*wave);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    }
}
