/*
 * Exercises KrGroup, a list of member slots whose length counts holes as well as members. Add
 * fills the first hole, remove either leaves a hole or splices the slot out, and a group with a
 * maxSize recycles through a ring kept by _marker. The small member classes defined here count
 * what the group does to them or run caller-supplied code from update, construct or a comparison.
 * That lets each test change the group in the middle of the group's own walks. SetUp resets the
 * shared statics and registers those classes, which recycle and the name-based calls need to find
 * them by class or by property.
 */
#include "kestrel/group/KrGroup.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/group/KrSpriteGroup.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/KrSort.hpp"
#include "kit/Error.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace kestrel;

namespace {

// A member that counts what its group does to it.
class Probe : public KrBasic {
    KIT_CLASS(Probe, KrBasic)

public:
    // Each counter is bumped by its matching override and read after a group call, to see how
    // often that call reached this member.
    int updates = 0;
    int draws = 0;
    int destroys = 0;
    int visibleWrites = 0;
    // Runs after the count on every update, so a test can add, remove or splice from inside the
    // group's walk.
    std::function<void()> onUpdate;

    void update() override {
        ++updates;
        if (onUpdate) {
            onUpdate();
        }
    }
    void draw() override { ++draws; }
    // Counts first, then defers to KrBasic, so a member destroyed through two group destroys can
    // be shown to have been destroyed once.
    void destroy() override {
        ++destroys;
        KrBasic::destroy();
    }
    // Counts every call, whether the value changes or not, so setAll can be shown to write through
    // the setter.
    bool set_visible(bool Value) override {
        ++visibleWrites;
        return KrBasic::set_visible(Value);
    }
};
KIT_DEFINE_CLASS(Probe, "test.Probe")

class SubProbe : public Probe {
    // A distinct exact class under Probe, used to tell a subclass match from an exact-class match
    // made with Force.
    KIT_CLASS(SubProbe, Probe)
};
KIT_DEFINE_CLASS(SubProbe, "test.SubProbe")

// Claims to be a group without being one.
class FakeGroup : public KrBasic {
    KIT_CLASS(FakeGroup, KrBasic)

public:
    // Marks the object as a group without deriving from KrGroup, so resolveGroup returns null for
    // it and callAll fails on it with "Invalid Cast".
    void construct() { collisionType = KrCollisionType::GROUP; }
};
KIT_DEFINE_CLASS(FakeGroup, "test.FakeGroup")

// A sprite-group stand-in: an object whose inner group is reached by the field "group".
class FakeSpriteGroup : public KrObject {
    KIT_CLASS(FakeSpriteGroup, KrObject)

public:
    // Reached by name through the "group" property registered in SetUp; while it is null,
    // resolveGroup finds nothing for this object.
    std::shared_ptr<KrGroup> group;
    void construct() {
        KrObject::construct();
        collisionType = KrCollisionType::SPRITEGROUP;
    }
};
KIT_DEFINE_CLASS(FakeSpriteGroup, "test.FakeSpriteGroup")

// A sprite that counts the steps and draws its sprite group passes on.
class CountingSprite : public KrSprite {
    KIT_CLASS(CountingSprite, KrSprite)

public:
    // Bumped in place of any sprite logic, so Nest can check that each walk reached this sprite
    // exactly once.
    int updates = 0;
    int draws = 0;
    void update() override { ++updates; }
    void draw() override { ++draws; }
};
KIT_DEFINE_CLASS(CountingSprite, "test.CountingSprite")

// A group that is made holding another: what a class given to `recycle` may do in its
// constructor.
class Clinger : public KrGroup {
    KIT_CLASS(Clinger, KrGroup)

public:
    // Weak, so this static never keeps the group under test alive; once that group is gone,
    // construct adds nothing.
    static inline std::weak_ptr<KrGroup> held;
    void construct() {
        KrGroup::construct();
        if (std::shared_ptr<KrGroup> group = held.lock()) {
            // Adding the held group to the new member closes a ring when that member is then
            // recycled into the same group.
            add(group);
        }
    }
};
KIT_DEFINE_CLASS(Clinger, "test.Clinger")

// A member whose constructor runs game code given by the test.
class Meddler : public KrBasic {
    KIT_CLASS(Meddler, KrBasic)

public:
    // Static because recycle constructs the member itself and passes no arguments; a test sets it
    // just before recycling and clears it right after.
    static inline std::function<void()> onConstruct;
    void construct() {
        if (onConstruct) {
            onConstruct();
        }
    }
};
KIT_DEFINE_CLASS(Meddler, "test.Meddler")

class KrGroupTest : public ::testing::Test {
protected:
    // Resets first, so classes and statics left by an earlier test do not leak in; the
    // registrations let recycle construct these classes and let setProperty and friends find their
    // properties.
    void SetUp() override {
        KrStatics::reset();
        registerClass<Probe>();
        registerClass<SubProbe>();
        registerClass<FakeGroup>();
        registerClass<Clinger>();
        registerClass<Meddler>();
        kit::Class& sprites = registerClass<FakeSpriteGroup>();
        // Exposes the field as a kit property, which is the route by which resolveGroup reaches
        // the inner group of this class.
        sprites.addProperty("group", [](const kit::Object& self) {
            return kit::Value(static_cast<const FakeSpriteGroup&>(self).group);
        });
    }

    // A maxSize of 0 leaves the group unlimited; members get IDs 0 to count-1 in slot order, so
    // groupOf(3) reads back through ids() as {0, 1, 2}.
    static std::shared_ptr<KrGroup> groupOf(int count, std::int32_t maxSize = 0) {
        auto group = make<KrGroup>(maxSize);
        for (int i = 0; i < count; ++i) {
            auto probe = make<Probe>();
            probe->ID = i;
            group->add(probe);
        }
        return group;
    }

    static std::shared_ptr<Probe> at(const KrGroup& group, std::int32_t index) {
        // An unchecked downcast, valid only for slots that groupOf or the test filled with a
        // Probe.
        return std::static_pointer_cast<Probe>(group.slot(index));
    }

    static std::vector<std::int32_t> ids(const KrGroup& group) {
        std::vector<std::int32_t> out;
        for (const auto& member : *group.members) {
            // A hole reads as -99, which no member here carries; a member whose ID was never set
            // reads as -1.
            out.push_back(member ? member->ID : -99);
        }
        return out;
    }
};

#ifdef KR_CHECKING
// The checking build stops at the first change after the group was corrupted, not frames later.
TEST_F(KrGroupTest, ACorruptedGroupStopsTheCheckingBuildAtItsNextChange) {
    struct Case {
        const char* what;
        // Each function breaks one internal rule of a three-slot group with maxSize 5, so the add
        // that follows must trip the check that names that rule.
        void (*corrupt)(KrGroup&);
        const char* message;
    };
    const Case cases[] = {
        {"length", [](KrGroup& g) { g.length = 7; }, "the length is not the number of slots"},
        {"slots", [](KrGroup& g) { g.members->push_back(nullptr); }, "the length is not the number of slots"},
        {"marker", [](KrGroup& g) { g._marker = -1; }, "the ring's marker is outside the group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT_DEATH runs the block in a child process, so the corrupted group never outlives
        // its case, and the printed message must match.
        EXPECT_DEATH(
            {
                auto group = groupOf(3, 5);
                c.corrupt(*group);
                group->add(make<Probe>());
            },
            c.message);
    }
}
#endif

} // namespace

TEST_F(KrGroupTest, NewGroupIsAnEmptyGroupKindWithPositiveMaxSize) {
    // A negative maxSize is taken by its size, so -4 becomes 4.
    auto group = make<KrGroup>(-4);
    EXPECT_EQ(group->maxSize, 4);
    EXPECT_EQ(group->length, 0);
    EXPECT_EQ(group->collisionType, KrCollisionType::GROUP);
    EXPECT_TRUE(group->members->empty());
    // The class is registered under this qualified name, which the by-name lookups use.
    EXPECT_EQ(kit::ClassRegistry::find("kestrel.group.KrGroup"), &KrGroup::staticClass());
}

TEST_F(KrGroupTest, AddFillsTheFirstEmptySlotAndIgnoresDuplicatesAndNull) {
    auto group = groupOf(3);
    auto first = at(*group, 0);
    // Adding a member that is already present returns it without taking a second slot, and adding
    // null returns null; both leave the length at 3.
    EXPECT_EQ(group->add(first), first);
    EXPECT_EQ(group->add(nullptr), nullptr);
    EXPECT_EQ(group->length, 3);

    auto middle = at(*group, 1);
    EXPECT_EQ(group->remove(middle), middle);
    // Removing without splice leaves a hole, so length still counts three slots and getFirstNull
    // reports index 1.
    EXPECT_EQ(group->length, 3);
    EXPECT_EQ(group->getFirstNull(), 1);

    auto newcomer = make<Probe>();
    newcomer->ID = 7;
    // The newcomer takes that hole rather than a fourth slot, giving IDs {0, 7, 2}.
    group->add(newcomer);
    EXPECT_EQ(ids(*group), (std::vector<std::int32_t>{0, 7, 2}));
}

TEST_F(KrGroupTest, AddToAFullGroupIsRefusedAndSaysSo) {
    auto group = groupOf(3, 3);
    auto fourth = make<Probe>();
    // At maxSize the add returns null, and the object appears in no slot.
    EXPECT_EQ(group->add(fourth), nullptr);
    EXPECT_EQ(group->length, 3);
    EXPECT_EQ(std::count(group->members->begin(), group->members->end(), fourth), 0);

    // A hole in a full group is still a place.
    group->remove(at(*group, 0));
    // maxSize bounds slots, not members, so a hole opened in a full group takes the object that
    // was refused before.
    EXPECT_EQ(group->add(fourth), fourth);
    EXPECT_EQ(at(*group, 0), fourth);
}

TEST_F(KrGroupTest, RemoveWithSpliceShiftsLaterMembers) {
    auto group = groupOf(4);
    auto second = at(*group, 1);
    // Splicing closes the gap: IDs {0, 1, 2, 3} become {0, 2, 3}, and the length drops to 3.
    EXPECT_EQ(group->remove(second, true), second);
    EXPECT_EQ(group->length, 3);
    EXPECT_EQ(ids(*group), (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_TRUE(second->exists && second->alive) << "removing must not kill";
    // A second remove finds the object in no slot and returns null, and so does removing null.
    EXPECT_EQ(group->remove(second, true), nullptr);
    EXPECT_EQ(group->remove(nullptr), nullptr);
}

TEST_F(KrGroupTest, ReplaceTakesTheOldSlotOnly) {
    auto group = groupOf(2);
    auto replacement = make<Probe>();
    replacement->ID = 9;
    // replace writes the replacement into the old member's slot and returns it.
    EXPECT_EQ(group->replace(at(*group, 1), replacement), replacement);
    EXPECT_EQ(ids(*group), (std::vector<std::int32_t>{0, 9}));
    // When the old object is in no slot, replace returns null and changes nothing.
    EXPECT_EQ(group->replace(make<Probe>(), replacement), nullptr);
    // A member may end up in two slots.
    group->replace(at(*group, 0), replacement);
    EXPECT_EQ(ids(*group), (std::vector<std::int32_t>{9, 9}));
}

// The group answers membership from an index of its own; a long mix of changes must leave the
// slots exactly where the plain rules (search every slot, fill the first hole) put them.
TEST_F(KrGroupTest, MixedChangesKeepTheSlotsOfThePlainRules) {
    // Runs once unlimited (0) and once with room for 12, so refusals by a full group are covered
    // too.
    for (const std::int32_t limit : {0, 12}) {
        auto group = make<KrGroup>(limit);
        // The model is a plain vector of slots, changed by the plain rules, where null marks a
        // hole.
        std::vector<std::shared_ptr<KrBasic>> model;
        std::vector<std::shared_ptr<Probe>> pool;
        for (int i = 0; i < 24; ++i) {
            pool.push_back(make<Probe>());
            pool.back()->ID = i;
        }
        auto modelIndex = [&](const std::shared_ptr<KrBasic>& member) {
            auto found = std::find(model.begin(), model.end(), member);
            return found == model.end() ? -1 : std::int32_t(found - model.begin());
        };
        // A fixed seed for each limit makes the 3000 steps repeat exactly, so a failing step
        // number can be replayed.
        std::mt19937 random(limit + 3);
        for (int step = 0; step < 3000; ++step) {
            auto probe = pool[random() % pool.size()];
            // Three eighths of the steps add, three eighths remove and one eighth replace; the
            // rest clear the group about once in 40, which keeps holes, duplicates and growth all
            // present.
            switch (random() % 8) {
            case 0:
            case 1:
            case 2: {
                const bool member = modelIndex(probe) >= 0;
                auto hole = std::find(model.begin(), model.end(), nullptr);
                // An add succeeds when the object is already a member, when a hole exists, when
                // the group is unlimited, or when it is still below its limit; only a full group
                // without holes refuses a newcomer.
                const bool room =
                    member || hole != model.end() || limit == 0 || std::int32_t(model.size()) < limit;
                if (!member && hole != model.end()) {
                    *hole = probe;
                } else if (!member && room) {
                    model.push_back(probe);
                }
                // A success returns the object, even when it was already a member; a refusal
                // returns null.
                EXPECT_EQ(group->add(probe), room ? probe : nullptr);
                break;
            }
            case 3:
            case 4:
            case 5: {
                const bool splice = random() % 2 == 0;
                // modelIndex finds the first slot holding the object, so when replace has made
                // duplicates the group must also act on the earliest one.
                const std::int32_t index = modelIndex(probe);
                if (index >= 0 && splice) {
                    model.erase(model.begin() + index);
                } else if (index >= 0) {
                    model[std::size_t(index)] = nullptr;
                }
                EXPECT_EQ(group->remove(probe, splice), index >= 0 ? probe : nullptr);
                break;
            }
            case 6: {
                // Sometimes by an empty slot, so holes come from replacing as well.
                auto other = random() % 3 == 0 ? nullptr : pool[random() % pool.size()];
                const std::int32_t index = modelIndex(probe);
                if (index >= 0) {
                    model[std::size_t(index)] = other;
                }
                // Whenever the old object was found, replace returns the new value, null included.
                EXPECT_EQ(group->replace(probe, other), index >= 0 ? other : nullptr);
                break;
            }
            default:
                if (random() % 40 == 0) {
                    model.clear();
                    group->clear();
                }
                break;
            }
            std::vector<std::shared_ptr<KrBasic>> slots(group->members->begin(), group->members->end());
            // Comparing every slot after every step reports the first step at which the group's
            // membership index and its slots disagree.
            ASSERT_EQ(slots, model) << "after step " << step;
        }
    }
}

TEST_F(KrGroupTest, CountsAndSearchesFollowTheFlags) {
    auto group = make<KrGroup>();
    // An empty group counts -1, not 0, for both living and dead.
    EXPECT_EQ(group->countLiving(), -1);
    EXPECT_EQ(group->countDead(), -1);

    auto killed = make<Probe>();
    killed->kill();
    group->add(killed);
    // A killed member counts as dead and not as living, and getFirstAlive skips it.
    EXPECT_EQ(group->countLiving(), 0);
    EXPECT_EQ(group->countDead(), 1);
    EXPECT_EQ(group->getFirstAlive(), nullptr);

    // Only `alive` makes a member dead; `exists` does not.
    killed->set_exists(true);
    // Setting exists back does not touch alive, so the member is still dead and now also existing.
    EXPECT_EQ(group->getFirstDead(), killed);
    EXPECT_EQ(group->getFirstExisting(), killed);
    // getFirstAvailable looks for a member that does not exist, so this existing dead one is not
    // offered.
    EXPECT_EQ(group->getFirstAvailable(), nullptr);

    auto living = make<Probe>();
    group->add(living);
    EXPECT_EQ(group->getFirstAlive(), living);
    EXPECT_EQ(group->countLiving(), 1);

    // Empty slots alone count as no member at all.
    group->remove(killed);
    group->remove(living);
    // Both removals leave holes only, so the group again has no member and counts -1.
    EXPECT_EQ(group->countLiving(), -1);
}

TEST_F(KrGroupTest, GetFirstAvailableMatchesClassAndWithForceTheExactClass) {
    auto group = make<KrGroup>();
    auto sub = make<SubProbe>();
    sub->kill();
    group->add(sub);
    // Without Force a subclass instance matches its base class; with Force only the exact class
    // matches.
    EXPECT_EQ(group->getFirstAvailable(&Probe::staticClass()), sub);
    EXPECT_EQ(group->getFirstAvailable(&Probe::staticClass(), true), nullptr);
    EXPECT_EQ(group->getFirstAvailable(&SubProbe::staticClass(), true), sub);
    // A class unrelated to the member matches nothing.
    EXPECT_EQ(group->getFirstAvailable(&FakeGroup::staticClass()), nullptr);
}

TEST_F(KrGroupTest, RecycleOnAnUnlimitedGroupRevivesOrCreates) {
    auto group = make<KrGroup>();
    // With no dead member to reuse, recycle makes one of the given class and adds it.
    auto created = group->recycle(&Probe::staticClass());
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->isExactly(Probe::staticClass()));
    EXPECT_EQ(group->length, 1);

    created->kill();
    // The killed member of that class is handed back revived, with alive and exists both true.
    EXPECT_EQ(group->recycle(&Probe::staticClass()), created);
    EXPECT_TRUE(created->alive && created->exists);

    // With Force a killed subclass member is not reused.
    auto sub = make<SubProbe>();
    sub->kill();
    group->add(sub);
    // Force rules out the dead SubProbe for Probe, so a new Probe is made, the length grows to 3,
    // and sub stays dead.
    auto forced = group->recycle(&Probe::staticClass(), {}, true);
    EXPECT_NE(forced, sub);
    EXPECT_EQ(group->length, 3);
    EXPECT_FALSE(sub->alive);

    // Without a class any dead member is reused; once sub is revived none is left, and there is no
    // class to make one.
    EXPECT_EQ(group->recycle(), sub) << "without a class any dead member will do";
    EXPECT_EQ(group->recycle(), nullptr) << "nothing to reuse and no class to make one";
}

TEST_F(KrGroupTest, RecycleOnALimitedGroupRunsARing) {
    // With maxSize 2, recycle runs a ring: the first two calls make members in slots 0 and 1, and
    // later calls hand out the slot at _marker, then advance it with wrap-around.
    auto group = make<KrGroup>(2);
    std::vector<std::shared_ptr<KrBasic>> handedOut;
    for (int i = 0; i < 5; ++i) {
        handedOut.push_back(group->recycle(&Probe::staticClass()));
        handedOut.back()->kill();
    }
    ASSERT_NE(handedOut[0], handedOut[1]);
    // Five calls hand out slots 0, 1, 0, 1, 0, which leaves _marker at 1 and the length at 2,
    // since no extra member was made.
    EXPECT_EQ(handedOut[2], handedOut[0]);
    EXPECT_EQ(handedOut[3], handedOut[1]);
    EXPECT_EQ(handedOut[4], handedOut[0]);
    EXPECT_EQ(group->length, 2);
    EXPECT_EQ(group->_marker, 1);

    // With revive false, the member at marker slot 1 is handed out still dead.
    auto withoutRevive = group->recycle(&Probe::staticClass(), {}, false, false);
    EXPECT_EQ(withoutRevive, handedOut[1]);
    EXPECT_FALSE(withoutRevive->alive);
}

TEST_F(KrGroupTest, RecycleFillsAHoleAtTheRingMarker) {
    auto group = groupOf(2, 2);
    auto first = at(*group, 0);
    group->remove(first);
    // The hole at marker 0 gets a newly made Probe rather than the removed one, and the length
    // stays 2.
    auto filled = group->recycle(&Probe::staticClass());
    ASSERT_TRUE(filled);
    EXPECT_NE(filled, first);
    EXPECT_EQ(group->slot(0), filled);
    EXPECT_EQ(group->length, 2);
    // The marker has moved on to slot 1, whose member is reused.
    EXPECT_EQ(group->recycle(&Probe::staticClass()), group->slot(1));

    group->remove(group->slot(0));
    // The marker is back at the hole in slot 0, and without a class nothing can fill it.
    EXPECT_EQ(group->recycle(), nullptr) << "a hole and no class";
}

// A full ring with a hole at its marker makes a member there; its constructor is game code that
// may change the group first, and the new member then joins as `add` would have it.
TEST_F(KrGroupTest, ARecycledMembersConstructorMayChangeTheRing) {
    struct Case {
        const char* name;
        std::function<void(KrGroup&)> change;
        // The slot the new member ends in, -1 for none.
        std::int32_t slot;
        std::int32_t length;
    } cases[] = {
        {"destroys the group", [](KrGroup& g) { g.destroy(); }, -1, 2},
        {"clears the group", [](KrGroup& g) { g.clear(); }, 0, 1},
        {"fills the hole", [](KrGroup& g) { g.add(make<Probe>()); }, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = groupOf(2, 2);
        group->remove(at(*group, 0));
        // Runs while recycle is constructing the member, before the member joins the group.
        Meddler::onConstruct = [&] { c.change(*group); };
        auto made = group->recycle(&Meddler::staticClass());
        // Cleared at once, so Meddlers constructed later run nothing.
        Meddler::onConstruct = nullptr;
        // Destroying the group or filling the hole leaves no place for the new member, so recycle
        // returns null; after a clear, the member joins slot 0 and the length becomes 1.
        EXPECT_EQ(made != nullptr, c.slot >= 0);
        if (c.slot >= 0) {
            EXPECT_EQ(group->slot(c.slot), made);
        }
        EXPECT_EQ(group->length, c.length);
        // Every filled slot must be reported by contains, so the membership index still agrees
        // with the slots after the change.
        for (std::int32_t i = 0; i < group->length; ++i) {
            EXPECT_TRUE(group->slot(i) == nullptr || group->contains(group->slot(i)));
        }
    }
}

TEST_F(KrGroupTest, RecycleRefusesArgumentsItCannotPassAndClassesThatAreNotMembers) {
    auto group = make<KrGroup>();
    // A constructor argument that recycle cannot pass is refused with an error.
    EXPECT_THROW(group->recycle(&Probe::staticClass(), {kit::Value(3)}), kit::Error);
    auto points = make<KrTypedGroup<KrObject>>();
    // Probe is a KrBasic, not a KrObject, so a KrTypedGroup<KrObject> refuses to make one.
    EXPECT_THROW(points->recycle(&Probe::staticClass()), kit::Error);
    // Neither refusal added anything to the group.
    EXPECT_EQ(group->length, 0);
}

TEST_F(KrGroupTest, ShrinkingMaxSizeDestroysTheMembersBeyondIt) {
    auto group = groupOf(5);
    std::vector<std::shared_ptr<Probe>> all;
    for (int i = 0; i < 5; ++i) {
        all.push_back(at(*group, i));
    }
    // Puts the marker at slot 3, past the new limit, so its reset can be seen.
    group->_marker = 3;
    // Shrinking to 2 destroys the members in slots 2 to 4, trims the list to two slots, and resets
    // the out-of-range marker to 0.
    EXPECT_EQ(group->set_maxSize(2), 2);
    EXPECT_EQ(group->length, 2);
    EXPECT_EQ(group->members->size(), 2u);
    EXPECT_EQ(group->_marker, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(all[i]->destroys, i < 2 ? 0 : 1) << i;
    }
    // Raising the limit adds no slots, and a negative limit is taken by its size.
    EXPECT_EQ(group->set_maxSize(-4), 4);
    EXPECT_EQ(group->length, 2);
    // INT32_MIN has no positive int32 counterpart, so it becomes INT32_MAX.
    EXPECT_EQ(group->set_maxSize(INT32_MIN), INT32_MAX);
    EXPECT_EQ(group->length, 2);
}

TEST_F(KrGroupTest, KillKillsExistingMembersAndReviveRevivesOnlyTheGroup) {
    auto group = groupOf(3);
    at(*group, 1)->set_exists(false);
    // Killing the group kills the group itself and only those members that exist.
    group->kill();
    EXPECT_FALSE(group->alive || group->exists);
    EXPECT_FALSE(at(*group, 0)->alive);
    EXPECT_TRUE(at(*group, 1)->alive) << "a member that did not exist is left alone";
    // Reviving touches only the group, so member 0 stays dead.
    group->revive();
    EXPECT_TRUE(group->alive && group->exists);
    EXPECT_FALSE(at(*group, 0)->alive);
}

TEST_F(KrGroupTest, DestroyDestroysEveryMemberOnceAndDropsTheList) {
    auto group = groupOf(3);
    auto a = at(*group, 0);
    auto c = at(*group, 2);
    // The hole in slot 1 shows that the destroy walk skips empty slots.
    group->remove(at(*group, 1));
    group->destroy();
    EXPECT_FALSE(group->exists);
    // After destroy, the list itself is gone and members is null.
    EXPECT_EQ(group->members, nullptr);
    EXPECT_EQ(a->destroys, 1);
    EXPECT_EQ(c->destroys, 1);
    // A second destroy finds no list and destroys nobody again.
    group->destroy();
    EXPECT_EQ(a->destroys, 1);
    // A destroyed group answers nothing rather than failing.
    EXPECT_EQ(group->add(make<Probe>()), nullptr);
    EXPECT_EQ(group->remove(a), nullptr);
    group->update();
    group->forEach([](const std::shared_ptr<KrBasic>&) { FAIL(); });
}

TEST_F(KrGroupTest, UpdateAndDrawSkipMembersByTheirFlags) {
    auto group = groupOf(4);
    // Slot 1 becomes inactive, slot 2 invisible and slot 3 killed.
    at(*group, 1)->set_active(false);
    at(*group, 2)->set_visible(false);
    at(*group, 3)->kill();
    group->update();
    group->draw();
    std::vector<int> updates;
    std::vector<int> draws;
    for (int i = 0; i < 4; ++i) {
        updates.push_back(at(*group, i)->updates);
        draws.push_back(at(*group, i)->draws);
    }
    // update skips inactive and killed members; draw skips invisible and killed ones.
    EXPECT_EQ(updates, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(draws, (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(KrGroupTest, WalksReadTheLengthAgainAfterEachMember) {
    auto group = groupOf(2);
    auto late = make<Probe>();
    // The first member adds late during update; since the length is reread, the same walk reaches
    // the new slot 2.
    at(*group, 0)->onUpdate = [&] { group->add(late); };
    group->update();
    EXPECT_EQ(late->updates, 1) << "a member added during the walk is visited in it";

    // A member that splices itself out makes the walk skip the one that moved into its slot.
    auto spliced = groupOf(3);
    auto self = at(*spliced, 0);
    // Splicing slot 0 moves ID 1 into slot 0, which the walk has already passed, so ID 1 goes
    // without an update this round while ID 2 gets one.
    self->onUpdate = [&] { spliced->remove(self, true); };
    spliced->update();
    EXPECT_EQ(at(*spliced, 0)->updates, 0);
    EXPECT_EQ(at(*spliced, 1)->updates, 1);

    // A member whose update drops the group's last reference to it survives its own update.
    auto owner = groupOf(1);
    std::weak_ptr<Probe> watched = at(*owner, 0);
    // The only member splices itself out during its own update; the group keeps it alive until
    // that update returns, and the weak pointer expires only afterwards.
    watched.lock()->onUpdate = [&] { owner->remove(watched.lock(), true); };
    owner->update();
    EXPECT_TRUE(watched.expired());
}

TEST_F(KrGroupTest, ForEachVariantsVisitTheMembersTheirFlagsSelect) {
    auto group = groupOf(4);
    at(*group, 1)->kill();
    at(*group, 2)->set_alive(false);
    auto sub = make<SubProbe>();
    sub->ID = 4;
    group->add(sub);
    // FakeGroup, whose ID is -1, fills the hole left at slot 0, so the slots read -1, 1, 2, 3, 4,
    // 6.
    group->remove(at(*group, 0));
    group->add(make<FakeGroup>());
    auto plain = make<KrBasic>();
    plain->ID = 6;
    group->add(plain);

    auto visited = [&](const std::function<void(const KrGroup::Callback&)>& walk) {
        std::vector<std::int32_t> out;
        walk([&](const std::shared_ptr<KrBasic>& member) { out.push_back(member->ID); });
        return out;
    };
    // forEach visits every member regardless of flags and skips holes only.
    EXPECT_EQ(visited([&](auto f) { group->forEach(f); }), (std::vector<std::int32_t>{-1, 1, 2, 3, 4, 6}));
    // Living members must be both alive and existing, so the killed 1 and the not-alive 2 drop
    // out.
    EXPECT_EQ(visited([&](auto f) { group->forEachAlive(f); }), (std::vector<std::int32_t>{-1, 3, 4, 6}));
    // Dead means not alive, whether the member exists or not.
    EXPECT_EQ(visited([&](auto f) { group->forEachDead(f); }), (std::vector<std::int32_t>{1, 2}));
    // Only the killed 1 no longer exists.
    EXPECT_EQ(visited([&](auto f) { group->forEachExists(f); }), (std::vector<std::int32_t>{-1, 2, 3, 4, 6}));
    // Matching Probe includes SubProbe and the dead members, but neither FakeGroup nor the plain
    // KrBasic.
    EXPECT_EQ(visited([&](auto f) { group->forEachOfType(Probe::staticClass(), f); }),
              (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(KrGroupTest, IteratorSkipsEmptyAndFilteredSlots) {
    auto group = groupOf(4);
    group->remove(at(*group, 1));
    std::vector<std::int32_t> seen;
    // The hole at slot 1 leaves IDs 0, 2 and 3, and the filter keeps only 3.
    auto odd = group->iterator([](const std::shared_ptr<KrBasic>& member) { return member->ID % 2 == 1; });
    while (odd.hasNext()) {
        seen.push_back(odd.next()->ID);
    }
    EXPECT_EQ(seen, std::vector<std::int32_t>{3});

    auto none = group->iterator([](const std::shared_ptr<KrBasic>&) { return false; });
    EXPECT_FALSE(none.hasNext());
    // With nothing left, next returns null rather than failing.
    EXPECT_EQ(none.next(), nullptr);
}

TEST_F(KrGroupTest, IteratorStopsAtTheListsEndWhenMembersAreSplicedOut) {
    auto group = groupOf(4);
    auto iterator = group->iterator();
    std::vector<std::int32_t> seen;
    while (iterator.hasNext()) {
        auto member = iterator.next();
        ASSERT_TRUE(member);
        seen.push_back(member->ID);
        if (member->ID == 0) {
            // Splicing slots 3 and 2 while at ID 0 shortens the list to two slots, and the
            // iterator ends there instead of running past it.
            group->remove(at(*group, 3), true);
            group->remove(at(*group, 2), true);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1}));
    // Members added after it was made are not part of the walk.
    auto later = groupOf(1);
    // The iterator's range is fixed when it is made, so the member added afterwards is not
    // visited.
    auto frozen = later->iterator();
    later->add(make<Probe>());
    int count = 0;
    while (frozen.hasNext()) {
        frozen.next();
        ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST_F(KrGroupTest, SortIsStableHonoursTheOrderAndAcceptsEmptySlots) {
    auto group = make<KrGroup>();
    // Pairs of ID and y; removing slot 3, which has y 2, leaves a hole that must be sorted too.
    const std::vector<std::pair<int, double>> keys = {{0, 3}, {1, 1}, {2, 3}, {3, 2}, {4, 1}};
    for (const auto& [id, y] : keys) {
        auto object = make<KrObject>(0.0, y);
        object->ID = id;
        group->add(object);
    }
    group->remove(group->slot(3));
    // Holes go last in either order; members are otherwise compared by y through KrSort::byValues.
    auto byY = [](std::int32_t order, const std::shared_ptr<KrBasic>& a, const std::shared_ptr<KrBasic>& b) {
        if (!a || !b) {
            return a ? -1 : (b ? 1 : 0); // empty slots last
        }
        return KrSort::byValues(order, static_cast<KrObject&>(*a).y, static_cast<KrObject&>(*b).y);
    };
    group->sort(byY);
    // An ascending stable sort keeps equal keys in slot order: 1 before 4 at y 1, and 0 before 2
    // at y 3.
    EXPECT_EQ(ids(*group), (std::vector<std::int32_t>{1, 4, 0, 2, -99}));
    group->sort(byY, KrSort::DESCENDING);
    // Descending order also keeps equal keys in their previous order: 0 and 2, then 1 and 4.
    EXPECT_EQ(ids(*group), (std::vector<std::int32_t>{0, 2, 1, 4, -99}));
    EXPECT_EQ(group->length, 5);

    // A comparison that contradicts itself may scramble the order but loses nobody.
    group->sort(
        [](std::int32_t, const std::shared_ptr<KrBasic>&, const std::shared_ptr<KrBasic>&) { return -1; });
    const std::vector<std::int32_t> scrambled = ids(*group);
    // Comparing as multisets ignores the order and shows that every member and the hole remain.
    std::multiset<std::int32_t> after(scrambled.begin(), scrambled.end());
    EXPECT_EQ(after, (std::multiset<std::int32_t>{-99, 0, 1, 2, 4}));
}

// A comparison is game code: it may destroy the group, or change slots in place, and the sort
// ends safely; it may not change the number of slots under the sort, which is refused.
TEST_F(KrGroupTest, ASortsComparisonMayDestroyTheGroupButNotResizeIt) {
    using Change = std::function<void(KrGroup&)>;
    struct Case {
        const char* name;
        Change change;
        // True when the change alters the number of slots and the sort must throw.
        bool refused;
    } cases[] = {
        {"destroy", [](KrGroup& g) { g.destroy(); }, false},
        {"remove without splice", [](KrGroup& g) { g.remove(g.slot(0)); }, false},
        {"add into a hole",
         [](KrGroup& g) {
             g.remove(g.slot(1));
             g.add(make<Probe>());
         },
         false},
        {"add at the end", [](KrGroup& g) { g.add(make<Probe>()); }, true},
        {"remove with splice", [](KrGroup& g) { g.remove(g.slot(0), true); }, true},
        {"clear", [](KrGroup& g) { g.clear(); }, true},
        {"shrink maxSize", [](KrGroup& g) { g.set_maxSize(2); }, true},
        {"sort again", [](KrGroup& g) { g.sort([](std::int32_t, const auto&, const auto&) { return 1; }); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Long enough for the merging part of the sort, whose positions outlive a comparison.
        auto group = groupOf(40);
        bool changed = false;
        auto sortOnce = [&] {
            group->sort(
                [&](std::int32_t, const std::shared_ptr<KrBasic>& a, const std::shared_ptr<KrBasic>& b) {
                    if (!changed) {
                        changed = true;
                        // The change runs only during the first comparison, from inside the sort.
                        c.change(*group);
                    }
                    // Holes may appear after a change, so they compare as equal; otherwise members
                    // sort by descending ID.
                    return a && b ? b->ID - a->ID : 0;
                });
        };
        if (c.refused) {
            EXPECT_THROW(sortOnce(), kit::Error);
            // After a refusal the group still has 40 slots and no hole.
            EXPECT_EQ(group->length, 40) << "nothing changed";
            EXPECT_EQ(group->getFirstNull(), -1);
            group->add(make<Probe>());
            EXPECT_EQ(group->length, 41) << "the group changes again once the sort is over";
        } else {
            sortOnce();
            EXPECT_TRUE(changed);
        }
    }
}

TEST_F(KrGroupTest, GetRandomDrawsBetweenStartAndEndInclusive) {
    auto group = groupOf(5);
    // A fixed global seed makes the 300 draws repeat.
    KrRandom::set_globalSeed(42);
    std::set<std::int32_t> all;
    std::set<std::int32_t> tail;
    for (int i = 0; i < 300; ++i) {
        all.insert(group->getRandom()->ID);
        // An end of 10 lies past the last index 4, so only slots 3 and 4 can be drawn.
        tail.insert(group->getRandom(3, 10)->ID);
    }
    EXPECT_EQ(all, (std::set<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tail, (std::set<std::int32_t>{3, 4}));
    group->clear();
    // An empty group returns null.
    EXPECT_EQ(group->getRandom(), nullptr);
}

TEST_F(KrGroupTest, ClearEmptiesTheListWithoutTouchingTheMembers) {
    auto group = groupOf(2);
    auto first = at(*group, 0);
    group->clear();
    EXPECT_EQ(group->length, 0);
    EXPECT_TRUE(group->members->empty());
    // clear drops only the group's references: the members keep their flags and are not destroyed.
    EXPECT_TRUE(first->alive && first->exists);
    EXPECT_EQ(first->destroys, 0);
}

TEST_F(KrGroupTest, SetAllWritesThroughSettersAndRecursesIntoMemberGroups) {
    auto outer = groupOf(2);
    auto inner = groupOf(2);
    outer->add(inner);
    auto sprites = make<FakeSpriteGroup>();
    outer->add(sprites);

    outer->setAll("visible", false);
    // One write per member shows the value went through set_visible.
    EXPECT_EQ(at(*outer, 0)->visibleWrites, 1);
    EXPECT_FALSE(at(*inner, 1)->visible);
    // With recursion, the inner group passes the value on to its members and keeps its own.
    EXPECT_TRUE(inner->visible) << "a member group passes the value on instead of taking it";
    // FakeSpriteGroup has the SPRITEGROUP type and takes the value itself rather than being
    // recursed into.
    EXPECT_FALSE(sprites->visible) << "a sprite group is set as one object";

    // Without recursion a member group takes the value itself.
    outer->setAll("active", false, false);
    EXPECT_FALSE(inner->active);
    EXPECT_TRUE(at(*inner, 0)->active);

    // An unknown property name raises an error.
    EXPECT_THROW(outer->setAll("noSuchField", 1), kit::Error);
}

TEST_F(KrGroupTest, CallAllCallsByNameAndRecurses) {
    auto outer = groupOf(1);
    auto inner = groupOf(2);
    outer->add(inner);
    outer->callAll("kill");
    EXPECT_FALSE(at(*outer, 0)->alive);
    EXPECT_FALSE(at(*inner, 0)->alive);
    // Recursing into the inner group kills its members but not the inner group itself.
    EXPECT_TRUE(inner->alive);

    outer->add(make<FakeGroup>());
    try {
        // FakeGroup claims the GROUP type, so recursion treats it as a group and the cast fails.
        outer->callAll("revive");
        FAIL() << "a GROUP member that is no group must be refused";
    } catch (const kit::Error& error) {
        EXPECT_STREQ(error.what(), "Invalid Cast");
    }
}

TEST_F(KrGroupTest, ResolveGroupFindsTheGroupAnObjectStandsFor) {
    auto group = groupOf(1);
    // resolveGroup returns the group's own KrGroupMembers view, the same object.
    EXPECT_EQ(KrGroup::resolveGroup(group).get(), static_cast<KrGroupMembers*>(group.get()));
    EXPECT_EQ(KrGroup::resolveGroup(make<KrObject>()), nullptr);
    // The GROUP collision type alone does not make an object resolvable.
    EXPECT_EQ(KrGroup::resolveGroup(make<FakeGroup>()), nullptr);
    EXPECT_EQ(KrGroup::resolveGroup(nullptr), nullptr);

    auto sprites = make<FakeSpriteGroup>();
    EXPECT_EQ(KrGroup::resolveGroup(sprites), nullptr) << "no inner group yet";
    sprites->group = group;
    // Once the field is assigned, the inner group is found through the "group" property.
    EXPECT_EQ(KrGroup::resolveGroup(sprites).get(), static_cast<KrGroupMembers*>(group.get()));
}

TEST_F(KrGroupTest, OverlapsStopsAtTheFirstTrueAndSurvivesSplicing) {
    auto group = groupOf(4);
    group->remove(at(*group, 1));
    std::vector<std::int32_t> asked;
    auto answerAt = [&](std::int32_t wanted) {
        return [&asked, wanted](const std::shared_ptr<KrBasic>& member, double, double, bool,
                                const std::shared_ptr<KrCamera>&) {
            asked.push_back(member->ID);
            return member->ID == wanted;
        };
    };
    // The hole at slot 1 is skipped, so the callback sees IDs 0 and 2 and stops at the true from
    // 2.
    EXPECT_TRUE(KrGroup::overlaps(answerAt(2), group, 0, 0, false, nullptr));
    EXPECT_EQ(asked, (std::vector<std::int32_t>{0, 2}));
    asked.clear();
    // A null group answers false without calling the callback.
    EXPECT_FALSE(KrGroup::overlaps(answerAt(-5), nullptr, 0, 0, false, nullptr));

    // Splicing members out from the callback shortens the walk instead of running past the end.
    auto shrinking = groupOf(4);
    auto splice = [&](const std::shared_ptr<KrBasic>&, double, double, bool,
                      const std::shared_ptr<KrCamera>&) {
        // Splices away all but the first member on the first call, and the walk must end rather
        // than read past the shortened list.
        while (shrinking->length > 1) {
            shrinking->remove(shrinking->slot(shrinking->length - 1), true);
        }
        return false;
    };
    EXPECT_FALSE(KrGroup::overlaps(splice, shrinking, 0, 0, false, nullptr));

    // Members added during the walk are not visited: the length is taken once.
    auto growing = groupOf(1);
    int calls = 0;
    auto grow = [&](const std::shared_ptr<KrBasic>&, double, double, bool, const std::shared_ptr<KrCamera>&) {
        ++calls;
        growing->add(make<Probe>());
        return false;
    };
    KrGroup::overlaps(grow, growing, 0, 0, false, nullptr);
    // The member added during the walk is not visited, so the callback runs once.
    EXPECT_EQ(calls, 1);
}

// Groups nested three deep, plain and sprite ones, that every case below tries to close into a
// ring: c holds a counter and two overlapping boxes, s3 a counter and another sprite over it.
struct Nest {
    // a holds b, which holds c; c holds the counter and two boxes.
    std::shared_ptr<KrGroup> a = make<KrGroup>();
    std::shared_ptr<KrGroup> b = make<KrGroup>();
    std::shared_ptr<KrGroup> c = make<KrGroup>();
    std::shared_ptr<CountingSprite> counter = make<CountingSprite>();
    // s1 starts at (5, 5) and holds s2, which holds s3; shape records each sprite group's x and
    // alpha to catch a refused change that left them altered.
    std::shared_ptr<KrSpriteGroup> s1 = make<KrSpriteGroup>(5.0, 5.0);
    std::shared_ptr<KrSpriteGroup> s2 = make<KrSpriteGroup>();
    std::shared_ptr<KrSpriteGroup> s3 = make<KrSpriteGroup>();
    std::shared_ptr<CountingSprite> sprite = make<CountingSprite>();
    // Full, with a hole at its marker.
    std::shared_ptr<KrGroup> ring = make<KrGroup>(2);

    // Every slot and every value a refused change could have touched.
    struct Shape {
        // The addresses in every group's slots, in slot order.
        std::vector<std::vector<const void*>> slots;
        std::vector<double> values;
        // A defaulted comparison, so one EXPECT_EQ checks every slot and value at once.
        bool operator==(const Shape&) const = default;
    };

    Nest() {
        c->add(counter);
        // The two boxes span 10 to 20 and 15 to 25 on each axis, so they overlap, which
        // KrG::overlap(a) later relies on.
        c->add(make<KrObject>(10.0, 10.0, 10.0, 10.0));
        c->add(make<KrObject>(15.0, 15.0, 10.0, 10.0));
        b->add(c);
        a->add(b);
        sprite->set_width(10);
        sprite->set_height(10);
        s3->add(sprite);
        // This sprite spans 8 to 18, overlapping the first sprite's 0 to 10.
        auto other = make<CountingSprite>(8.0, 8.0);
        other->set_width(10);
        other->set_height(10);
        s3->add(other);
        s2->add(s3);
        s1->add(s2);
        ring->add(make<Probe>());
        ring->add(make<Probe>());
        // Removing slot 0 leaves the ring full at two slots, with a hole where recycle will
        // construct its member.
        ring->remove(ring->slot(0));
    }

    template <class List>
    static std::vector<const void*> addresses(const List& members) {
        std::vector<const void*> out;
        for (const auto& member : members) {
            out.push_back(member.get());
        }
        return out;
    }

    Shape shape() const {
        Shape shape;
        for (const KrGroup* group : {a.get(), b.get(), c.get(), ring.get()}) {
            shape.slots.push_back(addresses(*group->members));
        }
        for (const KrSpriteGroup* group : {s1.get(), s2.get(), s3.get()}) {
            shape.slots.push_back(addresses(*group->group->members));
            shape.values.push_back(group->x);
            shape.values.push_back(group->alpha);
        }
        // The marker is stored among the doubles, so a moved marker also changes the shape.
        shape.values.push_back(ring->_marker);
        return shape;
    }
};

// A group that held itself, directly or through its members, would send update, draw and the
// quad tree round for ever: every way in refuses it with an error and changes nothing, and the
// groups still work afterwards.
TEST_F(KrGroupTest, AGroupThatWouldHoldItselfIsRefusedAndChangesNothing) {
    // The bounds enclose every box and sprite, so the overlap checks below find them.
    KrG::worldBounds->set(0, 0, 640, 480);
    struct Case {
        const char* what;
        void (*close)(Nest&);
    };
    const Case cases[] = {
        {"a group added to itself", [](Nest& n) { n.a->add(n.a); }},
        {"a group added to its member", [](Nest& n) { n.b->add(n.a); }},
        {"a group added two levels down", [](Nest& n) { n.c->add(n.a); }},
        {"a replacement that holds the group", [](Nest& n) { n.c->replace(n.counter, n.b); }},
        {"a sprite group added to itself", [](Nest& n) { n.s1->add(n.s1); }},
        {"a sprite group added to its own inner group", [](Nest& n) { n.s1->group->add(n.s1); }},
        {"a sprite group reached through two others", [](Nest& n) { n.s3->add(n.s1); }},
        {"a sprite group replacement that holds the group", [](Nest& n) { n.s3->replace(n.sprite, n.s2); }},
        {"a ring filling its hole with a group made holding it",
         [](Nest& n) {
             Clinger::held = n.ring;
             // Recycling constructs a Clinger, which adds the ring to itself before it would join
             // the ring.
             n.ring->recycle(&Clinger::staticClass());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Nest nest;
        const auto before = nest.shape();
        try {
            c.close(nest);
            // Reaching this line means the change was accepted instead of raising an error.
            ADD_FAILURE() << "a group that holds the receiver must be refused";
        } catch (const kit::Error& error) {
            EXPECT_STREQ(error.what(),
                         "KrGroup: a group cannot hold itself, directly or through its members");
        }
        // The refused change left every slot, position, alpha and the ring's marker as they were.
        EXPECT_EQ(nest.shape(), before);

        // Both nests still report their overlapping pairs, so their collision walks still end.
        EXPECT_TRUE(KrG::overlap(nest.a));
        EXPECT_TRUE(KrG::overlap(nest.s1));
        nest.a->update();
        nest.a->draw();
        nest.s1->update();
        nest.s1->draw();
        // Each counting member was updated and drawn exactly once, so no ring formed.
        EXPECT_EQ(nest.counter->updates, 1);
        EXPECT_EQ(nest.counter->draws, 1);
        EXPECT_EQ(nest.sprite->updates, 1);
        EXPECT_EQ(nest.sprite->draws, 1);
    }
}

// Only a ring is refused: a group may stand in several others, and reach one by two paths.
TEST_F(KrGroupTest, AGroupMayBeHeldByTwoGroupsOfOneNest) {
    auto top = make<KrGroup>();
    auto left = make<KrGroup>();
    auto right = make<KrGroup>();
    auto shared = groupOf(1);
    left->add(shared);
    right->add(shared);
    top->add(left);
    top->add(right);
    // shared is already reachable from top through left and right, yet adding it directly is
    // allowed and returns it.
    EXPECT_EQ(top->add(shared), shared) << "already reached through both halves";
    top->update();
    // Three updates: one through left, one through right and one as a direct member of top.
    EXPECT_EQ(at(*shared, 0)->updates, 3) << "once for every place the group stands in";

    auto sprites = make<KrSpriteGroup>();
    auto inner = make<KrSpriteGroup>();
    sprites->add(inner);
    auto second = make<KrSpriteGroup>();
    second->add(inner);
    // inner is held by two sprite groups, and nesting second in sprites is still accepted.
    EXPECT_EQ(sprites->add(second), second);

    // A ring written straight into the public slots: the walk of the next group to join ends.
    left->members->push_back(top);
    left->length = static_cast<std::int32_t>(left->members->size());
    auto outside = make<KrGroup>();
    // The check walks the nest of the joining group and must end in spite of that ring; outside is
    // not in it, so the add succeeds.
    EXPECT_EQ(outside->add(top), top);
    auto inside = make<KrGroup>();
    right->add(inside);
    // inside sits under right, which top holds, so top joining inside would be a real ring and is
    // refused.
    EXPECT_THROW(inside->add(top), kit::Error);
    // Dropping the written slot and resetting the length removes the ring, so later walks of these
    // groups end.
    left->members->pop_back();
    left->length = static_cast<std::int32_t>(left->members->size());
}

TEST_F(KrGroupTest, MaxSizeAndLengthAreReachableByName) {
    auto group = groupOf(3);
    // Setting maxSize by name trims the group like set_maxSize, leaving one member.
    kit::setProperty(*group, "maxSize", 1);
    EXPECT_EQ(group->length, 1);
    // length can be read back by name as well.
    EXPECT_EQ(kit::getProperty(*group, "length").asInt(), 1);
}
