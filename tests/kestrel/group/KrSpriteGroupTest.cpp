#include "kestrel/group/KrSpriteGroup.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using kestrel::KrCamera;
using kestrel::KrG;
using kestrel::KrSprite;
using kestrel::KrSpriteGroup;
using kestrel::KrState;
using kestrel::make;

namespace {

class KrSpriteGroupTest : public ::testing::Test {
protected:
    void SetUp() override { kestrel::KrStatics::reset(); }
    void TearDown() override { kestrel::KrStatics::reset(); }
};

TEST_F(KrSpriteGroupTest, TheConstructorSetsTheLimitAfterThePosition) {
    auto group = make<KrSpriteGroup>(4.0, 6.0, -3);
    EXPECT_EQ(group->x, 4);
    EXPECT_EQ(group->y, 6);
    EXPECT_EQ(group->get_maxSize(), 3);
    EXPECT_EQ(group->group->maxSize, 3);
    EXPECT_EQ(make<KrSpriteGroup>()->get_maxSize(), 0);
}

TEST_F(KrSpriteGroupTest, RegisteredClassesCreateSpriteGroupsThatOverlapTestsResolve) {
    const kit::Class* type = kit::ClassRegistry::find("kestrel.group.KrSpriteGroup");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->isSubclassOf(KrSprite::staticClass()));
    auto created = std::dynamic_pointer_cast<KrSpriteGroup>(type->create());
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->group);
    EXPECT_EQ(kestrel::KrGroup::resolveGroup(created),
              std::static_pointer_cast<kestrel::KrGroupMembers>(created->group));
    EXPECT_NE(kit::ClassRegistry::find("kestrel.group.KrTypedSpriteGroup"), nullptr);

    // Property writes by name go through the group's setters and reach the members.
    auto member = created->add(make<KrSprite>(1.0, 1.0));
    kit::setProperty(*created, "x", kit::Value(10.0));
    kit::setProperty(*created, "alpha", kit::Value(0.25));
    EXPECT_EQ(member->x, 11);
    EXPECT_EQ(member->alpha, 0.25);
}

// ---------------------------------------------------------------------------------------------
// The real engine, headless: a 64 x 48 window and game, a sprite group of two sprites drawn
// through a zoomed, scrolled camera.

class SceneState : public kestrel::KrState {
    KIT_CLASS(SceneState, kestrel::KrState)
};
KIT_DEFINE_CLASS(SceneState, "test.SpriteGroupSceneState")

constexpr std::uint32_t BLACK = 0xFF000000;
constexpr std::uint32_t WHITE = 0xFFFFFFFF;
constexpr std::uint32_t GREEN = 0xFF00FF00;

class SpriteGroupSceneTest : public kittest::HeadlessSceneTest<KrSpriteGroupTest> {
protected:
    void SetUp() override {
        KrSpriteGroupTest::SetUp();
        KrG::width = 64;
        KrG::height = 48;
        KrCamera::defaultZoom = 1;
        bootScene<SceneState>(64, 48);

        // 32 x 24 game pixels at zoom 2, scrolled by (4, 2): world (x, y) shows at window
        // ((x - 4) * 2, (y - 2) * 2).
        auto camera = make<KrCamera>(0, 0, 32, 24, 2);
        KrG::cameras->reset(camera);
        camera->bgColor = BLACK;
        camera->scroll->set(4, 2);
    }

    static int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
};

TEST_F(SpriteGroupSceneTest, AGroupMovesFadesAndTintsItsMembersAsOne) {
    auto white = make<KrSprite>(0.0, 0.0);
    white->makeGraphic(6, 6, WHITE);
    auto green = make<KrSprite>(10.0, 0.0);
    green->makeGraphic(6, 6, GREEN);
    auto group = make<KrSpriteGroup>();
    group->add(white);
    group->add(green);
    game->state()->add(group);

    group->setPosition(6, 4);
    group->set_alpha(0.5);
    group->set_color(0xFFFF00);
    step();

    // White tinted yellow, at half strength over black: window (4, 4) to (16, 16).
    const std::uint32_t yellowish = pixel(10, 10);
    EXPECT_NEAR(channel(yellowish, 16), 128, 2) << std::hex << yellowish;
    EXPECT_NEAR(channel(yellowish, 8), 128, 2) << std::hex << yellowish;
    EXPECT_EQ(channel(yellowish, 0), 0) << std::hex << yellowish;
    // Green keeps its green under a yellow tint: window (24, 4) to (36, 16).
    const std::uint32_t greenish = pixel(30, 10);
    EXPECT_EQ(channel(greenish, 16), 0) << std::hex << greenish;
    EXPECT_NEAR(channel(greenish, 8), 128, 2) << std::hex << greenish;
    EXPECT_EQ(pixel(20, 10), BLACK) << "between the members the group itself draws nothing";
    EXPECT_EQ(pixel(2, 2), BLACK) << "nothing where the sprites stood before the move";

    // Brought back to full strength and white, and moved right by 8 world pixels.
    group->set_alpha(1);
    group->set_color(0xFFFFFF);
    group->set_x(group->x + 8);
    step();
    EXPECT_EQ(pixel(10, 10), BLACK);
    EXPECT_EQ(pixel(26, 10), WHITE) << "window (20, 4) to (32, 16)";
    EXPECT_EQ(pixel(46, 10), GREEN) << "window (40, 4) to (52, 16)";

    group->set_visible(false);
    step();
    EXPECT_EQ(pixel(26, 10), BLACK) << "hidden with the group";
    EXPECT_EQ(pixel(46, 10), BLACK);
}

// The group's velocity carries its members through the state's own update steps.
TEST_F(SpriteGroupSceneTest, TheGroupsMotionMovesTheDrawnMembers) {
    auto sprite = make<KrSprite>(4.0, 2.0);
    sprite->makeGraphic(4, 4, WHITE);
    auto group = make<KrSpriteGroup>();
    group->add(sprite);
    game->state()->add(group);
    step();
    EXPECT_EQ(pixel(3, 3), WHITE);

    group->velocity->set(62.5, 0); // one world pixel per 16 ms step
    const double start = sprite->x;
    for (int i = 0; i < 4; ++i) {
        step();
    }
    EXPECT_DOUBLE_EQ(sprite->x - start, group->x);
    EXPECT_GT(group->x, 0);
    const int shifted = static_cast<int>(group->x) * 2;
    EXPECT_EQ(pixel(3 + shifted, 3), WHITE);
    EXPECT_EQ(pixel(1, 3), BLACK);
}

// A sprite that runs game code once, from its update or its draw, after its own.
class Trigger : public KrSprite {
    KIT_CLASS(Trigger, KrSprite)

public:
    std::function<void()> onUpdate;
    std::function<void()> onDraw;
    int updates = 0;
    int draws = 0;

    void update() override {
        ++updates;
        KrSprite::update();
        runOnce(onUpdate);
    }
    void draw() override {
        ++draws;
        KrSprite::draw();
        runOnce(onDraw);
    }

private:
    static void runOnce(std::function<void()>& hook) {
        if (hook) {
            std::function<void()> run = std::move(hook);
            hook = nullptr;
            run();
        }
    }
};
KIT_DEFINE_CLASS(Trigger, "test.SpriteGroupTrigger")

// A wave of two enemies, the first of which destroys the wave (or the group around it) in the
// middle of the state's step: the second enemy is neither updated nor drawn by that walk, and
// from then on nothing of the wave shows.
TEST_F(SpriteGroupSceneTest, AMemberMayDestroyTheSpriteGroupThatIsWalkingIt) {
    struct Case {
        const char* name;
        bool inDraw;
        // The wave sits in a sprite group of its own, which the first enemy destroys.
        bool nested;
        // The wave is also taken out of the state, which lets go of it in the middle of its walk.
        bool removed;
    } cases[] = {
        {"update", false, false, false},
        {"update, taken out of the state", false, false, true},
        {"draw", true, false, false},
        {"draw, taken out of the state", true, false, true},
        {"update of a nested wave", false, true, false},
        {"draw of a nested wave", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // World (4, 2) and (14, 2) show at window (0, 0) and (20, 0), 8 pixels square.
        auto first = make<Trigger>(4.0, 2.0);
        first->makeGraphic(4, 4, WHITE);
        auto second = make<Trigger>(14.0, 2.0);
        second->makeGraphic(4, 4, GREEN);
        auto wave = make<KrSpriteGroup>();
        wave->add(first);
        wave->add(second);
        std::shared_ptr<KrSpriteGroup> outer = wave;
        if (c.nested) {
            outer = make<KrSpriteGroup>();
            outer->add(wave);
        }
        game->state()->add(outer);
        std::weak_ptr<KrSpriteGroup> weakOuter = outer;
        std::weak_ptr<KrState> state = game->state();
        auto clear = [weakOuter, state, removed = c.removed] {
            std::shared_ptr<KrSpriteGroup> target = weakOuter.lock();
            if (!target) {
                return;
            }
            target->destroy();
            if (removed) {
                state.lock()->remove(target, true);
            }
        };
        (c.inDraw ? first->onDraw : first->onUpdate) = clear;
        outer.reset();
        wave.reset();
        const int secondUpdates = second->updates;
        const int secondDraws = second->draws;

        step();
        EXPECT_FALSE(first->exists);
        EXPECT_FALSE(second->exists);
        EXPECT_EQ(second->updates, secondUpdates + (c.inDraw ? 1 : 0)) << "updated only before the wave went";
        EXPECT_EQ(second->draws, secondDraws);
        EXPECT_EQ(pixel(4, 4), BLACK);
        EXPECT_EQ(pixel(24, 4), BLACK);
        step();
        EXPECT_EQ(second->draws, secondDraws);
        EXPECT_EQ(weakOuter.expired(), c.removed);
        if (std::shared_ptr<KrSpriteGroup> left = weakOuter.lock()) {
            game->state()->remove(left, true);
        }
    }
}

} // namespace
