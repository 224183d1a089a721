#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Sprite.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using kestrel::CameraFrontEnd;
using kestrel::KrCamera;
using kestrel::KrG;
using kestrel::make;

namespace {

class CameraFrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        KrG::width = 320;
        KrG::height = 240;
        KrCamera::defaultZoom = 1;
        KrG::elapsed = 0.016;
    }
    void TearDown() override { kestrel::KrStatics::reset(); }

    CameraFrontEnd& cameras() { return *KrG::cameras; }
};

TEST_F(CameraFrontEndTest, TheListIsTheDefaultCameraList) {
    EXPECT_EQ(KrCamera::defaultCameras, cameras().list);
    auto camera = cameras().add(make<KrCamera>());
    auto object = make<kestrel::KrObject>();
    EXPECT_EQ(object->get_camera(), camera);
    EXPECT_EQ(object->get_cameras(), cameras().list);
}

TEST_F(CameraFrontEndTest, AddAndRemoveNumberTheCameras) {
    auto a = cameras().add(make<KrCamera>());
    auto b = cameras().add(make<KrCamera>());
    auto c = cameras().add(make<KrCamera>());
    EXPECT_EQ(a->ID, 0);
    EXPECT_EQ(c->ID, 2);
    cameras().remove(a);
    ASSERT_EQ(cameras().list->size(), 2u);
    EXPECT_EQ(b->ID, 0);
    EXPECT_EQ(c->ID, 1);
    EXPECT_FALSE(a->exists) << "destroyed by default";

    auto stranger = make<KrCamera>();
    cameras().remove(stranger, false);
    EXPECT_EQ(cameras().list->size(), 2u);
    EXPECT_TRUE(stranger->exists);
    cameras().remove(stranger);
    EXPECT_FALSE(stranger->exists) << "destroyed even though it was not listed";
    cameras().remove(nullptr);
    EXPECT_EQ(cameras().list->size(), 2u);
}

TEST_F(CameraFrontEndTest, ResetLeavesOneMainCameraThatInheritsTheBackground) {
    cameras().reset();
    ASSERT_EQ(cameras().list->size(), 1u);
    std::shared_ptr<KrCamera> first = KrG::camera;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ID, 0);
    EXPECT_EQ(first->width, 320);
    EXPECT_EQ(first->bgColor, 0xFF000000u);
    EXPECT_EQ(cameras().get_bgColor(), 0xFF000000u);

    cameras().add(make<KrCamera>());
    EXPECT_EQ(cameras().set_bgColor(0xFF0000FFu), 0xFF0000FFu);
    EXPECT_EQ((*cameras().list)[1]->bgColor, 0xFF0000FFu);
    cameras().reset();
    EXPECT_FALSE(first->exists);
    ASSERT_EQ(cameras().list->size(), 1u);
    EXPECT_NE(KrG::camera, first);
    EXPECT_EQ(KrG::camera->bgColor, 0xFF0000FFu) << "the blue of the previous main camera";
    EXPECT_EQ(KrCamera::defaultCameras, cameras().list);
}

// Installing a camera that is already listed as the main camera: emptying the list destroys every
// listed camera but the one being installed.
TEST_F(CameraFrontEndTest, ResetWithAListedCameraKeepsItAlive) {
    auto mine = make<KrCamera>(0, 0, 100, 100);
    cameras().reset(mine);
    cameras().add(make<KrCamera>());
    cameras().reset(KrG::camera);
    ASSERT_EQ(cameras().list->size(), 1u);
    EXPECT_EQ(KrG::camera, mine);
    EXPECT_TRUE(mine->exists);
    ASSERT_TRUE(mine->canvas);
    cameras().lock();
    cameras().render();
    cameras().unlock();
}

// Removing the main camera passes the role on at once, so that nothing reads a camera that is
// gone: to the first camera left, to none when none is left, and to the next camera added while
// there is none.
TEST_F(CameraFrontEndTest, RemovingTheMainCameraPassesTheRoleOn) {
    struct Cameras {
        std::shared_ptr<KrCamera> main, second, third, stranger, fresh;
    };
    struct Case {
        const char* what;
        std::function<void(Cameras&)> act;
        std::shared_ptr<KrCamera> Cameras::*expected; // null: no main camera
        std::size_t listed;
    };
    auto removeAll = [this](Cameras& c) {
        cameras().remove(c.main);
        cameras().remove(c.second);
        cameras().remove(c.third);
    };
    const Case cases[] = {
        {"the main camera", [this](Cameras& c) { cameras().remove(c.main); }, &Cameras::second, 2},
        {"the main camera, kept alive", [this](Cameras& c) { cameras().remove(c.main, false); },
         &Cameras::second, 2},
        {"the main camera twice",
         [this](Cameras& c) {
             cameras().remove(c.main);
             cameras().remove(c.main);
         },
         &Cameras::second, 2},
        {"the first and the main camera",
         [this](Cameras& c) {
             cameras().remove(c.second);
             cameras().remove(c.main);
         },
         &Cameras::third, 1},
        {"another camera", [this](Cameras& c) { cameras().remove(c.third); }, &Cameras::main, 2},
        {"a camera that is not listed", [this](Cameras& c) { cameras().remove(c.stranger); }, &Cameras::main,
         3},
        {"every camera", removeAll, nullptr, 0},
        {"every camera, then a new one added",
         [&](Cameras& c) {
             removeAll(c);
             cameras().add(c.fresh);
         },
         &Cameras::fresh, 1},
        {"the main camera kept alive and added back while others are left",
         [this](Cameras& c) {
             cameras().remove(c.main, false);
             cameras().add(c.main);
         },
         &Cameras::second, 3},
        {"every camera, the main one kept alive and added back",
         [this](Cameras& c) {
             cameras().remove(c.main, false);
             cameras().remove(c.second);
             cameras().remove(c.third);
             cameras().add(c.main);
         },
         &Cameras::main, 1},
        {"every camera, the destroyed main one added back",
         [&](Cameras& c) {
             removeAll(c);
             cameras().add(c.main);
         },
         nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cameras made{make<KrCamera>(), make<KrCamera>(), make<KrCamera>(), make<KrCamera>(),
                     make<KrCamera>()};
        cameras().reset(made.main);
        cameras().add(made.second);
        cameras().add(made.third);
        c.act(made);
        EXPECT_EQ(cameras().list->size(), c.listed);
        const std::shared_ptr<KrCamera> expected = c.expected != nullptr ? made.*c.expected : nullptr;
        EXPECT_EQ(KrG::camera.get(), expected.get());
        if (KrG::camera) {
            EXPECT_FALSE(KrG::camera->isDestroyed());
            EXPECT_NE(std::find(cameras().list->begin(), cameras().list->end(), KrG::camera),
                      cameras().list->end())
                << "the main camera is listed";
        }
        // Drawing and a new camera's background read only cameras that are still there.
        cameras().update();
        cameras().lock();
        cameras().render();
        cameras().unlock();
        EXPECT_EQ(cameras().get_bgColor(), 0xFF000000u);
    }

    // With no main camera left to inherit from, a reset installs a new one on opaque black.
    cameras().reset(make<KrCamera>());
    cameras().set_bgColor(0xFF0000FFu);
    cameras().remove(KrG::camera);
    ASSERT_FALSE(KrG::camera);
    cameras().reset();
    ASSERT_TRUE(KrG::camera);
    EXPECT_EQ(KrG::camera->bgColor, 0xFF000000u);
    EXPECT_EQ(KrG::camera->ID, 0);
}

TEST_F(CameraFrontEndTest, EffectsGoToEveryCamera) {
    auto a = cameras().add(make<KrCamera>());
    auto b = cameras().add(make<KrCamera>());
    b->set_visible(false);
    b->set_exists(false);
    cameras().flash(0xFF112233, 2);
    cameras().fade(0xFF445566, 3, true);
    cameras().shake(0.1, 4, nullptr, true, KrCamera::SHAKE_VERTICAL_ONLY);
    for (const auto& camera : {a, b}) {
        EXPECT_EQ(camera->fxFlashColor(), 0xFF112233u);
        EXPECT_EQ(camera->fxFadeColor(), 0xFF445566u);
        EXPECT_TRUE(camera->fxFadeIn());
        EXPECT_EQ(camera->fxShakeDuration(), 4);
        EXPECT_EQ(camera->fxShakeDirection(), KrCamera::SHAKE_VERTICAL_ONLY);
    }
}

// An effect callback may destroy a camera that stays listed until the next reset; the manager
// still passes effects to it, and a revived one must not be drawn.
TEST_F(CameraFrontEndTest, ADestroyedListedCameraIsSkippedSafely) {
    auto alive = cameras().add(make<KrCamera>());
    auto dead = cameras().add(make<KrCamera>());
    dead->destroy();
    EXPECT_EQ(dead->getDrawStackItem(nullptr, false, 0), nullptr) << "no batches to hand out";

    cameras().flash(0xFF112233, 2);
    cameras().fade(0xFF445566, 3);
    cameras().shake(0.1, 4, nullptr, false);
    EXPECT_EQ(alive->fxShakeDuration(), 4);
    dead->stopFX();

    dead->revive();
    cameras().update();
    cameras().lock();
    cameras().render();
    cameras().unlock();
    EXPECT_EQ(dead->canvas, nullptr);
}

// A camera's effect completion changes the list in the middle of the update pass: every camera
// still listed when its turn comes is updated exactly once. Each camera runs a flash of 1 s, so
// one update leaves it at 1 - 0.016; the camera whose flash completes runs one of 0.016 s.
TEST_F(CameraFrontEndTest, EveryListedCameraIsUpdatedOncePerPassWhateverACompletionChanges) {
    struct Case {
        const char* what;
        std::size_t completing;
        // Given the cameras, made a, b, c and a spare d, in that order.
        std::function<void(std::vector<std::shared_ptr<KrCamera>>&)> change;
        std::vector<std::size_t> listedAfter;
    };
    const Case cases[] = {
        {"a removes itself", 0, [this](auto& c) { cameras().remove(c[0]); }, {1, 2}},
        {"b removes itself", 1, [this](auto& c) { cameras().remove(c[1]); }, {0, 2}},
        {"b removes a", 1, [this](auto& c) { cameras().remove(c[0]); }, {1, 2}},
        {"c removes a and b",
         2,
         [this](auto& c) {
             cameras().remove(c[0]);
             cameras().remove(c[1]);
         },
         {2}},
        {"a removes c", 0, [this](auto& c) { cameras().remove(c[2]); }, {0, 1}},
        {"b adds d", 1, [this](auto& c) { cameras().add(c[3]); }, {0, 1, 2, 3}},
        {"b removes a and puts it back last",
         1,
         [this](auto& c) {
             cameras().remove(c[0], false);
             cameras().add(c[0]);
         },
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<KrCamera>> made;
        for (int i = 0; i < 4; ++i) {
            made.push_back(make<KrCamera>());
            made.back()->flash(0xFFFFFFFF, 1);
        }
        cameras().reset(made[0]);
        cameras().add(made[1]);
        cameras().add(made[2]);
        made[c.completing]->flash(
            0xFFFFFFFF, 0.016, [&made, &c] { c.change(made); }, true);
        cameras().update();

        std::vector<std::shared_ptr<KrCamera>> expected;
        for (std::size_t i : c.listedAfter) {
            expected.push_back(made[i]);
        }
        EXPECT_EQ(*cameras().list, expected);
        for (std::size_t i : c.listedAfter) {
            if (i != c.completing) {
                EXPECT_DOUBLE_EQ(made[i]->fxFlashAlpha(), 1 - 0.016) << "camera " << i;
            }
        }
        EXPECT_LE(made[c.completing]->fxFlashAlpha(), 0);
        // A completion that starts nothing new leaves the next passes alone.
        cameras().update();
        for (std::size_t i : c.listedAfter) {
            if (i != c.completing) {
                EXPECT_DOUBLE_EQ(made[i]->fxFlashAlpha(), 1 - 2 * 0.016) << "camera " << i;
            }
        }
    }
}

// The manager's operations take the camera by reference; a game passes the very entries they
// change: a list element, or the main camera.
TEST_F(CameraFrontEndTest, ACameraNamedByAListEntryOrTheMainCameraIsTheOneChanged) {
    struct Case {
        const char* what;
        std::function<void()> act;
        // Indices of the cameras made, which are listed a, b, c in that order with a the main one.
        std::size_t destroyed;
        std::vector<std::size_t> listedAfter;
        std::size_t main;
    };
    auto& list = *cameras().list;
    const Case cases[] = {
        {"remove the last entry", [&] { cameras().remove(list.back()); }, 2, {0, 1}, 0},
        {"remove the first entry", [&] { cameras().remove(list[0]); }, 0, {1, 2}, 1},
        {"remove the main camera", [&] { cameras().remove(KrG::camera); }, 0, {1, 2}, 1},
        {"reset to the second entry", [&] { cameras().reset(list[1]); }, 0, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::weak_ptr<KrCamera>> made;
        cameras().reset(make<KrCamera>());
        made.push_back(KrG::camera);
        // Held by the list alone, as a game's cameras are.
        made.push_back(cameras().add(make<KrCamera>()));
        made.push_back(cameras().add(make<KrCamera>()));
        c.act();
        std::vector<std::shared_ptr<KrCamera>> expected;
        for (std::size_t i : c.listedAfter) {
            expected.push_back(made[i].lock());
            ASSERT_TRUE(expected.back()) << "camera " << i << " is gone";
            EXPECT_FALSE(expected.back()->isDestroyed()) << "camera " << i;
        }
        EXPECT_EQ(list, expected);
        EXPECT_TRUE(made[c.destroyed].expired()) << "destroyed and let go";
        EXPECT_EQ(KrG::camera, made[c.main].lock());
    }
}

TEST_F(CameraFrontEndTest, UpdatePlacesEveryExistingCameraButUpdatesOnlyActiveOnes) {
    auto moving = cameras().add(make<KrCamera>(0, 0, 100, 50, 2));
    auto frozen = cameras().add(make<KrCamera>(0, 0, 100, 50, 1));
    frozen->set_active(false);
    frozen->set_visible(false);
    moving->setPosition(10, 20);
    frozen->setPosition(30, 40);
    EXPECT_EQ(moving->flashSprite->x, 100) << "setPosition only stores";
    moving->flash(0xFFFFFFFF, 1);
    frozen->flash(0xFFFFFFFF, 1);

    cameras().update();
    EXPECT_EQ(moving->flashSprite->x, 10 + 100);
    EXPECT_EQ(moving->flashSprite->y, 20 + 50);
    EXPECT_EQ(frozen->flashSprite->x, 30 + 50);
    EXPECT_FALSE(frozen->flashSprite->visible);
    EXPECT_LT(moving->fxFlashAlpha(), 1);
    EXPECT_EQ(frozen->fxFlashAlpha(), 1) << "effect timers run only in active cameras";
}

TEST_F(CameraFrontEndTest, ShakeMovesTheDisplayAtEachDrawUntilTheNextUpdate) {
    auto camera = cameras().add(make<KrCamera>(0, 0, 320, 240));
    camera->shake(0.05, 1);
    cameras().update();
    const double dx = camera->fxShakeOffset()->x;
    ASSERT_NE(dx, 0);
    cameras().unlock();
    EXPECT_EQ(camera->flashSprite->x, 160 + dx);
    cameras().unlock();
    EXPECT_EQ(camera->flashSprite->x, 160 + 2 * dx) << "two draws without an update add it twice";

    camera->stopFX();
    EXPECT_EQ(camera->flashSprite->x, 160);
    camera->shake(0.05, 1, nullptr, false);
    EXPECT_EQ(camera->fxShakeDuration(), 1) << "after stopFX an unforced shake starts";
}

TEST_F(CameraFrontEndTest, HiddenCamerasKeepTheirLastCanvas) {
    auto camera = cameras().add(make<KrCamera>(0, 0, 10, 10));
    camera->bgColor = 0;
    cameras().lock();
    EXPECT_TRUE(camera->canvas->graphics()->empty()) << "a background without alpha paints nothing";
    camera->bgColor = 0xFF102030;
    cameras().lock();
    EXPECT_FALSE(camera->canvas->graphics()->empty());
    camera->set_visible(false);
    camera->bgColor = 0;
    cameras().lock();
    EXPECT_FALSE(camera->canvas->graphics()->empty()) << "skipped: last frame's canvas stays";
}

// ---------------------------------------------------------------------------------------------
// The real engine, headless: a 64 x 48 window, a game of the same size, sprites drawn through
// the cameras and composed into the window by the kit.

class SceneState : public kestrel::KrState {
    KIT_CLASS(SceneState, kestrel::KrState)
};
KIT_DEFINE_CLASS(SceneState, "test.CameraSceneState")

constexpr std::uint32_t NAVY = 0xFF000080;
constexpr std::uint32_t RED = 0xFFFF0000;
constexpr std::uint32_t GREEN = 0xFF00FF00;

class CameraSceneTest : public kittest::HeadlessSceneTest<CameraFrontEndTest> {
protected:
    void SetUp() override {
        CameraFrontEndTest::SetUp();
        bootScene<SceneState>(64, 48);
    }

    std::shared_ptr<kestrel::KrSprite> addSprite(double x, double y, int w, int h, std::uint32_t color) {
        auto sprite = make<kestrel::KrSprite>(x, y);
        sprite->makeGraphic(w, h, color);
        game->state()->add(sprite);
        return sprite;
    }

    // A zoomed, scrolled main camera covering the whole window: 32 x 24 game pixels at zoom 2.
    std::shared_ptr<KrCamera> zoomedCamera() {
        auto camera = make<KrCamera>(0, 0, 32, 24, 2);
        KrG::cameras->reset(camera);
        camera->bgColor = NAVY;
        camera->scroll->set(4, 2);
        return camera;
    }

    static std::shared_ptr<kit::BitmapData> expectedScene() {
        auto expected = std::make_shared<kit::BitmapData>(64, 48, true, NAVY);
        // World (10, 6) to (14, 10), scrolled by (4, 2), doubled.
        expected->fillRect(kit::Rectangle(12, 8, 8, 8), RED);
        // Fixed on the screen at (20, 10): scroll factor 0.
        expected->fillRect(kit::Rectangle(40, 20, 4, 4), GREEN);
        return expected;
    }
};

TEST_F(CameraSceneTest, CamerasSitBelowTheInputContainerInTheOrderAdded) {
    auto first = KrG::camera;
    ASSERT_TRUE(first);
    auto second = KrG::cameras->add(make<KrCamera>());
    const int input = game->getChildIndex(game->inputContainer().get());
    EXPECT_EQ(game->getChildIndex(first->flashSprite.get()), input - 2);
    EXPECT_EQ(game->getChildIndex(second->flashSprite.get()), input - 1);
    KrG::cameras->remove(second);
    EXPECT_EQ(second->flashSprite, nullptr);
    EXPECT_EQ(game->getChildIndex(first->flashSprite.get()),
              game->getChildIndex(game->inputContainer().get()) - 1);
}

TEST_F(CameraSceneTest, AScrolledZoomedCameraShowsTheWorldMagnified) {
    zoomedCamera();
    addSprite(10, 6, 4, 4, RED);
    auto hud = addSprite(20, 10, 2, 2, GREEN);
    hud->scrollFactor->set(0, 0);
    step();
    EXPECT_PIXELS_EQ(app->frame(), *expectedScene());

    KrG::camera->scroll->x += 1;
    step();
    EXPECT_EQ(app->frame().getPixel32(10, 8), RED) << "the world moved two window pixels left";
    EXPECT_EQ(app->frame().getPixel32(18, 8), NAVY);
    EXPECT_EQ(app->frame().getPixel32(40, 20), GREEN) << "the fixed sprite stays";
}

// A camera angle without a direction shows the view upright; a real angle still turns it.
TEST_F(CameraSceneTest, ACameraAngleWithoutADirectionShowsTheViewUpright) {
    auto camera = zoomedCamera();
    addSprite(10, 6, 4, 4, RED);
    addSprite(20, 10, 2, 2, GREEN)->scrollFactor->set(0, 0);
    const double angles[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double angle : angles) {
        SCOPED_TRACE(angle);
        camera->set_angle(angle);
        step();
        EXPECT_PIXELS_EQ(app->frame(), *expectedScene());
    }
    camera->set_angle(180);
    step();
    EXPECT_EQ(app->frame().getPixel32(64 - 1 - 12, 48 - 1 - 8), RED) << "turned about the view's centre";
}

TEST_F(CameraSceneTest, EachBatchIsOneDrawCall) {
    zoomedCamera();
    addSprite(0, 0, 4, 4, RED);
    addSprite(8, 0, 4, 4, RED); // the same cached graphic: same batch
    addSprite(16, 0, 2, 2, GREEN);
    addSprite(24, 0, 4, 4, RED); // back to red: a new batch, earlier ones are not searched
    kestrel::TileSheetExt::_DRAWCALLS = 0;
    step();
    EXPECT_EQ(kestrel::TileSheetExt::_DRAWCALLS, 3);

    KrG::cameras->add(make<KrCamera>(0, 0, 4, 4))->set_visible(false);
    kestrel::TileSheetExt::_DRAWCALLS = 0;
    step();
    EXPECT_EQ(kestrel::TileSheetExt::_DRAWCALLS, 3) << "a hidden camera draws nothing";
}

// One camera alpha fades the view once: a sprite of full opacity on a half-transparent camera
// shows at half strength, not a quarter.
TEST_F(CameraSceneTest, CameraAlphaIsAppliedOnce) {
    auto camera = zoomedCamera();
    camera->bgColor = 0; // nothing behind the sprite but the stage's black
    addSprite(10, 6, 4, 4, RED);
    camera->set_alpha(0.5);
    step();
    const std::uint32_t pixel = app->frame().getPixel32(14, 10);
    const int red = static_cast<int>((pixel >> 16) & 0xFF);
    EXPECT_NEAR(red, 128, 2) << std::hex << pixel;
}

TEST_F(CameraSceneTest, FlashAndFadePaintOverTheScene) {
    auto camera = zoomedCamera();
    addSprite(10, 6, 4, 4, RED);
    // No alpha byte: an opaque white flash.
    KrG::cameras->flash(0xFFFFFF, 10);
    step();
    EXPECT_EQ(app->frame().getPixel32(14, 10) | 0x0F0F0F, 0xFFFFFFFFu) << "covered by nearly full white";
    camera->stopFX();
    camera->fade(0xFF00FF00, 0.001);
    step();
    step();
    EXPECT_EQ(camera->fxFadeAlpha(), 1);
    EXPECT_EQ(app->frame().getPixel32(14, 10), GREEN) << "a finished fade-out keeps covering the view";
    EXPECT_EQ(app->frame().getPixel32(0, 0), GREEN);
}

// A camera of the game's own that, asked for a batch, first runs the test's code (once), then
// answers through the engine's own batch.
class MeddlingCamera : public KrCamera {
    KIT_CLASS(MeddlingCamera, KrCamera)
public:
    std::function<void()> meddle;
    kestrel::DrawStackItem* getDrawStackItem(const std::shared_ptr<kestrel::CachedGraphics>& Graphics,
                                             bool Colored, std::int32_t Blending, bool Smooth) override {
        if (meddle) {
            auto once = std::move(meddle);
            meddle = nullptr;
            once();
        }
        return KrCamera::getDrawStackItem(Graphics, Colored, Blending, Smooth);
    }
};
KIT_DEFINE_CLASS(MeddlingCamera, "test.MeddlingCamera")

// A second camera, over the whole window on top of the main one and held by nothing but the list,
// is asked for its batch by a sprite or a tile map in the middle of the frame's draw, and removes
// itself, replaces every camera, or raises an error (once) that the game's caller catches, after
// removing itself or not. The frame's draw reads nothing freed, the cameras taken out are let go
// once it ends, whichever way it ends, and later frames draw as usual.
TEST_F(CameraSceneTest, ACameraThatChangesTheCamerasWhileAskedForABatchIsLetGoOnceTheDrawEnds) {
    enum Change { REMOVE, RESET, RAISE, REMOVE_AND_RAISE };
    struct Case {
        const char* name;
        bool map;
        Change change;
    } cases[] = {
        {"sprite, removes itself", false, REMOVE},
        {"sprite, resets the cameras", false, RESET},
        {"sprite, raises", false, RAISE},
        {"sprite, removes itself and raises", false, REMOVE_AND_RAISE},
        {"map, removes itself", true, REMOVE},
        {"map, resets the cameras", true, RESET},
        {"map, raises", true, RAISE},
        {"map, removes itself and raises", true, REMOVE_AND_RAISE},
    };
    auto tile = std::make_shared<kit::BitmapData>(16, 16, true, RED);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KrG::cameras->reset(make<KrCamera>(0, 0, 64, 48, 1));
        KrG::camera->bgColor = NAVY;
        std::shared_ptr<kestrel::KrBasic> drawn;
        if (c.map) {
            auto map = make<kestrel::KrTilemap>();
            map->loadMap("1", tile, 16, 16, kestrel::KrTilemap::OFF, 1);
            map->setPosition(10, 6);
            drawn = map;
        } else {
            auto sprite = make<kestrel::KrSprite>(10.0, 6.0);
            sprite->makeGraphic(16, 16, RED);
            drawn = sprite;
        }
        game->state()->add(drawn);
        auto meddling = make<MeddlingCamera>(0, 0, 64, 48, 1);
        meddling->bgColor = GREEN;
        KrG::cameras->add(meddling);
        const std::weak_ptr<KrCamera> weak = meddling;
        meddling->meddle = [weak, change = c.change] {
            if (change == REMOVE || change == REMOVE_AND_RAISE) {
                KrG::cameras->remove(weak.lock());
            } else if (change == RESET) {
                KrG::cameras->reset();
            }
            EXPECT_FALSE(weak.expired()) << "kept until the draw ends";
            if (change == RAISE || change == REMOVE_AND_RAISE) {
                throw kit::Error("batch");
            }
        };
        meddling.reset();
        if (c.change == RAISE || c.change == REMOVE_AND_RAISE) {
            EXPECT_THROW(game->draw(), kit::Error);
        } else {
            step();
        }
        EXPECT_FALSE(KrG::cameras->drawing());
        EXPECT_EQ(weak.expired(), c.change != RAISE);
        step();
        step();
        // The main camera, or the one a reset put in its place, shows the scene; the meddling
        // camera, when it stayed, shows it over that.
        auto expected = std::make_shared<kit::BitmapData>(64, 48, true, c.change == RAISE ? GREEN : NAVY);
        expected->fillRect(kit::Rectangle(10, 6, 16, 16), RED);
        EXPECT_PIXELS_EQ(app->frame(), *expected);
        game->state()->remove(drawn, true);
    }
}

// A followed object whose midpoint raises an error (once).
class RaisingTarget : public kestrel::KrObject {
    KIT_CLASS(RaisingTarget, kestrel::KrObject)
public:
    bool raise = true;
    kestrel::KrPoint* getMidpoint(kestrel::KrPoint* Point) override {
        if (std::exchange(raise, false)) {
            throw kit::Error("midpoint");
        }
        return KrObject::getMidpoint(Point);
    }
};
KIT_DEFINE_CLASS(RaisingTarget, "test.RaisingCameraTarget")

// Game code the cameras run in their update raises an error, which the caller of the update
// catches: an effect's completion or a followed object's midpoint, on the first of two cameras.
// The cameras' next updates and draws run as usual: the effect is over, the camera follows.
TEST_F(CameraSceneTest, AnErrorFromACamerasGameCodeLeavesLaterFramesAsUsual) {
    const auto raise = [] { throw kit::Error("completion"); };
    struct Case {
        const char* name;
        std::function<void(KrCamera&)> start;
    };
    const Case cases[] = {
        {"flash", [&](KrCamera& c) { c.flash(0xFFFFFFFF, 0.001, raise); }},
        {"fade in", [&](KrCamera& c) { c.fade(0xFFFFFFFF, 0.001, true, raise); }},
        {"shake", [&](KrCamera& c) { c.shake(0.5, 0.001, raise); }},
        {"follow",
         [this](KrCamera& c) {
             auto target = make<RaisingTarget>();
             // Its midpoint at the view's centre: no scroll.
             target->reset(6, 14);
             target->width = 20;
             target->height = 20;
             c.follow(target, KrCamera::STYLE_NO_DEAD_ZONE);
             // Kept by the game, as followed objects are.
             game->state()->add(target);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KrG::cameras->reset(make<KrCamera>(0, 0, 32, 48, 1));
        KrG::camera->bgColor = NAVY;
        auto right = KrG::cameras->add(make<KrCamera>(32, 0, 32, 48, 1));
        right->bgColor = NAVY;
        right->scroll->set(32, 0);
        auto sprite = make<kestrel::KrSprite>(24.0, 8.0);
        sprite->makeGraphic(16, 16, RED);
        game->state()->add(sprite);
        c.start(*KrG::camera);
        EXPECT_THROW(KrG::cameras->update(), kit::Error);
        step();
        step();
        // The sprite straddles the two halves.
        auto expected = std::make_shared<kit::BitmapData>(64, 48, true, NAVY);
        expected->fillRect(kit::Rectangle(24, 8, 16, 16), RED);
        EXPECT_PIXELS_EQ(app->frame(), *expected);
        EXPECT_EQ(KrG::camera->scroll->x, 0);
        EXPECT_EQ(KrG::camera->scroll->y, 0);
        game->state()->clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Split screen: the main camera removed in the first state's `create` or in a later update, with
// the pointers read and the frames drawn by the real engine.

class SplitState : public kestrel::KrState {
    KIT_CLASS(SplitState, kestrel::KrState)
public:
    static std::function<void(SplitState&)> onCreate;
    static std::function<void()> onUpdate;

    void create() override {
        // The world: a red square at (10, 6), a green one fixed on the screen at (20, 10).
        auto red = make<kestrel::KrSprite>(10.0, 6.0);
        red->makeGraphic(4, 4, RED);
        add(red);
        auto green = make<kestrel::KrSprite>(20.0, 10.0);
        green->makeGraphic(2, 2, GREEN);
        green->scrollFactor->set(0, 0);
        add(green);
        if (onCreate) {
            onCreate(*this);
        }
    }
    void update() override {
        kestrel::KrState::update();
        if (onUpdate) {
            onUpdate();
        }
    }
};
KIT_DEFINE_CLASS(SplitState, "test.CameraSplitState")
std::function<void(SplitState&)> SplitState::onCreate;
std::function<void()> SplitState::onUpdate;

class SplitScreenTest : public kittest::HeadlessSceneTest<CameraFrontEndTest> {
protected:
    void TearDown() override {
        SplitState::onCreate = nullptr;
        SplitState::onUpdate = nullptr;
        HeadlessSceneTest<CameraFrontEndTest>::TearDown();
    }

    // The right half of the 64 x 48 window, showing the world from (4, 2).
    static std::shared_ptr<KrCamera> rightHalf() {
        auto camera = KrG::cameras->add(make<KrCamera>(32, 0, 32, 48, 1));
        camera->bgColor = NAVY;
        camera->scroll->set(4, 2);
        return camera;
    }

    // The mouse and the touch with id 1 in the world, as "x,y" each, after a frame in which
    // both moved to the window point (x, y).
    std::string pointersAfterMovingTo(double x, double y) {
        machine->mouseMove(x, y);
        machine->touch(kit::InputEvent::Kind::TouchBegin, 1, x, y);
        step();
        const std::shared_ptr<kestrel::KrTouch> touch = KrG::touches->getByID(1);
        std::ostringstream seen;
        seen << "mouse " << KrG::mouse->x << "," << KrG::mouse->y << " on screen " << KrG::mouse->screenX
             << "," << KrG::mouse->screenY;
        if (touch) {
            seen << "; touch " << touch->x << "," << touch->y << " on screen " << touch->screenX << ","
                 << touch->screenY;
        }
        return seen.str();
    }
};

TEST_F(SplitScreenTest, TheMainCameraRemovedInTheFirstCreateLeavesTheOthersDrawingAndPointing) {
    std::shared_ptr<KrCamera> right;
    SplitState::onCreate = [&](SplitState&) {
        KrG::cameras->remove(KrG::camera);
        right = rightHalf();
    };
    bootScene<SplitState>(64, 48);
    ASSERT_TRUE(right);
    EXPECT_EQ(KrG::camera, right) << "the camera left is the main camera";
    EXPECT_EQ(right->ID, 0);
    step();

    auto expected = std::make_shared<kit::BitmapData>(64, 48, true, 0xFF000000);
    expected->fillRect(kit::Rectangle(32, 0, 32, 48), NAVY);
    expected->fillRect(kit::Rectangle(32 + 10 - 4, 6 - 2, 4, 4), RED);
    expected->fillRect(kit::Rectangle(32 + 20, 10, 2, 2), GREEN);
    EXPECT_PIXELS_EQ(app->frame(), *expected);

    // Through the right half: (40, 10) is 8 pixels into it, the world scrolled by (4, 2).
    EXPECT_EQ(pointersAfterMovingTo(40, 10), "mouse 12,12 on screen 8,10; touch 12,12 on screen 8,10");
}

TEST_F(SplitScreenTest, WithEveryCameraRemovedInAnUpdateThePointersReadTheGamesOwnPixels) {
    SplitState::onCreate = [](SplitState&) { KrG::camera->bgColor = NAVY; };
    bootScene<SplitState>(64, 48);
    KrG::mouse->set_visible(false); // only the cameras draw
    std::function<void()> change;
    SplitState::onUpdate = [&] {
        if (change) {
            change();
            change = nullptr;
        }
    };
    const auto whole = [](std::uint32_t background) {
        auto expected = std::make_shared<kit::BitmapData>(64, 48, true, background);
        expected->fillRect(kit::Rectangle(10, 6, 4, 4), RED);
        expected->fillRect(kit::Rectangle(20, 10, 2, 2), GREEN);
        return expected;
    };
    step();
    EXPECT_PIXELS_EQ(app->frame(), *whole(NAVY));
    EXPECT_EQ(pointersAfterMovingTo(40, 10), "mouse 40,10 on screen 40,10; touch 40,10 on screen 40,10");

    change = [] { KrG::cameras->remove(KrG::camera); };
    step();
    EXPECT_FALSE(KrG::camera);
    EXPECT_PIXELS_EQ(app->frame(), kit::BitmapData(64, 48, true, 0xFF000000)) << "no camera draws";
    EXPECT_EQ(pointersAfterMovingTo(41, 11), "mouse 41,11 on screen 41,11; touch 41,11 on screen 41,11");

    // The next camera added is the main camera; the pointers read through it again.
    std::shared_ptr<KrCamera> right;
    change = [&] { right = rightHalf(); };
    step();
    EXPECT_EQ(KrG::camera, right);
    EXPECT_EQ(pointersAfterMovingTo(40, 10), "mouse 12,12 on screen 8,10; touch 12,12 on screen 8,10");
    EXPECT_EQ(app->frame().getPixel32(0, 0), 0xFF000000u);
    EXPECT_EQ(app->frame().getPixel32(38, 4), RED);
    EXPECT_EQ(app->frame().getPixel32(37, 4), NAVY);
}

// Split screen in two and in three strips, one camera each on its own background, and one camera
// removed in an update through each way a game names it. The strip of the camera removed turns
// to the stage's black; the others keep drawing.
enum class Named { MAIN_CAMERA, LIST_BACK, LIST_FRONT };

class SplitScreenRemovalTest : public SplitScreenTest,
                               public ::testing::WithParamInterface<std::tuple<std::size_t, Named>> {};

TEST_P(SplitScreenRemovalTest, TheCameraNamedIsTheOneRemoved) {
    const auto [count, named] = GetParam();
    const std::uint32_t backgrounds[] = {NAVY, 0xFF800000, 0xFF008000};
    const int strip = 64 / static_cast<int>(count);
    std::vector<std::weak_ptr<KrCamera>> made;
    SplitState::onCreate = [&](SplitState&) {
        for (std::size_t i = 0; i < count; ++i) {
            auto camera = make<KrCamera>(static_cast<int>(i) * strip, 0, strip, 48, 1);
            camera->bgColor = backgrounds[i];
            if (i == 0) {
                KrG::cameras->reset(camera);
            } else {
                KrG::cameras->add(camera);
            }
            made.push_back(camera);
        }
    };
    bootScene<SplitState>(64, 48);
    KrG::mouse->set_visible(false);
    // Below the sprites, at the middle of each strip.
    const auto stripColours = [&] {
        std::vector<std::uint32_t> colours;
        for (std::size_t i = 0; i < count; ++i) {
            colours.push_back(pixel(static_cast<int>(i) * strip + strip / 2, 40));
        }
        return colours;
    };
    step();
    ASSERT_EQ(stripColours(), std::vector<std::uint32_t>(backgrounds, backgrounds + count));

    SplitState::onUpdate = [named] {
        SplitState::onUpdate = nullptr;
        const std::shared_ptr<kestrel::KrCameraList> list = KrG::cameras->list;
        if (named == Named::MAIN_CAMERA) {
            KrG::cameras->remove(KrG::camera);
        } else if (named == Named::LIST_BACK) {
            KrG::cameras->remove(list->back());
        } else {
            KrG::cameras->remove((*list)[0]);
        }
    };
    step();
    step();

    const std::size_t removed = named == Named::LIST_BACK ? count - 1 : 0;
    EXPECT_TRUE(made[removed].expired()) << "destroyed and let go";
    std::vector<std::shared_ptr<KrCamera>> left;
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == removed) {
            colours.push_back(0xFF000000);
            continue;
        }
        left.push_back(made[i].lock());
        ASSERT_TRUE(left.back()) << "camera " << i;
        EXPECT_FALSE(left.back()->isDestroyed()) << "camera " << i;
        EXPECT_EQ(left.back()->ID, static_cast<std::int32_t>(left.size() - 1));
        colours.push_back(backgrounds[i]);
    }
    EXPECT_EQ(*KrG::cameras->list, left);
    EXPECT_EQ(KrG::camera, left[0]);
    EXPECT_EQ(stripColours(), colours);
}

std::string splitCaseName(const ::testing::TestParamInfo<std::tuple<std::size_t, Named>>& info) {
    static const char* const named[] = {"MainCamera", "ListBack", "ListFront"};
    return std::to_string(std::get<0>(info.param)) + "Cameras" +
           named[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(TwoAndThreeCameras, SplitScreenRemovalTest,
                         ::testing::Combine(::testing::Values(std::size_t{2}, std::size_t{3}),
                                            ::testing::Values(Named::MAIN_CAMERA, Named::LIST_BACK,
                                                              Named::LIST_FRONT)),
                         splitCaseName);

} // namespace
