/*
 * Tests the mouse in two settings. The first fixture starts a bare headless application, moves the
 * pointer through its back end and calls `update` by hand. The scene fixture runs a whole headless
 * game, where injected events reach the mouse and a state's `look` callback reads it inside each
 * frame's update step. Between them the tests cover the camera's mapping to screen and world
 * positions, the state sequence of every button, swipes, the wheel, the drawn cursor against the
 * system cursor, focus loss, state switches, replacing the mouse, and recording and playback of
 * samples.
 */
#include "kestrel/input/mouse/KrMouse.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/input/KrSwipe.hpp"
#include "kestrel/input/mouse/GraphicCursor.hpp"
#include "kestrel/input/mouse/KrMouseButton.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kit/Application.hpp"
#include "kit/Bitmap.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/MouseEvent.hpp"
#include "kit/Sprite.hpp"
#include "support/InputSceneTest.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrMouse;

class KrMouseTest : public ::testing::Test {
protected:
    // Statics are reset before the application starts, so globals left by an earlier test cannot
    // leak in; the library gets a 640 by 480 game at 60 frames a second.
    void SetUp() override {
        kestrel::KrStatics::reset();
        app = kit::Application::startHeadless();
        kit::Lib::create([] {}, 640, 480, 60.0, 0, 0, "Test");
    }
    void TearDown() override {
        // The camera is a global that tests set by hand; it is cleared before the application
        // goes, so no later test reads through it.
        KrG::camera = nullptr;
        app.reset();
        kestrel::KrStatics::reset();
    }

    std::unique_ptr<kit::Application> app;
};

TEST_F(KrMouseTest, UpdateReadsThePointerThroughTheDefaultCamera) {
    struct Case {
        double pointerX, pointerY;
        double cameraX, cameraY, zoom;
        double scrollX, scrollY;
        std::int32_t screenX, screenY;
        double worldX, worldY;
    };
    // Screen = (pointer - camera position) / zoom, truncated; world = the untruncated value +
    // scroll. Second row: (100 - 20) / 1 = 80 and 80 + 5 = 85. Third: 105 / 2 = 52.5 gives 52 and
    // 52.5 + 10 = 62.5. Fourth: (5 - 8) / 2 = -1.5 truncates to -1 on screen but stays -1.5 in the
    // world.
    const Case cases[] = {
        {100, 50, 0, 0, 1, 0, 0, 100, 50, 100, 50},
        {100, 50, 20, 10, 1, 5, -5, 80, 40, 85, 35},
        // Divided by the zoom; the screen position truncates toward zero, the world one does not.
        {105, 51, 0, 0, 2, 10, 10, 52, 25, 62.5, 35.5},
        {5, 5, 8, 8, 2, 0, 0, -1, -1, -1.5, -1.5},
    };
    // One mouse serves every row; each row installs a new camera, and the mouse reads whichever is
    // current.
    auto mouse = kestrel::make<KrMouse>(std::make_shared<kit::Sprite>());
    for (const auto& c : cases) {
        auto camera = kestrel::make<kestrel::KrCamera>(0, 0, 100, 100, c.zoom);
        camera->x = c.cameraX;
        camera->y = c.cameraY;
        camera->scroll->set(c.scrollX, c.scrollY);
        KrG::camera = camera;
        // The application has to step before the moved pointer is seen; only then does `update`
        // read it.
        app->headless()->mouseMove(c.pointerX, c.pointerY);
        app->step();
        mouse->update();
        SCOPED_TRACE(testing::Message()
                     << "pointer " << c.pointerX << "," << c.pointerY << " zoom " << c.zoom);
        EXPECT_EQ(mouse->screenX, c.screenX);
        EXPECT_EQ(mouse->screenY, c.screenY);
        EXPECT_DOUBLE_EQ(mouse->x, c.worldX);
        EXPECT_DOUBLE_EQ(mouse->y, c.worldY);
    }
}

// With no camera to read through, the pointer's position in the game is both its screen and its
// world position.
TEST_F(KrMouseTest, WithoutACameraThePositionIsThePointersInTheGame) {
    // With no camera installed, screen and world come straight from the game's pointer position.
    auto mouse = kestrel::make<KrMouse>(std::make_shared<kit::Sprite>());
    app->headless()->mouseMove(30, 40);
    app->step();
    mouse->update();
    EXPECT_EQ(mouse->screenX, 30);
    EXPECT_EQ(mouse->screenY, 40);
    EXPECT_EQ(mouse->x, 30);
    EXPECT_EQ(mouse->y, 40);
}

// Counts the game-start notifications, to show whether the mouse is still subscribed.
class CountingMouse : public KrMouse {
public:
    int starts = 0;

protected:
    void onGameStart() override { ++starts; }
};

TEST_F(KrMouseTest, ListensToTheGameStartUntilDestroyed) {
    auto mouse = kestrel::make<CountingMouse>(std::make_shared<kit::Sprite>());
    KrG::signals->gameStarted->dispatch();
    EXPECT_EQ(mouse->starts, 1);
    // Destroying the mouse unsubscribes it, so the second dispatch leaves the count at one.
    mouse->destroy();
    KrG::signals->gameStarted->dispatch();
    EXPECT_EQ(mouse->starts, 1);
}

TEST_F(KrMouseTest, ADroppedMouseIsNotCalledAtTheGameStart) {
    // This test has no expectation: the dispatch after the test drops its reference must not reach
    // the dropped mouse.
    auto mouse = kestrel::make<CountingMouse>(std::make_shared<kit::Sprite>());
    mouse.reset();
    KrG::signals->gameStarted->dispatch();
}

// ---------------------------------------------------------------------------------------------
// The real engine, headless: pointer events injected through the back end, read by a state.

using kestrel::KrMouseButton;
using kit::InputEvent;

// Turns the three flags into one name, such as "pressed", "just pressed" or "clicked", so a frame
// sequence can be compared as a list of words.
std::string seen(bool pressed, bool justPressed, bool justReleased) {
    return kittest::stateName(pressed, justPressed, justReleased);
}

std::string seenLeft() {
    // Each reader goes through the game's current mouse, so it only works while a game has
    // installed one.
    const KrMouse& m = *KrG::mouse;
    return seen(m.pressed(), m.justPressed(), m.justReleased());
}

std::string seenMiddle() {
    const KrMouse& m = *KrG::mouse;
    return seen(m.pressedMiddle(), m.justPressedMiddle(), m.justReleasedMiddle());
}

std::string seenRight() {
    const KrMouse& m = *KrG::mouse;
    return seen(m.pressedRight(), m.justPressedRight(), m.justReleasedRight());
}

class KrMouseSceneTest : public kittest::InputSceneTest {
protected:
    // Runs the frames, injecting each frame's events ('d' down, 'u' up, 'l' the pointer leaves)
    // for `button` before it, and returns what `look` saw in each frame's update step.
    std::vector<std::string> play(int button, std::string (*read)(), const std::vector<std::string>& frames) {
        // Each frame's events are injected in their order, all at (50, 40); any character other
        // than 'd' or 'u' counts as the pointer leaving.
        return playFrames(
            frames,
            [&](char event) {
                if (event == 'd') {
                    machine->mouseDown(50, 40, button);
                } else if (event == 'u') {
                    machine->mouseUp(50, 40, button);
                } else {
                    machine->mouseLeave();
                }
            },
            read);
    }
};

TEST_F(KrMouseSceneTest, ButtonEventsBecomeTheStatesTheNextStepsSee) {
    struct Case {
        const char* what;
        std::vector<std::string> frames;
        std::vector<std::string> expected;
    };
    // "du" inside one step reads "clicked": the up lands on JUST_PRESSED and leaves
    // FAST_PRESS_RELEASE. "dd" reads "pressed" because the second down promotes JUST_PRESSED. "ud"
    // on a held button goes through JUST_RELEASED back to JUST_PRESSED. An up with no press stays
    // released.
    const Case cases[] = {
        {"press, hold, release",
         {"d", "", "u", ""},
         {"just pressed", "pressed", "just released", "released"}},
        {"a click inside one step", {"du", ""}, {"clicked", "released"}},
        {"two downs before a step", {"dd", ""}, {"pressed", "pressed"}},
        {"released and pressed again inside one step",
         {"d", "", "ud", ""},
         {"just pressed", "pressed", "just pressed", "pressed"}},
        {"pressed again after a click", {"du", "d", ""}, {"clicked", "just pressed", "pressed"}},
        {"an up for a button never pressed", {"u", ""}, {"released", "released"}},
    };
    struct Button {
        const char* name;
        int button;
        std::string (*read)();
    };
    const Button buttons[] = {
        {"left", InputEvent::LEFT, &seenLeft},
        {"middle", InputEvent::MIDDLE, &seenMiddle},
        {"right", InputEvent::RIGHT, &seenRight},
    };
    for (const auto& b : buttons) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(b.name) + ": " + c.what);
            // Inputs are reset between rows, so no button state is carried from one row into the
            // next.
            KrG::inputs->reset();
            EXPECT_EQ(play(b.button, b.read, c.frames), c.expected);
        }
    }
}

TEST_F(KrMouseSceneTest, LeavingTheWindowReleasesTheRightAndMiddleButtonsOnly) {
    std::vector<std::string> left;
    std::vector<std::string> right;
    std::vector<std::string> middle;
    look = [&] {
        left.push_back(seenLeft());
        right.push_back(seenRight());
        middle.push_back(seenMiddle());
    };
    // All three buttons are held for two frames before the pointer leaves the window.
    machine->mouseDown(10, 10, InputEvent::LEFT);
    machine->mouseDown(10, 10, InputEvent::RIGHT);
    machine->mouseDown(10, 10, InputEvent::MIDDLE);
    frame();
    frame();
    machine->mouseLeave();
    frame();
    // The count is taken between frames, after the step that released the right and middle buttons
    // has ended.
    const std::size_t swipes = KrG::swipes.size();
    frame();
    look = nullptr;
    EXPECT_EQ(left, (std::vector<std::string>{"just pressed", "pressed", "pressed", "pressed"}));
    EXPECT_EQ(right, (std::vector<std::string>{"just pressed", "pressed", "just released", "released"}));
    EXPECT_EQ(middle, right);
    EXPECT_EQ(swipes, 0u) << "swipes are emptied at the end of every step";
}

TEST_F(KrMouseSceneTest, ADragBecomesASwipeForTheStepThatSeesTheRelease) {
    std::vector<std::size_t> counts;
    // The swipes are kept by shared pointer so they can be checked after the step's swipe list has
    // been emptied; the start is copied during the step.
    std::vector<std::shared_ptr<kestrel::KrSwipe>> kept;
    std::vector<double> starts;
    double distance = 0;
    look = [&] {
        counts.push_back(KrG::swipes.size());
        for (const auto& swipe : KrG::swipes) {
            kept.push_back(swipe);
            starts.push_back(swipe->startPosition->x);
            starts.push_back(swipe->startPosition->y);
            distance = swipe->distance();
        }
    };
    // Press at (10, 10), move, and release at (13, 14) two frames later. The swipe spans (3, 4),
    // so its distance is 5. It appears only in the step that sees the release, the third.
    machine->mouseDown(10, 10);
    frame();
    const double pressTicks = game->ticks;
    machine->mouseMove(12, 12);
    frame();
    machine->mouseUp(13, 14);
    frame();
    const double releaseTicks = game->ticks;
    frame();
    // A click makes none.
    machine->mouseDown(30, 30);
    machine->mouseUp(30, 30);
    frame();
    frame();
    look = nullptr;
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 1, 0, 0, 0}));
    ASSERT_EQ(kept.size(), 1u);
    const auto& swipe = *kept[0];
    EXPECT_EQ(swipe.ID, KrMouseButton::LEFT);
    EXPECT_EQ(starts, (std::vector<double>{10, 10}));
    EXPECT_DOUBLE_EQ(swipe.endPosition->x, 13);
    EXPECT_DOUBLE_EQ(swipe.endPosition->y, 14);
    EXPECT_DOUBLE_EQ(distance, 5);
    // The start is the swipe's own: the later click does not move it.
    EXPECT_DOUBLE_EQ(swipe.startPosition->x, 10);
    EXPECT_DOUBLE_EQ(swipe.duration(), releaseTicks - pressTicks);
    // Press and release are two frames apart, which comes to 32 ticks under this fixture's timing.
    EXPECT_DOUBLE_EQ(swipe.duration(), 32);
}

// Two wheel events in one step leave the later value, 1, not their sum; the next step reads 0
// again.
TEST_F(KrMouseSceneTest, AWheelEventIsSeenForOneStep) {
    std::vector<int> wheels;
    look = [&] { wheels.push_back(KrG::mouse->wheel); };
    machine->mouseWheel(3);
    frame();
    frame();
    machine->mouseWheel(-2);
    machine->mouseWheel(1);
    frame();
    frame();
    look = nullptr;
    EXPECT_EQ(wheels, (std::vector<int>{3, 0, 1, 0}));
}

TEST_F(KrMouseSceneTest, ThePointerIsReadThroughTheZoomedScrolledCamera) {
    struct Case {
        double cameraX, cameraY, zoom, scrollX, scrollY;
        double pointerX, pointerY;
        std::int32_t screenX, screenY;
        double worldX, worldY;
    };
    // Third row: (41 - 10) / 2 = 15.5 gives screen 15 and world 15.5, and (31 - 20) / 2 = 5.5
    // gives 5 and 5.5. Fourth: 2 / 4 = 0.5 gives screen 0 and world -8 + 0.5 = -7.5, and 3 / 4 =
    // 0.75 gives 0 and 8.75.
    const Case cases[] = {
        {0, 0, 2, 100, 50, 40, 30, 20, 15, 120, 65},
        {0, 0, 1, 0, 0, 40, 30, 40, 30, 40, 30},
        {10, 20, 2, 0, 0, 41, 31, 15, 5, 15.5, 5.5},
        {0, 0, 4, -8, 8, 2, 3, 0, 0, -7.5, 8.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "zoom " << c.zoom << " pointer " << c.pointerX << "," << c.pointerY);
        auto camera = kestrel::make<kestrel::KrCamera>(0, 0, 80, 60, c.zoom);
        // The new camera replaces the game's cameras before its position and scroll are set, so
        // the mouse reads through it in the coming frame.
        KrG::cameras->reset(camera);
        camera->x = c.cameraX;
        camera->y = c.cameraY;
        camera->scroll->set(c.scrollX, c.scrollY);
        // The values start at -1, so a step whose `look` never ran shows up as a mismatch.
        std::int32_t screenX = -1;
        std::int32_t screenY = -1;
        double worldX = -1;
        double worldY = -1;
        look = [&] {
            screenX = KrG::mouse->screenX;
            screenY = KrG::mouse->screenY;
            worldX = KrG::mouse->x;
            worldY = KrG::mouse->y;
        };
        machine->mouseMove(c.pointerX, c.pointerY);
        frame();
        look = nullptr;
        EXPECT_EQ(screenX, c.screenX);
        EXPECT_EQ(screenY, c.screenY);
        EXPECT_DOUBLE_EQ(worldX, c.worldX);
        EXPECT_DOUBLE_EQ(worldY, c.worldY);
        // Asking for the world position through an explicit camera gives the same world value; the
        // point is handed back with put() once it has been read.
        kestrel::KrPoint* world = KrG::mouse->getWorldPosition(camera.get());
        EXPECT_DOUBLE_EQ(world->x, c.worldX);
        world->put();
    }
}

TEST_F(KrMouseSceneTest, ThePointerFollowsTheGamesScaleAndPosition) {
    // The game drawn at twice its size, 10 pixels in: the window's (50, 30) is the game's (20, 10).
    game->scaleX = 2;
    // With the game at scale 2 and 10 pixels in, x is (50 - 10) / 2 = 20. The game is not moved
    // down, so y is 30 / 2 = 15.
    game->scaleY = 2;
    game->x = 10;
    machine->mouseMove(50, 30);
    frame();
    EXPECT_EQ(KrG::mouse->screenX, 20);
    EXPECT_EQ(KrG::mouse->screenY, 15);
}

// The frame as drawn with the cursor hidden, with the cursor picture laid over it at (x, y).
std::shared_ptr<kit::BitmapData> withCursorAt(const kit::BitmapData& background, int x, int y) {
    // Only fully opaque cursor pixels, with alpha 0xFF, are laid over the copy, and only where
    // they fall inside its right and bottom edges; every other pixel keeps the background's
    // colour.
    auto expected = background.clone();
    kestrel::GraphicCursor cursor;
    for (int cy = 0; cy < cursor.height(); ++cy) {
        for (int cx = 0; cx < cursor.width(); ++cx) {
            const std::uint32_t colour = cursor.getPixel32(cx, cy);
            if ((colour >> 24) == 0xFF && x + cx < expected->width() && y + cy < expected->height()) {
                expected->setPixel32(x + cx, y + cy, colour);
            }
        }
    }
    return expected;
}

TEST_F(KrMouseSceneTest, TheEnginesCursorIsDrawnAtThePointerAndTheSystemCursorHidden) {
    // The default picture is 24 by 32: its top-left pixel is outline, (1, 5) is fill, and the
    // top-right corner is transparent.
    kestrel::GraphicCursor picture;
    EXPECT_EQ(picture.width(), 24);
    EXPECT_EQ(picture.height(), 32);
    EXPECT_EQ(picture.getPixel32(0, 0), kestrel::GraphicCursor::OUTLINE);
    EXPECT_EQ(picture.getPixel32(1, 5), kestrel::GraphicCursor::FILL);
    EXPECT_EQ(picture.getPixel32(23, 0), 0u);

    // The engine draws its own cursor, so the system cursor starts hidden.
    EXPECT_FALSE(machine->cursorVisible);
    // Before the pointer comes over the window there is nothing to point at.
    const auto untouched = app->frame().clone();
    frame();
    EXPECT_PIXELS_EQ(app->frame(), *untouched);

    KrG::mouse->set_visible(false);
    machine->mouseMove(100, 80);
    frame();
    // The background is captured with the pointer over the window but the cursor hidden; the later
    // frames are compared to it with the picture laid on top.
    const auto background = app->frame().clone();
    EXPECT_FALSE(machine->cursorVisible);

    KrG::mouse->set_visible(true);
    frame();
    EXPECT_PIXELS_EQ(app->frame(), *withCursorAt(*background, 100, 80));
    EXPECT_FALSE(machine->cursorVisible);

    machine->mouseMove(300, 220);
    frame();
    EXPECT_PIXELS_EQ(app->frame(), *withCursorAt(*background, 300, 220));

    // The operating system's cursor in its place.
    KrG::mouse->set_useSystemCursor(true);
    frame();
    EXPECT_PIXELS_EQ(app->frame(), *background);
    EXPECT_TRUE(machine->cursorVisible);
    KrG::mouse->set_visible(false);
    EXPECT_FALSE(machine->cursorVisible);
    // Switching back to the engine's cursor needs a frame before the picture is drawn again at the
    // last pointer position.
    KrG::mouse->set_useSystemCursor(false);
    KrG::mouse->set_visible(true);
    frame();
    EXPECT_FALSE(machine->cursorVisible);
    EXPECT_PIXELS_EQ(app->frame(), *withCursorAt(*background, 300, 220));

    // The pointer gone from the window takes the picture with it.
    machine->mouseLeave();
    frame();
    EXPECT_PIXELS_EQ(app->frame(), *background);
}

TEST_F(KrMouseSceneTest, TheCursorLetsThePointerThroughToWhatLiesBelowIt) {
    // A square of the game's own just below the cursor's container.
    auto square = std::make_shared<kit::Sprite>();
    square->graphics()->beginFill(0x00FF00);
    square->graphics()->drawRect(0, 0, 200, 200);
    // Inserting at the container's index puts the square directly below the cursor container in
    // the display list.
    game->addChildAt(square, game->getChildIndex(KrG::mouse->cursorContainer));
    int squareHeard = 0;
    int cursorHeard = 0;
    square->addEventListener(kit::MouseEvent::MOUSE_DOWN, [&](kit::Event&) { ++squareHeard; });
    KrG::mouse->cursorContainer->addEventListener(kit::MouseEvent::MOUSE_DOWN,
                                                  [&](kit::Event&) { ++cursorHeard; });
    // The first frame places the cursor under the pointer, so the press below lands on both the
    // cursor and the square.
    machine->mouseMove(100, 80);
    frame();
    ASSERT_EQ(KrG::mouse->cursorContainer->numChildren(), 1) << "the cursor sits at the pointer";
    machine->mouseDown(100, 80);
    frame();
    // The press reaches the square beneath the cursor and never the cursor's container.
    EXPECT_EQ(squareHeard, 1);
    EXPECT_EQ(cursorHeard, 0);
    EXPECT_TRUE(KrG::mouse->justPressed()) << "the stage still hears the press";
}

TEST_F(KrMouseSceneTest, ALoadedPictureReplacesTheCursorAtItsOffset) {
    // A 2 by 2 opaque green bitmap is loaded at scale 2.0 with an offset of (-1, -1). At pointer
    // (60, 50) it covers x 59 to 62 and y 49 to 52, which is the square the loops paint.
    auto square = std::make_shared<kit::BitmapData>(2, 2, false, 0xFF00FF00);
    KrG::mouse->set_visible(false);
    machine->mouseMove(60, 50);
    frame();
    const auto background = app->frame().clone();
    KrG::mouse->load(square, 2.0, -1, -1);
    KrG::mouse->set_visible(true);
    frame();
    auto expected = background->clone();
    for (int y = 49; y < 53; ++y) {
        for (int x = 59; x < 63; ++x) {
            expected->setPixel32(x, y, 0xFF00FF00);
        }
    }
    EXPECT_PIXELS_EQ(app->frame(), *expected);
    ASSERT_EQ(KrG::mouse->cursorContainer->numChildren(), 1);
    // Unloaded while shown: the default picture comes back.
    KrG::mouse->unload();
    frame();
    EXPECT_PIXELS_EQ(app->frame(), *withCursorAt(*background, 60, 50));
    EXPECT_EQ(KrG::mouse->cursorContainer->numChildren(), 1);
    // Unloaded while hidden: no picture at all.
    KrG::mouse->set_visible(false);
    KrG::mouse->unload();
    // Unloading while the mouse is hidden leaves no cursor and an empty container.
    EXPECT_EQ(KrG::mouse->cursor(), nullptr);
    EXPECT_EQ(KrG::mouse->cursorContainer->numChildren(), 0);
}

TEST_F(KrMouseSceneTest, FocusLossShowsTheSystemCursorAndTheFocusBringsTheCursorBack) {
    machine->mouseMove(100, 80);
    machine->mouseDown(100, 80);
    frame();
    EXPECT_TRUE(KrG::mouse->justPressed());
    // Losing focus shows the system cursor and hides the engine's container. When focus returns,
    // both are restored and the held button no longer reads as pressed.
    machine->focusOut();
    frame(0);
    EXPECT_TRUE(machine->cursorVisible);
    EXPECT_FALSE(KrG::mouse->cursorContainer->visible);
    machine->focusIn();
    frame();
    EXPECT_FALSE(machine->cursorVisible);
    EXPECT_TRUE(KrG::mouse->cursorContainer->visible);
    EXPECT_TRUE(KrG::mouse->visible);
    EXPECT_FALSE(KrG::mouse->pressed());
    // A cursor the game had hidden stays hidden.
    KrG::mouse->set_visible(false);
    machine->focusOut();
    frame(0);
    machine->focusIn();
    frame();
    EXPECT_FALSE(KrG::mouse->visible);
    EXPECT_FALSE(KrG::mouse->cursorContainer->visible);
    EXPECT_FALSE(machine->cursorVisible);
}

TEST_F(KrMouseSceneTest, AStateSwitchReleasesTheButtons) {
    machine->mouseDown(5, 5);
    frame();
    EXPECT_TRUE(KrG::mouse->pressed());
    // After a state switch the held button is neither pressed nor just released, so the new state
    // sees no release.
    KrG::switchState(kestrel::make<kittest::ProbeState>());
    frame();
    EXPECT_FALSE(KrG::mouse->pressed());
    EXPECT_FALSE(KrG::mouse->justReleased());
}

TEST_F(KrMouseSceneTest, AReplacedMouseIsDestroyedAndHearsNoMoreEvents) {
    auto old = KrG::mouse;
    auto replacement = kestrel::make<KrMouse>(game->inputContainer());
    // set_mouse returns the mouse it installed. The old mouse is destroyed, which is why its left
    // button is gone.
    EXPECT_EQ(KrG::set_mouse(replacement), replacement);
    EXPECT_EQ(KrG::mouse, replacement);
    EXPECT_EQ(old->leftButton(), nullptr);
    machine->mouseDown(5, 5);
    frame();
    EXPECT_TRUE(KrG::mouse->justPressed());
    // Dropped without a destroy: the stage must not call into the freed mouse.
    auto dropped = kestrel::make<KrMouse>(std::make_shared<kit::Sprite>());
    dropped.reset();
    old.reset();
    machine->mouseUp(5, 5);
    machine->mouseWheel(2);
    machine->mouseLeave();
    frame();
    EXPECT_TRUE(KrG::mouse->justReleased());
    EXPECT_EQ(KrG::mouse->wheel, 2);
}

// The sample as a text: "x,y,button,wheel", or "none".
std::string sampled(const std::shared_ptr<kestrel::MouseRecord>& record) {
    // The coordinates are cast to int, so 12.7 appears as 12.
    if (!record) {
        return "none";
    }
    return std::to_string(int(record->x)) + "," + std::to_string(int(record->y)) + "," +
           std::to_string(record->button) + "," + std::to_string(record->wheel);
}

TEST_F(KrMouseSceneTest, RecordWritesASampleWhenSomethingChangedOrTheButtonIsDown) {
    std::vector<std::string> samples;
    // The button column holds the left button's state value for the step. Reading the samples in
    // order: nothing changed gives "none", the move gives a sample, a still frame "none", then a
    // sample for every step with the button down or just released. The wheel gives a sample, and
    // the next step records it going back to 0.
    look = [&] { samples.push_back(sampled(KrG::mouse->record())); };
    frame();
    machine->mouseMove(12.7, 30.2);
    frame();
    frame();
    machine->mouseDown(12, 30);
    frame();
    frame();
    machine->mouseUp(12, 30);
    frame();
    frame();
    machine->mouseWheel(-2);
    frame();
    frame();
    look = nullptr;
    EXPECT_EQ(samples, (std::vector<std::string>{"none", "12,30,0,0", "none", "12,30,2,0", "12,30,1,0",
                                                 "12,30,-1,0", "none", "12,30,0,-2", "12,30,0,0"}));
    // The last position is kept truncated, as in the samples.
    EXPECT_EQ(KrG::mouse->lastX(), 12);
    EXPECT_EQ(KrG::mouse->lastY(), 30);
}

TEST_F(KrMouseSceneTest, PlaybackSetsTheLeftButtonTheWheelAndThePointer) {
    // Held through two steps: pressed now and in the step before.
    machine->mouseDown(1, 1);
    frame();
    frame();
    ASSERT_EQ(KrG::mouse->leftButton()->last, kestrel::KrMouseButton::PRESSED);
    // With the scroll at (100, 50), the sample's (40, 30) maps to world (140, 80).
    KrG::camera->scroll->set(100, 50);
    const auto sample = kestrel::make<kestrel::MouseRecord>(40, 30, kestrel::KrMouseButton::JUST_PRESSED, 3);
    KrG::mouse->playback(*sample);
    EXPECT_EQ(KrG::mouse->screenX, 40);
    EXPECT_EQ(KrG::mouse->screenY, 30);
    EXPECT_EQ(KrG::mouse->x, 140);
    EXPECT_EQ(KrG::mouse->y, 80);
    EXPECT_EQ(KrG::mouse->wheel, 3);
    // Playback overwrites the left button's current state but not its previous one, and leaves the
    // right button released.
    EXPECT_EQ(seenLeft(), "just pressed");
    EXPECT_EQ(KrG::mouse->leftButton()->last, kestrel::KrMouseButton::PRESSED);
    EXPECT_EQ(seenRight(), "released");
}

} // namespace
