/*
 * Tests a typed sprite group, a sprite with no graphic of its own that wraps an inner group of
 * sprites and carries its position, values, motion and life to the members. The fixture resets the
 * statics around each test and fixes the frame's elapsed time at 0.5, so every motion number below
 * follows from it. Small sprite subclasses (Walker, Wrecker, Raiser, Hook) override hooks to
 * record when they run, or to run game code at a chosen moment, such as destroying or replacing
 * the group in the middle of its own walk or throwing an error. GameCodeInCarryTest runs one table
 * of group calls against two hook members and checks that the group outlives being released or
 * destroyed by a member's own setter.
 */
#include "kestrel/group/KrTypedSpriteGroup.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/system/KrCollisionType.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kit/BlendMode.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "kit/Point.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kestrel;

namespace {

using Group = KrTypedSpriteGroup<KrSprite>;
using SpritePtr = std::shared_ptr<KrSprite>;

// A sprite whose update records where it stood, to tell the order of member and group motion.
class Walker : public KrSprite {
    KIT_CLASS(Walker, KrSprite)

public:
    // -1 stands for "not updated yet"; the motion test compares the recorded value with the
    // member's x from before the frame, 10.
    double xAtUpdate = -1;
    void update() override {
        // Read before KrSprite::update applies the sprite's own velocity, so it shows where the
        // group had left the sprite when the member's update began.
        xAtUpdate = x;
        KrSprite::update();
    }
};
KIT_DEFINE_CLASS(Walker, "test.SpriteGroupWalker")

class KrTypedSpriteGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from KrStatics::reset and TearDown calls it again, so state kept in
        // statics by one test, such as the point pool, does not carry into the next.
        KrStatics::reset();
        // With elapsed 0.5, a velocity of 2 moves a sprite by 1 and a velocity of 100 moves it by
        // 50 in one update.
        KrG::elapsed = 0.5;
    }
    void TearDown() override { KrStatics::reset(); }

    // Width and height default to 0, so members made only to be counted have no extent unless a
    // test gives them one.
    static SpritePtr sprite(double x = 0, double y = 0, double w = 0, double h = 0) {
        auto made = make<KrSprite>(x, y);
        made->set_width(w);
        made->set_height(h);
        return made;
    }
};

// ----- construction -------------------------------------------------------------------------

TEST_F(KrTypedSpriteGroupTest, ConstructionMakesAGraphiclessSpriteAroundAnInnerGroup) {
    // The max size is passed as -5; the test expects the group to keep 5.
    auto group = make<Group>(3.0, 4.0, -5);
    EXPECT_EQ(group->x, 3);
    EXPECT_EQ(group->y, 4);
    EXPECT_EQ(group->collisionType, KrCollisionType::SPRITEGROUP);
    EXPECT_EQ(group->get_maxSize(), 5) << "the absolute value";
    EXPECT_EQ(group->get_length(), 0);
    ASSERT_TRUE(group->group);
    // The comparison is between shared pointers, so equality means the group's _sprites and the
    // inner group's members are one list object.
    EXPECT_EQ(group->_sprites, group->group->members) << "the same list, not a copy";
    EXPECT_EQ(group->get_members(), group->group->members);
    EXPECT_FALSE(group->_skipTransformChildren);

    // Apart from having no graphic, the group starts with sprite defaults: unit scale and scroll
    // factor, zero offset and origin, a maxVelocity of 10000, and exists, alive, active and
    // visible all set.
    EXPECT_EQ(group->animation, nullptr);
    EXPECT_EQ(group->last, nullptr);
    EXPECT_EQ(group->cachedGraphics, nullptr);
    EXPECT_EQ(group->scale->x, 1);
    EXPECT_EQ(group->scale->y, 1);
    EXPECT_EQ(group->scrollFactor->x, 1);
    EXPECT_EQ(group->scrollFactor->y, 1);
    EXPECT_EQ(group->offset->x, 0);
    EXPECT_EQ(group->origin->y, 0);
    EXPECT_EQ(group->maxVelocity->x, 10000);
    EXPECT_EQ(group->velocity->x, 0);
    EXPECT_TRUE(group->exists && group->alive && group->active && group->visible);

    // No graphic ever: the loaders hand back the group and change nothing.
    EXPECT_EQ(group->makeGraphic(8, 8, 0xFFFF0000), group);
    EXPECT_EQ(group->cachedGraphics, nullptr);
    EXPECT_EQ(group->get_pixels(), nullptr);
    EXPECT_EQ(group->frame, nullptr);
}

TEST_F(KrTypedSpriteGroupTest, OverlapTestsStandTheInnerGroupInForTheSpriteGroup) {
    // The members sit at x 0..10 and 50..60, so the group's span runs from 0 to 60 with a gap
    // between 10 and 50.
    auto group = make<Group>();
    group->add(sprite(0, 0, 10, 10));
    group->add(sprite(50, 0, 10, 10));

    // For overlap checks resolveGroup answers with the inner group cast to KrGroupMembers, so each
    // member is tested on its own; after destroy it answers null.
    EXPECT_EQ(KrGroup::resolveGroup(group), std::static_pointer_cast<KrGroupMembers>(group->group));
    // Property access by name goes through the group's accessors: "length" reads the member count
    // and "maxSize" writes through to the inner group.
    EXPECT_EQ(kit::getProperty(*group, "length").asInt(), 2);
    kit::setProperty(*group, "maxSize", kit::Value(7));
    EXPECT_EQ(group->group->maxSize, 7);

    // A 2 by 2 probe at (55, 5) covers x 55..57, inside the second member's box from 50 to 60.
    auto probe = make<KrObject>(55.0, 5.0, 2.0, 2.0);
    EXPECT_TRUE(probe->overlaps(group)) << "touches the second member";
    EXPECT_TRUE(probe->overlapsAt(5, 5, group));
    // At x 30 the probe lies inside the group's overall span but in neither member's box, so false
    // shows that the members are asked and the span is not.
    EXPECT_FALSE(probe->overlapsAt(30, 5, group)) << "between the members, where the group's box is";

    group->destroy();
    EXPECT_EQ(KrGroup::resolveGroup(group), nullptr);
}

// ----- membership ---------------------------------------------------------------------------

TEST_F(KrTypedSpriteGroupTest, AddMakesTheSpriteRelativeToTheGroup) {
    // The group sits at (100, 50), so a member added at (10, 10) lands at (110, 60): add offsets
    // the sprite by the group's position.
    auto group = make<Group>(100.0, 50.0);
    // Alpha and scroll factor set on the group before the add are copied onto the newcomer.
    group->set_alpha(0.5);
    group->scrollFactor->set(0.25, 0.75);
    auto member = sprite(10, 10);

    EXPECT_EQ(group->add(member), member);
    EXPECT_EQ(member->x, 110);
    EXPECT_EQ(member->y, 60);
    EXPECT_EQ(member->alpha, 0.5);
    EXPECT_EQ(member->scrollFactor->x, 0.25);
    EXPECT_EQ(member->scrollFactor->y, 0.75);
    EXPECT_EQ(member->_cameras, nullptr) << "no list of its own: the default cameras";

    // setPosition moves the members by the change and not to the new point: (100, 50) to (120, 50)
    // adds 20 to x, so the member goes from 110 to 130.
    group->setPosition(120, 50);
    EXPECT_EQ(member->x, 130);
    EXPECT_EQ(member->y, 60);
    // The single setters also move by the difference: x 120 to 140 adds 20 (130 to 150) and y 50
    // to 40 subtracts 10 (60 to 50).
    group->set_x(140);
    group->set_y(40);
    EXPECT_EQ(member->x, 150);
    EXPECT_EQ(member->y, 50);

    // Once the group holds a camera list, each sprite added later is given that same list object.
    auto list = std::make_shared<KrCameraList>();
    group->set_cameras(list);
    auto late = group->add(sprite());
    EXPECT_EQ(late->_cameras, list);

    // Adding null hands back null and takes no place; the length stays at the two real sprites.
    EXPECT_EQ(group->add(nullptr), nullptr);
    EXPECT_EQ(group->get_length(), 2);
}

// Only a sprite that actually joins is moved and faded: adding a member again, or offering a
// sprite to a full group, leaves it as it was.
TEST_F(KrTypedSpriteGroupTest, ASpriteThatDoesNotJoinIsNotMovedOrFaded) {
    // A max size of 1 leaves no room for a second, different sprite.
    auto group = make<Group>(100.0, 50.0, 1);
    group->set_alpha(0.5);
    auto member = group->add(sprite(10, 10));
    ASSERT_EQ(member->x, 110);

    // If the group offset the sprite again, x would read 210; add returns the member but leaves it
    // where it was.
    EXPECT_EQ(group->add(member), member) << "already a member";
    EXPECT_EQ(member->x, 110);
    EXPECT_EQ(member->y, 60);
    EXPECT_EQ(member->alpha, 0.5);
    EXPECT_EQ(group->get_length(), 1);

    auto turnedAway = sprite(10, 10);
    // A refused sprite comes back as null and keeps its own position (10, 10) and alpha 1.
    EXPECT_EQ(group->add(turnedAway), nullptr) << "the group is full";
    EXPECT_EQ(turnedAway->x, 10);
    EXPECT_EQ(turnedAway->y, 10);
    EXPECT_EQ(turnedAway->alpha, 1);

    // A hole left by a removal is a free place again, and the newcomer is adjusted.
    group->remove(member);
    // The slot freed by the removal takes the newcomer, and only now is it offset by (100, 50) and
    // faded by 0.5.
    EXPECT_EQ(group->add(turnedAway), turnedAway);
    EXPECT_EQ(turnedAway->x, 110);
    EXPECT_EQ(turnedAway->alpha, 0.5);
}

// Only add moves and fades a sprite; replace, recycle and remove hand sprites over unchanged.
TEST_F(KrTypedSpriteGroupTest, RecycleReplaceAndRemoveLeaveSpritesAsTheyAre) {
    auto group = make<Group>(100.0, 50.0);
    group->set_alpha(0.5);
    auto old = group->add(sprite(1, 2));

    auto incoming = sprite(5, 6);
    // The incoming sprite keeps (5, 6) and alpha 1 even though the group stands at (100, 50) with
    // alpha 0.5.
    EXPECT_EQ(group->replace(old, incoming), incoming);
    EXPECT_EQ(incoming->x, 5);
    EXPECT_EQ(incoming->alpha, 1);

    // recycle with KrSprite's class yields a fresh sprite from the inner group; the length of 2
    // counts the replaced slot plus this new one.
    auto created = group->recycle(&KrSprite::staticClass());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->x, 0) << "created by the inner group, without the group's offset";
    EXPECT_EQ(created->alpha, 1);
    EXPECT_EQ(group->get_length(), 2);

    // With true as the second argument the slot itself goes away, so the length falls from 2 to 1
    // instead of leaving a hole.
    EXPECT_EQ(group->remove(incoming, true), incoming);
    EXPECT_EQ(incoming->x, 5);
    EXPECT_EQ(group->get_length(), 1);
    // Moving the group from x 100 to 0 shifts the remaining members by -100, so the recycled
    // sprite goes from 0 to -100 while the removed one stays at 5.
    group->set_x(0);
    EXPECT_EQ(incoming->x, 5) << "no longer moved with the group";
    EXPECT_EQ(created->x, -100);
}

TEST_F(KrTypedSpriteGroupTest, GroupOperationsPassThroughToTheInnerGroup) {
    auto group = make<Group>();
    // The members start in the order a, b, c with y 30, 10, 20, and c is killed, so it counts as
    // dead from here on.
    auto a = group->add(sprite(0, 30));
    auto b = group->add(sprite(0, 10));
    auto c = group->add(sprite(0, 20));
    c->kill();

    // The comparer passes the order the group gives it on to KrSort::byValues over y; afterwards b
    // (y 10) comes first and a (y 30) last.
    group->sort([](std::int32_t order, const SpritePtr& left, const SpritePtr& right) {
        return KrSort::byValues(order, left->y, right->y);
    });
    EXPECT_EQ((*group->get_members())[0], b);
    EXPECT_EQ((*group->get_members())[2], a);

    // The killed c is both the first dead and the first available member, and with no empty slot
    // getFirstNull answers -1.
    EXPECT_EQ(group->countLiving(), 2);
    EXPECT_EQ(group->countDead(), 1);
    EXPECT_EQ(group->getFirstDead(), c);
    EXPECT_EQ(group->getFirstAvailable(), c);
    EXPECT_EQ(group->getFirstNull(), -1);

    // Unlike the typed setters tested later, which pass over members that do not exist, setAll by
    // name reaches the dead c as well.
    group->setAll("angle", kit::Value(45.0));
    EXPECT_EQ(a->angle, 45);
    EXPECT_EQ(c->angle, 45) << "by name every present member, existing or not";
    // callAll runs kill by name on each member, so a and b die as well and no member is left
    // living.
    group->callAll("kill");
    EXPECT_EQ(group->countLiving(), 0);

    int visited = 0;
    // forEach visits every slot that holds a member, dead or alive, so it counts all three.
    group->forEach([&visited](const SpritePtr&) { ++visited; });
    EXPECT_EQ(visited, 3);

    // clear empties the list and leaves the sprites alone: a and b stay dead and not existing, as
    // callAll left them.
    group->clear();
    EXPECT_EQ(group->get_length(), 0);
    EXPECT_TRUE(a->exists == false && b->exists == false) << "cleared, not revived or destroyed";
}

// ----- carrying values ----------------------------------------------------------------------

// Each value set on the group reaches the existing members and only them.
TEST_F(KrTypedSpriteGroupTest, ValuesReachEveryExistingMemberOnly) {
    // Each case pairs a group setter with a check that reads whether a member shows the change;
    // every case runs on fresh groups.
    struct Case {
        std::string name;
        std::function<void(Group&)> setOnGroup;
        std::function<bool(const KrSprite&)> changed;
    };
    const std::vector<Case> cases = {
        {"facing", [](Group& g) { g.set_facing(KrObject::LEFT); },
         [](const KrSprite& s) { return s.facing == KrObject::LEFT; }},
        {"flipX", [](Group& g) { g.set_flipX(true); }, [](const KrSprite& s) { return s.flipX; }},
        {"flipY", [](Group& g) { g.set_flipY(true); }, [](const KrSprite& s) { return s.flipY; }},
        {"moves", [](Group& g) { g.set_moves(false); }, [](const KrSprite& s) { return !s.moves; }},
        {"immovable", [](Group& g) { g.set_immovable(true); }, [](const KrSprite& s) { return s.immovable; }},
        {"pixelPerfectRender", [](Group& g) { g.set_pixelPerfectRender(false); },
         [](const KrSprite& s) { return !s.pixelPerfectRender; }},
        {"color", [](Group& g) { g.set_color(0x336699); },
         [](const KrSprite& s) { return s.color == 0x336699 && s.isColored; }},
        {"blend", [](Group& g) { g.set_blend(kit::BlendMode::MULTIPLY); },
         [](const KrSprite& s) { return s.blend == kit::BlendMode::MULTIPLY && s._blendInt == 0x20000; }},
        {"solid", [](Group& g) { g.set_solid(false); }, [](const KrSprite& s) { return !s.get_solid(); }},
        {"visible", [](Group& g) { g.set_visible(false); }, [](const KrSprite& s) { return !s.visible; }},
        {"active", [](Group& g) { g.set_active(false); }, [](const KrSprite& s) { return !s.active; }},
        {"alive", [](Group& g) { g.set_alive(false); }, [](const KrSprite& s) { return !s.alive; }},
        {"angle", [](Group& g) { g.set_angle(90); }, [](const KrSprite& s) { return s.angle == 90; }},
    };
    // For each case, one member that exists and one that does not show that the carry skips
    // members whose exists is false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = make<Group>();
        // Both members sit at (1, 2), so a position left unchanged shows that none of these
        // setters moves the members.
        auto shown = group->add(sprite(1, 2));
        auto hidden = group->add(sprite(1, 2));
        hidden->set_exists(false);
        c.setOnGroup(*group);
        EXPECT_TRUE(c.changed(*shown));
        EXPECT_FALSE(c.changed(*hidden)) << "a member that does not exist is skipped";
        EXPECT_EQ(shown->x, 1) << "positions are untouched";

        // A group that does not exist changes only its own value.
        auto absent = make<Group>();
        auto kept = absent->add(sprite());
        absent->set_exists(false);
        kept->set_exists(true);
        c.setOnGroup(*absent);
        EXPECT_FALSE(c.changed(*kept));
    }
}

// A change of angle is added to each member: 30 plus the change from 0 to 90 gives 120, then the
// change from 90 to 80 takes 10 off, leaving 110.
TEST_F(KrTypedSpriteGroupTest, AngleAndPositionAreCarriedAsDifferences) {
    auto group = make<Group>();
    auto member = group->add(sprite(10, 0));
    member->set_angle(30);
    group->set_angle(90);
    EXPECT_EQ(member->angle, 120);
    EXPECT_EQ(member->x, 10) << "the members do not turn about the group";
    EXPECT_EQ(member->y, 0);
    group->set_angle(80);
    EXPECT_EQ(member->angle, 110);
}

// The member's alpha is multiplied by new over old group alpha: 0.8 times 0.5 over 1 gives 0.4;
// the group clamps 1.5 to 1, and 0.4 times 1 over 0.5 gives 0.8 again.
TEST_F(KrTypedSpriteGroupTest, AlphaIsAFactorClampedToOne) {
    auto group = make<Group>();
    auto member = group->add(sprite());
    member->set_alpha(0.8);
    group->set_alpha(0.5);
    EXPECT_DOUBLE_EQ(member->alpha, 0.4);
    EXPECT_EQ(group->set_alpha(1.5), 1) << "the clamped value";
    EXPECT_EQ(group->alpha, 1);
    EXPECT_DOUBLE_EQ(member->alpha, 0.8) << "multiplied by 1 / 0.5";
    group->set_alpha(1);
    EXPECT_DOUBLE_EQ(member->alpha, 0.8) << "no change, no factor";
}

// Faded to 0 the group keeps no memory of its members' alphas: fading it back in leaves them
// at 0. This is the group's documented behaviour and is kept.
TEST_F(KrTypedSpriteGroupTest, AGroupFadedToZeroLosesItsMembersAlpha) {
    // A member alpha of 0 stays 0 under any factor, so fading back in cannot restore it; once the
    // member is set to 0.5, a change from 0.8 to 0.4 halves it to 0.25.
    auto group = make<Group>();
    auto member = group->add(sprite());
    member->set_alpha(0.6);
    group->set_alpha(0);
    EXPECT_EQ(member->alpha, 0);
    group->set_alpha(0.8);
    EXPECT_EQ(group->alpha, 0.8);
    EXPECT_EQ(member->alpha, 0);
    member->set_alpha(0.5);
    group->set_alpha(0.4);
    EXPECT_DOUBLE_EQ(member->alpha, 0.25) << "from a non-zero alpha the factor works again";
}

// The group's scale, offset, origin and scroll factor replace the members' values rather than
// being multiplied or added, and only members that exist take them.
TEST_F(KrTypedSpriteGroupTest, PointsAreCopiedToTheMembersNotCombined) {
    auto group = make<Group>();
    auto member = group->add(sprite());
    auto hidden = group->add(sprite());
    hidden->set_exists(false);
    // The member's own scale of 5 and offset of 7 are set first so that the copy can be told apart
    // from a combination.
    member->scale->set(5, 5);
    member->offset->set(7, 7);

    group->scale->set(2, 3);
    group->offset->set(-1, 4);
    group->origin->set(8, 9);
    group->scrollFactor->set(0, 0.5);
    EXPECT_EQ(member->scale->x, 2);
    EXPECT_EQ(member->scale->y, 3);
    EXPECT_EQ(member->offset->x, -1);
    EXPECT_EQ(member->offset->y, 4);
    EXPECT_EQ(member->origin->x, 8);
    EXPECT_EQ(member->origin->y, 9);
    EXPECT_EQ(member->scrollFactor->x, 0);
    EXPECT_EQ(member->scrollFactor->y, 0.5);
    EXPECT_EQ(hidden->scale->x, 1);
    EXPECT_EQ(hidden->origin->x, 0);

    // Changing one coordinate copies the whole point: y stays 3 because the group's y is 3, not
    // because it was left alone.
    group->scale->set_x(4);
    EXPECT_EQ(member->scale->x, 4);
    EXPECT_EQ(member->scale->y, 3);
}

// The camera list is carried only when it differs from the group's current one, and, unlike the
// other values, whether or not the group exists.
TEST_F(KrTypedSpriteGroupTest, CamerasGoToTheMembersWhenTheListChanges) {
    auto group = make<Group>();
    auto member = group->add(sprite());
    auto list = std::make_shared<KrCameraList>();
    group->set_cameras(list);
    EXPECT_EQ(member->_cameras, list);

    // The member is cleared by hand so that setting the same list again would show up if it were
    // carried.
    member->set_cameras(nullptr);
    group->set_cameras(list);
    EXPECT_EQ(member->_cameras, nullptr) << "the same list again is no change";

    // The group's hiding hides the member too, so the member is made existing again to leave only
    // the group's flag in question.
    group->set_exists(false);
    member->set_exists(true);
    auto other = std::make_shared<KrCameraList>();
    group->set_cameras(other);
    EXPECT_EQ(member->_cameras, other) << "carried whether or not the group exists";
}

// Setting the group as not existing also hides the member, so it is set existing again to test
// only the group's own flag.
TEST_F(KrTypedSpriteGroupTest, MovingAGroupThatDoesNotExist) {
    auto group = make<Group>();
    auto member = group->add(sprite(5, 5));
    group->set_exists(false);
    member->set_exists(true);

    group->set_x(10);
    EXPECT_EQ(member->x, 5) << "the setter leaves the members of a non-existing group alone";
    // The group's x is already 10, so setPosition moves the members by 20 - 10 = 10 in x (5 to 15)
    // and by 30 - 0 in y (5 to 35).
    group->setPosition(20, 30);
    EXPECT_EQ(member->x, 15) << "setPosition moves them by the change from x 10";
    EXPECT_EQ(member->y, 35);
    EXPECT_EQ(group->x, 20);
    // setPosition sets this skip while it runs the group's own setters and clears it again
    // afterwards.
    EXPECT_FALSE(group->_skipTransformChildren);
}

TEST_F(KrTypedSpriteGroupTest, SpriteGroupsNest) {
    // Each change passes through two levels: the outer group carries to the inner group, which
    // carries on to its own members.
    auto outer = make<Group>();
    auto inner = make<Group>();
    auto leaf = inner->add(sprite(1, 1));
    outer->add(inner);
    // The inner group moves from (0, 0) to (10, 20) and shifts its leaf by the same amount, from
    // (1, 1) to (11, 21).
    outer->setPosition(10, 20);
    outer->set_alpha(0.5);
    outer->scale->set(2, 2);
    EXPECT_EQ(inner->x, 10);
    EXPECT_EQ(leaf->x, 11);
    EXPECT_EQ(leaf->y, 21);
    EXPECT_EQ(leaf->alpha, 0.5);
    EXPECT_EQ(leaf->scale->x, 2);
}

// ----- size and queries ---------------------------------------------------------------------

TEST_F(KrTypedSpriteGroupTest, SizeSpansThePresentMembers) {
    // With no members both sizes are 0.
    auto group = make<Group>();
    EXPECT_EQ(group->get_width(), 0);
    EXPECT_EQ(group->get_height(), 0);

    // The members cover x 0..10 and 50..70 and y 5..9 and -5..1, so the group spans 70 wide and
    // from -5 to 9, 14 high.
    group->add(sprite(0, 5, 10, 4));
    auto far = group->add(sprite(50, -5, 20, 6));
    EXPECT_EQ(group->get_width(), 70);
    EXPECT_EQ(group->get_height(), 14);
    EXPECT_EQ(kit::getProperty(*group, "width").asNumber(), 70);

    // set_width hands back the value passed but stores nothing; the width is worked out from the
    // members each time.
    EXPECT_EQ(group->set_width(3), 3);
    EXPECT_EQ(group->get_width(), 70) << "setting the width stores nothing";

    // A member that does not exist still counts toward the span; only after it is removed, leaving
    // a hole, does the width shrink to the first member's 10.
    far->set_exists(false);
    EXPECT_EQ(group->get_width(), 70) << "members that do not exist still count";
    group->remove(far);
    EXPECT_EQ(group->get_width(), 10) << "holes are skipped";

    auto holes = make<Group>();
    // Removing the only member leaves its slot in the list, so the length stays 1 while no member
    // is there to measure.
    auto only = holes->add(sprite(3, 3, 5, 5));
    holes->remove(only);
    EXPECT_EQ(holes->get_length(), 1);
    EXPECT_EQ(holes->get_width(), 0) << "no present member";
}

// The members are asked one after the other with the caller's point: a weak point must survive
// until the last of them and go back to the pool once.
TEST_F(KrTypedSpriteGroupTest, PointQueriesAskTheShownMembers) {
    auto group = make<Group>();
    // The members cover x 0..10 and 20..30, both from y 0 to 10.
    auto first = group->add(sprite(0, 0, 10, 10));
    auto second = group->add(sprite(20, 0, 10, 10));

    KrPoint* weak = KrPoint::weak(25, 5);
    // One point is taken and put back so the pool holds a spare point; the members' copy is then
    // drawn from it, and the count afterwards shows one point more.
    KrPoint::get()->put(); // the members' copy comes from the pool, not from a new allocation
    const std::int32_t pooled = KrPoint::_pool->length();
    // (25, 5) lies in the second member's box.
    EXPECT_TRUE(group->overlapsPoint(weak)) << "on the second member";
    EXPECT_TRUE(kittest::pooled(weak));
    EXPECT_EQ(KrPoint::_pool->length(), pooled + 1) << "the weak point back once, the copy too";

    // A point from get rather than weak is not returned to the pool by the query; the test puts it
    // back itself at the end.
    KrPoint* point = KrPoint::get(25, 5);
    second->set_visible(false);
    EXPECT_FALSE(group->overlapsPoint(point)) << "hidden members are not asked";
    EXPECT_FALSE(kittest::pooled(point)) << "an ordinary point stays the caller's";
    second->set_visible(true);
    second->set_exists(false);
    // With the second member not existing, (25, 5) touches no member that the query asks.
    EXPECT_FALSE(group->overlapsPoint(point));
    // (5, 5) lies in the first member's box, and that member is still shown and existing.
    point->set(5, 5);
    EXPECT_TRUE(group->overlapsPoint(point));
    // A null point is answered with false.
    EXPECT_FALSE(group->overlapsPoint(nullptr));
    point->put();

    first->set_visible(false);
    // The first member is now hidden and the second does not exist, so no member is asked and the
    // answer is false.
    EXPECT_FALSE(group->pixelsOverlapPoint(KrPoint::weak(5, 5)));
}

TEST_F(KrTypedSpriteGroupTest, OnScreenWhenAShownMemberIs) {
    // The camera views 0..100 on both axes: the 8 by 8 member at (10, 10) is inside it, the one at
    // (500, 500) is not.
    auto camera = make<KrCamera>(0, 0, 100, 100);
    auto group = make<Group>();
    auto member = make<KrSprite>(10.0, 10.0);
    member->makeGraphic(8, 8);
    group->add(member);
    auto offscreen = make<KrSprite>(500.0, 500.0);
    offscreen->makeGraphic(8, 8);
    group->add(offscreen);

    EXPECT_TRUE(group->isOnScreen(camera));
    // Hiding the only member on screen makes the group count as off screen, even though the group
    // itself stays visible.
    member->set_visible(false);
    EXPECT_FALSE(group->isOnScreen(camera));
    member->set_visible(true);
    member->set_exists(false);
    EXPECT_FALSE(group->isOnScreen(camera));
    // The other member moved into view makes the group count as on screen again.
    offscreen->setPosition(50, 50);
    EXPECT_TRUE(group->isOnScreen(camera));
}

// ----- life ---------------------------------------------------------------------------------

// Kill takes the members down with the group; revive brings back exactly what kill took.
TEST_F(KrTypedSpriteGroupTest, ReviveBringsBackWhatKillTook) {
    auto group = make<Group>();
    auto a = group->add(sprite());
    auto b = group->add(sprite());
    // This member dies before the group does, so the group's kill finds it already dead and does
    // not record it as one it took.
    auto alreadyDead = group->add(sprite());
    alreadyDead->kill();

    group->kill();
    for (const auto& member : {a, b}) {
        EXPECT_FALSE(member->alive);
        EXPECT_FALSE(member->exists);
    }
    EXPECT_FALSE(group->alive || group->exists);
    // The group's kill also sets the inner group as not existing.
    EXPECT_FALSE(group->group->exists);

    auto leaver = b;
    // b leaves while dead, so the group's revive has no reason to bring it back.
    group->remove(leaver);
    group->revive();
    EXPECT_TRUE(group->alive && group->exists);
    EXPECT_TRUE(group->group->exists);
    EXPECT_TRUE(a->alive);
    EXPECT_TRUE(a->exists);
    EXPECT_FALSE(leaver->exists) << "no longer a member";
    EXPECT_FALSE(alreadyDead->exists) << "killed on its own before the group";
    EXPECT_FALSE(alreadyDead->alive);

    // Followed by a second round, still whole.
    group->kill();
    group->revive();
    EXPECT_TRUE(a->exists && a->alive);
}

// Only the group's latest hiding counts: a member hidden by an earlier one, since revived and
// killed by the game itself, stays dead through the next kill and revive.
TEST_F(KrTypedSpriteGroupTest, ReviveForgetsMembersHiddenByAnEarlierHiding) {
    auto group = make<Group>();
    auto member = group->add(sprite());
    // Hiding the group hides the member too; showing the group again brings it back.
    group->set_exists(false);
    group->set_exists(true);
    // The member's own revive and kill after that are the game's, so the group's next kill finds
    // the member already dead and leaves it out of what revive restores.
    member->revive();
    member->kill();

    group->kill();
    group->revive();
    EXPECT_FALSE(member->exists);
    EXPECT_FALSE(member->alive);
}

TEST_F(KrTypedSpriteGroupTest, ReviveReachesTheMembersOfANestedGroup) {
    // The outer group's kill reaches the leaf through the inner group, and its revive must bring
    // the leaf back the same way.
    auto outer = make<Group>();
    auto inner = make<Group>();
    auto leaf = inner->add(sprite());
    outer->add(inner);
    outer->kill();
    EXPECT_FALSE(leaf->exists);
    outer->revive();
    EXPECT_TRUE(inner->exists && inner->alive);
    EXPECT_TRUE(leaf->exists);
    EXPECT_TRUE(leaf->alive);
}

TEST_F(KrTypedSpriteGroupTest, ResetRevivesEveryMemberOnTheGroupsPosition) {
    // The group starts at (5, 5); b dies on its own before the group is killed, yet reset revives
    // it too.
    auto group = make<Group>(5.0, 5.0);
    auto a = group->add(sprite(1, 2));
    auto b = group->add(sprite(30, 40));
    b->kill();
    group->kill();
    // Every member ends up at the group's new position (0, 0), not shifted by the move from (5, 5)
    // and not kept at its old place.
    group->reset(0, 0);
    EXPECT_TRUE(group->exists);
    EXPECT_EQ(group->x, 0);
    for (const auto& member : {a, b}) {
        EXPECT_TRUE(member->exists && member->alive);
        EXPECT_EQ(member->x, 0);
        EXPECT_EQ(member->y, 0);
    }
}

TEST_F(KrTypedSpriteGroupTest, TheGroupsMotionCarriesTheMembersAfterTheirOwnUpdate) {
    auto group = make<Group>();
    // The walker moves by its own velocity 2 for 0.5, then by the group's 100 for 0.5: 10 + 1 + 50
    // = 61.
    auto walker = make<Walker>(10.0, 0.0);
    walker->velocity->set(2, 0);
    group->add(walker);
    auto still = group->add(sprite(0, 0));
    // An inactive member is not updated itself, but the group's motion still moves it by 50.
    still->set_active(false);
    auto hidden = group->add(sprite(0, 0));
    // A member that does not exist is neither updated nor moved and stays at 0.
    hidden->set_exists(false);

    group->velocity->set(100, 0);
    // An angular velocity of 10 over 0.5 turns the group by 5, and the turn is added to the
    // members' angles.
    group->angularVelocity = 10;
    group->update();
    EXPECT_EQ(walker->xAtUpdate, 10) << "the member updated before the group moved";
    EXPECT_DOUBLE_EQ(walker->x, 10 + 2 * 0.5 + 100 * 0.5);
    EXPECT_DOUBLE_EQ(group->x, 50);
    EXPECT_DOUBLE_EQ(still->x, 50) << "inactive members are carried all the same";
    EXPECT_EQ(hidden->x, 0);
    EXPECT_DOUBLE_EQ(group->angle, 5);
    EXPECT_DOUBLE_EQ(still->angle, 5);

    // With moves off, the next update leaves the group at 50.
    group->set_moves(false);
    group->update();
    EXPECT_DOUBLE_EQ(group->x, 50);
}

TEST_F(KrTypedSpriteGroupTest, DestroyTakesTheMembersAlongAndIsHarmlessTwice) {
    auto group = make<Group>();
    auto member = group->add(sprite());
    // The inner group is kept here so its members list can still be checked once the sprite group
    // has let it go.
    auto inner = group->group;
    // destroy nulls the group's inner group, list and points, sets exists false, destroys each
    // member and clears the inner group's list.
    group->destroy();
    EXPECT_EQ(group->group, nullptr);
    EXPECT_EQ(group->_sprites, nullptr);
    EXPECT_EQ(group->offset, nullptr);
    EXPECT_EQ(group->scale, nullptr);
    EXPECT_EQ(group->scrollFactor, nullptr);
    EXPECT_EQ(group->velocity, nullptr);
    EXPECT_FALSE(group->exists);
    EXPECT_FALSE(member->exists);
    EXPECT_EQ(member->scale, nullptr) << "the member was destroyed";
    EXPECT_EQ(inner->members, nullptr);

    // After destroy, setters and a second destroy do nothing harmful, and width and length both
    // read 0.
    group->set_x(40);
    group->set_alpha(0.1);
    group->destroy();
    EXPECT_EQ(group->get_width(), 0);
    EXPECT_EQ(group->get_length(), 0);
}

// A member that counts one kind of call and, on the first such call after `wreck` is set, runs
// it once: the game code that destroys the group in the middle of the group's own walk.
class Wrecker : public KrSprite {
    KIT_CLASS(Wrecker, KrSprite)

public:
    // Which kind of call to count; NO_CALL counts none and leaves the visitor to do the
    // destroying.
    enum Call { NO_CALL, UPDATE, DRAW, KILL, REVIVE, DESTROY, SET_X };
    Call watched = NO_CALL;
    int calls = 0;
    // Game code run once, on the first counted call after it is set.
    std::function<void()> wreck;

    void update() override {
        // The base update runs first, so the game code runs after the member's own update has
        // finished.
        KrSprite::update();
        seen(UPDATE);
    }
    // No base draw: the member has no graphic, and only the call itself matters.
    void draw() override { seen(DRAW); }
    void kill() override {
        KrSprite::kill();
        seen(KILL);
    }
    void revive() override {
        KrSprite::revive();
        seen(REVIVE);
    }
    void destroy() override {
        KrSprite::destroy();
        seen(DESTROY);
    }
    double set_x(double Value) override {
        KrSprite::set_x(Value);
        seen(SET_X);
        return x;
    }

private:
    // The game code is moved out and cleared before it runs, so a call that comes back into the
    // same member during the run, such as the destroy of the group reaching it, cannot start it a
    // second time.
    void seen(Call call) {
        if (call != watched) {
            return;
        }
        ++calls;
        if (wreck) {
            std::function<void()> run = std::move(wreck);
            wreck = nullptr;
            run();
        }
    }
};
KIT_DEFINE_CLASS(Wrecker, "test.SpriteGroupWrecker")

// Every operation that runs game code through the inner group, with that game code destroying
// the sprite group at the second of three members. The walk stops there, as a plain group's
// does once destroyed: the third member is not reached by it (only by the destruction itself).
TEST_F(KrTypedSpriteGroupTest, GameCodeThatDestroysTheGroupDuringItsOwnWalkEndsTheWalk) {
    using Members = std::vector<std::shared_ptr<Wrecker>>;
    using Visit = std::function<void(const SpritePtr&)>;
    // thirdCalls is how many counted calls the third member should see; -1 skips the check on the
    // visited members.
    struct Case {
        const char* name;
        Wrecker::Call watched;
        // Prepares the members (unwatched) before the one that wrecks is armed.
        std::function<void(Group&, const Members&)> before;
        // Runs the walk; `wreckAt` destroys the group when handed the second member.
        std::function<void(Group&, const Visit&)> walk;
        int thirdCalls;
    };
    // Killing all three members first gives forEachDead three members to visit.
    auto killAll = [](Group&, const Members& members) {
        for (const auto& member : members) {
            member->kill();
        }
    };
    // The revive case kills the group beforehand so that revive has members to bring back; the
    // recycle case kills only the second member so that recycle revives it.
    const Case cases[] = {
        {"update", Wrecker::UPDATE, nullptr, [](Group& g, const Visit&) { g.update(); }, 0},
        {"draw", Wrecker::DRAW, nullptr, [](Group& g, const Visit&) { g.draw(); }, 0},
        {"callAll", Wrecker::KILL, nullptr, [](Group& g, const Visit&) { g.callAll("kill"); }, 0},
        {"setAll", Wrecker::SET_X, nullptr, [](Group& g, const Visit&) { g.setAll("x", kit::Value(5.0)); },
         0},
        {"revive", Wrecker::REVIVE, [](Group& g, const Members&) { g.kill(); },
         [](Group& g, const Visit&) { g.revive(); }, 0},
        {"recycle", Wrecker::REVIVE, [](Group&, const Members& m) { m[1]->kill(); },
         [](Group& g, const Visit&) { g.recycle(); }, 0},
        // The members cut off have left the group before their destroy runs: the group's
        // destruction does not reach them, and the shrink destroys each of them once.
        {"shrinking maxSize", Wrecker::DESTROY, nullptr, [](Group& g, const Visit&) { g.set_maxSize(1); }, 1},
        {"forEach", Wrecker::NO_CALL, nullptr, [](Group& g, const Visit& v) { g.forEach(v); }, 0},
        {"forEachAlive", Wrecker::NO_CALL, nullptr, [](Group& g, const Visit& v) { g.forEachAlive(v); }, 0},
        {"forEachExists", Wrecker::NO_CALL, nullptr, [](Group& g, const Visit& v) { g.forEachExists(v); }, 0},
        {"forEachDead", Wrecker::NO_CALL, killAll, [](Group& g, const Visit& v) { g.forEachDead(v); }, 0},
        {"forEachOfType", Wrecker::NO_CALL, nullptr,
         [](Group& g, const Visit& v) { g.forEachOfType(Wrecker::staticClass(), v); }, 0},
        {"sort", Wrecker::NO_CALL, nullptr,
         [](Group& g, const Visit& v) {
             g.sort([&v](std::int32_t, const SpritePtr& a, const SpritePtr& b) {
                 v(a);
                 v(b);
                 return 0;
             });
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = make<Group>();
        Members members;
        // Three members, the second of which destroys the group.
        for (int i = 0; i < 3; ++i) {
            members.push_back(make<Wrecker>());
            group->add(members.back());
        }
        if (c.before) {
            c.before(*group, members);
        }
        // Counting starts only after `before`, so calls made while preparing the members are not
        // counted.
        for (const auto& member : members) {
            member->watched = c.watched;
        }
        // The closure holds only a weak reference, so it keeps no extra owner of the group, and
        // once the group is gone it does nothing.
        std::weak_ptr<Group> weak = group;
        auto destroyGroup = [weak] {
            if (auto held = weak.lock()) {
                held->destroy();
            }
        };
        members[1]->wreck = destroyGroup;
        std::vector<KrSprite*> visited;
        // For the walks that run no member hook, the visitor destroys the group when it is handed
        // the second member, but only if the group still has its inner group.
        c.walk(*group, [&](const SpritePtr& member) {
            visited.push_back(member.get());
            if (member == members[1] && group->group) {
                destroyGroup();
            }
        });

        // Destroying the group cleared its inner group, whichever of the two ways the destruction
        // came.
        EXPECT_EQ(group->group, nullptr);
        for (const auto& member : members) {
            EXPECT_FALSE(member->exists) << "every member went with the group";
        }
        // For counted calls the second member saw exactly one, and the third the number the case
        // allows; the shrink case allows 1 for the destroy that removes it.
        if (c.watched != Wrecker::NO_CALL) {
            EXPECT_EQ(members[1]->calls, 1);
            EXPECT_EQ(members[2]->calls, c.thirdCalls);
        } else if (c.thirdCalls == 0) {
            EXPECT_EQ(visited, std::vector<KrSprite*>({members[0].get(), members[1].get()}));
        }
    }
}

// A member whose hook named by `failing` raises the game's own error, once.
class Raiser : public KrSprite {
    KIT_CLASS(Raiser, KrSprite)

public:
    // Names the hook that fails next; it is cleared before the throw, so each arming fails once.
    std::string failing;

    void update() override {
        // The check comes before the base update, so the failing member's own update never runs.
        raise("update");
        KrSprite::update();
    }
    void draw() override { raise("draw"); }
    void revive() override {
        raise("revive");
        KrSprite::revive();
    }
    double set_x(double Value) override {
        raise("set_x");
        return KrSprite::set_x(Value);
    }

private:
    void raise(const std::string& hook) {
        if (failing == hook) {
            failing.clear();
            throw kit::Error("the game's own error");
        }
    }
};
KIT_DEFINE_CLASS(Raiser, "test.SpriteGroupRaiser")

// A sprite group of the game's own whose set_x raises an error, once.
class RaisingGroup : public KrTypedSpriteGroup<KrSprite> {
    KIT_CLASS(RaisingGroup, KrTypedSpriteGroup<KrSprite>)

public:
    // Armed by a case; cleared before the throw so that the next call to set_x carries as usual.
    bool failing = false;
    double set_x(double Value) override {
        if (failing) {
            failing = false;
            throw kit::Error("the game's own error");
        }
        return Super::set_x(Value);
    }
};
KIT_DEFINE_CLASS(RaisingGroup, "test.RaisingSpriteGroup")

// An error raised by game code that a sprite group's call runs reaches the caller; the group's
// next calls carry their changes to the members as before: the skip that setPosition sets
// around the group's own setters is cleared, and members a failed revive left hidden come back
// with the next one.
TEST_F(KrTypedSpriteGroupTest, AnErrorFromGameCodeLeavesTheGroupWorking) {
    using Members = std::vector<std::shared_ptr<Raiser>>;
    struct Case {
        const char* what;
        std::function<void(RaisingGroup&, const Members&)> fail;  // arms the error and runs the call
        std::function<void(RaisingGroup&, const Members&)> check; // the next calls, run normally
    };
    // Checks that a later move still reaches the third member, by the full 5, and that update and
    // draw then run through without an error.
    const auto movesTheMembers = [](RaisingGroup& g, const Members& m) {
        const double before = m[2]->x;
        g.set_x(g.x + 5);
        EXPECT_EQ(m[2]->x, before + 5);
        g.update();
        g.draw();
    };
    const Case cases[] = {
        {"a member's update",
         [](RaisingGroup& g, const Members& m) {
             m[1]->failing = "update";
             g.update();
         },
         movesTheMembers},
        {"a member's draw",
         [](RaisingGroup& g, const Members& m) {
             m[1]->failing = "draw";
             g.draw();
         },
         movesTheMembers},
        {"a member's setter",
         [](RaisingGroup& g, const Members& m) {
             m[1]->failing = "set_x";
             g.set_x(20);
         },
         movesTheMembers},
        {"the group's own setter, in setPosition",
         [](RaisingGroup& g, const Members&) {
             g.failing = true;
             // setPosition calls the group's own set_x, which throws here; the later set_x only
             // carries if setPosition's skip was cleared.
             g.setPosition(10, 10);
         },
         movesTheMembers},
        {"a visitor",
         [](RaisingGroup& g, const Members&) {
             g.forEach([](const SpritePtr&) { throw kit::Error("the game's own error"); });
         },
         movesTheMembers},
        {"a member's revive",
         [](RaisingGroup& g, const Members& m) {
             // The group is killed first so that its revive has members to bring back; the second
             // member's revive then throws partway through.
             g.kill();
             m[1]->failing = "revive";
             g.revive();
         },
         [movesTheMembers](RaisingGroup& g, const Members& m) {
             // This revive has to bring back the members the failed one left hidden, whichever
             // side of the failing member they were on.
             g.revive();
             for (const auto& member : m) {
                 EXPECT_TRUE(member->exists && member->alive);
             }
             movesTheMembers(g, m);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = make<RaisingGroup>();
        Members members;
        for (int i = 0; i < 3; ++i) {
            members.push_back(make<Raiser>());
            group->add(members.back());
        }
        // The game's kit::Error must reach the caller unchanged rather than be caught inside the
        // group.
        EXPECT_THROW(c.fail(*group, members), kit::Error);
        c.check(*group, members);
    }
}

// A member whose setters, point changes, update and destroy are game code: a sprite group of
// the game's own (a sprite whose points report their changes), without members. On the first
// such call after `once` is set, it runs `once`.
class Hook : public KrTypedSpriteGroup<KrSprite> {
    KIT_CLASS(Hook, KrTypedSpriteGroup<KrSprite>)

public:
    // Game code run once, on the first hook call after it is set.
    std::function<void()> once;
    // Calls on any hook since the last `once` ran.
    static inline int callsAfter = 0;

    // The comma runs seen() first, so the game code runs before the group's setter does its work,
    // and the setter's value is what gets returned.
    double set_x(double Value) override { return seen(), Super::set_x(Value); }
    double set_y(double Value) override { return seen(), Super::set_y(Value); }
    bool set_visible(bool Value) override { return seen(), Super::set_visible(Value); }
    bool set_active(bool Value) override { return seen(), Super::set_active(Value); }
    bool set_exists(bool Value) override { return seen(), Super::set_exists(Value); }
    bool set_alive(bool Value) override { return seen(), Super::set_alive(Value); }
    bool set_solid(bool Value) override { return seen(), Super::set_solid(Value); }
    double set_angle(double Value) override { return seen(), Super::set_angle(Value); }
    bool set_moves(bool Value) override { return seen(), Super::set_moves(Value); }
    bool set_immovable(bool Value) override { return seen(), Super::set_immovable(Value); }
    std::shared_ptr<KrCameraList> set_cameras(const std::shared_ptr<KrCameraList>& Value) override {
        return seen(), Super::set_cameras(Value);
    }
    bool set_pixelPerfectRender(bool Value) override { return seen(), Super::set_pixelPerfectRender(Value); }
    std::int32_t set_facing(std::int32_t Value) override { return seen(), Super::set_facing(Value); }
    double set_alpha(double Value) override { return seen(), Super::set_alpha(Value); }
    std::uint32_t set_color(std::uint32_t Value) override { return seen(), Super::set_color(Value); }
    std::optional<kit::BlendMode> set_blend(std::optional<kit::BlendMode> Value) override {
        return seen(), Super::set_blend(Value);
    }
    bool set_flipX(bool Value) override { return seen(), Super::set_flipX(Value); }
    bool set_flipY(bool Value) override { return seen(), Super::set_flipY(Value); }
    // The point callbacks are hooked too, so changes made through offset, origin, scale and
    // scrollFactor also run the game code.
    void offsetCallback(KrPoint* Point) override { seen(), Super::offsetCallback(Point); }
    void originCallback(KrPoint* Point) override { seen(), Super::originCallback(Point); }
    void scaleCallback(KrPoint* Point) override { seen(), Super::scaleCallback(Point); }
    void scrollFactorCallback(KrPoint* Point) override { seen(), Super::scrollFactorCallback(Point); }
    void update() override { seen(), Super::update(); }
    void destroy() override { seen(), Super::destroy(); }

private:
    // `once` is moved out and cleared before it runs, so a hook reached again during the run does
    // not start the same game code twice.
    void seen() {
        ++callsAfter;
        if (once) {
            const std::function<void()> run = std::move(once);
            once = nullptr;
            callsAfter = 0;
            run();
        }
    }
};
KIT_DEFINE_CLASS(Hook, "test.SpriteGroupHook")

class GameCodeInCarryTest : public KrTypedSpriteGroupTest {
protected:
    using Hooks = std::vector<std::shared_ptr<Hook>>;
    struct Case {
        const char* what;
        std::function<void(Group&)> call;
        // Prepares the group before the game code is armed, so its hook calls run nothing.
        std::function<void(Group&, const Hooks&)> before = nullptr; // run unarmed
        // -1 arms no member; the case's own joining Hook takes `armed` instead.
        int member = 0; // the hook that runs the game code; -1: the case arms its own with `armed`
    };

    // Each case is a call on the group that is carried to the members through their hooks.
    static std::vector<Case> cases() {
        return {
            {"set_x", [](Group& g) { g.set_x(5); }},
            {"set_y", [](Group& g) { g.set_y(5); }},
            {"set_visible", [](Group& g) { g.set_visible(false); }},
            {"set_active", [](Group& g) { g.set_active(false); }},
            {"set_exists", [](Group& g) { g.set_exists(false); }},
            {"set_alive", [](Group& g) { g.set_alive(false); }},
            {"set_solid", [](Group& g) { g.set_solid(false); }},
            {"set_angle", [](Group& g) { g.set_angle(30); }},
            {"set_moves", [](Group& g) { g.set_moves(false); }},
            {"set_immovable", [](Group& g) { g.set_immovable(true); }},
            {"set_cameras", [](Group& g) { g.set_cameras(std::make_shared<KrCameraList>()); }},
            {"set_pixelPerfectRender", [](Group& g) { g.set_pixelPerfectRender(false); }},
            {"set_facing", [](Group& g) { g.set_facing(KrObject::LEFT); }},
            {"set_alpha", [](Group& g) { g.set_alpha(0.5); }},
            {"set_color", [](Group& g) { g.set_color(0xFF00FF00); }},
            {"set_blend", [](Group& g) { g.set_blend(kit::BlendMode::ADD); }},
            {"set_flipX", [](Group& g) { g.set_flipX(true); }},
            {"set_flipY", [](Group& g) { g.set_flipY(true); }},
            {"offset", [](Group& g) { g.offset->set(1, 2); }},
            {"origin", [](Group& g) { g.origin->set_x(3); }},
            {"scale", [](Group& g) { g.scale->set_y(2); }},
            {"scrollFactor", [](Group& g) { g.scrollFactor->set(0.5, 0.5); }},
            // The points' operations that change both coordinates.
            {"offset->add", [](Group& g) { g.offset->add(1, 1); }},
            {"offset->addPoint", [](Group& g) { g.offset->addPoint(KrPoint::weak(1, 1)); }},
            {"origin->subtract", [](Group& g) { g.origin->subtract(1, 1); }},
            {"origin->subtractPoint", [](Group& g) { g.origin->subtractPoint(KrPoint::weak(1, 1)); }},
            {"scale->copyFrom", [](Group& g) { g.scale->copyFrom(KrPoint::weak(3, 3)); }},
            {"scale->copyFromFlash", [](Group& g) { g.scale->copyFromFlash(kit::Point(3, 3)); }},
            {"scrollFactor->floor", [](Group& g) { g.scrollFactor->floor(); },
             [](Group& g, const Hooks&) { g.scrollFactor->set(0.5, 0.5); }},
            {"scrollFactor->ceil", [](Group& g) { g.scrollFactor->ceil(); },
             [](Group& g, const Hooks&) { g.scrollFactor->set(0.5, 0.5); }},
            {"setPosition", [](Group& g) { g.setPosition(7, 8); }},
            {"transformChildren", [](Group& g) { g.transformChildren(&Group::xTransform, 2.0); }},
            {"multiTransformChildren",
             [](Group& g) {
                 // Pointers to the group's x and y transforms, applied in turn with the matching
                 // amounts.
                 static constexpr std::array<Group::Transform<double>, 2> shifts{&Group::xTransform,
                                                                                 &Group::yTransform};
                 g.multiTransformChildren(shifts, std::array<double, 2>{1, 1});
             }},
            {"kill", [](Group& g) { g.kill(); }},
            {"revive", [](Group& g) { g.revive(); }, [](Group& g, const Hooks&) { g.kill(); }},
            {"reset", [](Group& g) { g.reset(3, 4); }},
            {"update: the members' update and the group's motion", [](Group& g) { g.update(); },
             [](Group& g, const Hooks&) { g.angularVelocity = 10; }},
            {"destroy", [](Group& g) { g.destroy(); }},
            {"add: the joining sprite's setters",
             [](Group& g) {
                 // `armed` is static because cases() is static and this lambda captures nothing.
                 const auto joining = make<Hook>();
                 joining->once = armed;
                 g.add(joining);
             },
             [](Group& g, const Hooks&) { g.set_y(10); }, -1},
        };
    }

    // Two hooks in a group held only by `field`, the case's game code armed in one of them.
    Hooks runCase(const Case& c, const std::function<void()>& gameCode) {
        // The group is owned only by `field`, so game code that replaces or destroys `field` can
        // take away the group's last owner in the middle of the call.
        field = make<Group>();
        Hooks hooks;
        for (int i = 0; i < 2; ++i) {
            hooks.push_back(make<Hook>());
            field->add(hooks.back());
        }
        if (c.before) {
            c.before(*field, hooks);
        }
        if (c.member >= 0) {
            // The first hook call on this member runs the game code, and every call after that is
            // counted.
            hooks[static_cast<std::size_t>(c.member)]->once = gameCode;
        }
        armed = gameCode;
        // Starting below zero, the count goes above zero only if hook calls come after the game
        // code, since running the game code resets it to 0.
        Hook::callsAfter = -1;
        c.call(*field);
        // Cleared so that a hook added later does not pick up this case's game code.
        armed = nullptr;
        EXPECT_GT(Hook::callsAfter, 0) << "the game code ran and the call went on after it";
        return hooks;
    }

    void TearDown() override {
        // `field` and the static `armed` would otherwise keep the group and the game code alive
        // after the test, past the statics reset.
        field = nullptr;
        armed = nullptr;
        KrTypedSpriteGroupTest::TearDown();
    }

    std::shared_ptr<Group> field;
    static inline std::function<void()> armed;
};

// The game keeps its sprite group in a field and replaces it from a member's setter that a call
// on the group runs: the call holds the group to its end, carries on to the members after, and
// lets go.
TEST_F(GameCodeInCarryTest, AMembersSetterMayLetGoOfTheGroupThatCarries) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        std::weak_ptr<Group> called;
        // The game code notes the group being called and replaces `field`, so only the running
        // call can still be holding that group.
        runCase(c, [this, &called] {
            called = field;
            field = make<Group>();
        });
        // Once the call has returned, nothing owns the first group any more.
        EXPECT_TRUE(called.expired()) << "let go once the call ended";
        EXPECT_EQ(field->get_length(), 0) << "the group that replaced it is left alone";
    }
}

// A member's setter that destroys the group in the middle of a carry: the members after it were
// destroyed with the group and are passed over, and the group takes further calls harmlessly.
TEST_F(GameCodeInCarryTest, AMembersSetterMayDestroyTheGroupThatCarries) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // Destroying from within the first hook call leaves the second member to be passed over by
        // the carry.
        const Hooks hooks = runCase(c, [this] { field->destroy(); });
        // The armed member's own call goes on after the destruction (its revive brings it back):
        // only the members after it are checked.
        for (std::size_t i = static_cast<std::size_t>(c.member + 1); i < hooks.size(); ++i) {
            EXPECT_FALSE(hooks[i]->exists) << "the members after it went with the group";
        }
        EXPECT_EQ(field->group, nullptr);
        EXPECT_EQ(field->_sprites, nullptr);
        EXPECT_EQ(field->offset, nullptr);
        // After the destruction these calls must do no harm, and the length reads 0.
        field->set_x(field->x + 1);
        field->set_alpha(0.25);
        field->kill();
        field->destroy();
        EXPECT_EQ(field->get_length(), 0);
    }
}

TEST_F(KrTypedSpriteGroupTest, CloneCopiesTheMembersIntoANewOrGivenGroup) {
    // The source group stands at (10, 10) with alpha 0.5 and max size 4; of the group's own
    // values, the clone keeps only the max size.
    auto group = make<Group>(10.0, 10.0, 4);
    group->set_alpha(0.5);
    auto original = make<KrSprite>();
    original->makeGraphic(4, 6, 0xFF00FF00);
    group->add(original);

    auto copy = std::dynamic_pointer_cast<Group>(group->clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, group);
    EXPECT_EQ(copy->get_maxSize(), 4);
    EXPECT_EQ(copy->x, 0) << "the group's own values are not copied";
    EXPECT_EQ(copy->alpha, 1);
    ASSERT_EQ(copy->get_length(), 1);
    SpritePtr copied = (*copy->get_members())[0];
    EXPECT_NE(copied, original);
    // The copy is a new sprite that shares the original's cachedGraphics and frame size.
    EXPECT_EQ(copied->cachedGraphics, original->cachedGraphics);
    EXPECT_EQ(copied->frameWidth, 4);

    auto given = make<Group>();
    // When given a group, clone fills it and hands that same group back, with max size 4 and the
    // one copied member.
    EXPECT_EQ(group->clone(given), given);
    EXPECT_EQ(given->get_maxSize(), 4);
    EXPECT_EQ(given->get_length(), 1);

    auto notAGroup = make<KrSprite>();
    // A target that is not a sprite group is not used; clone hands back some other object.
    EXPECT_NE(group->clone(notAGroup), notAGroup);
}

} // namespace
