/*
 * Tests debug windows on a headless display driven by simulated pointer events. The tests cover
 * size limits, the drawing of the title bar, body, shadow and resize grip, dragging within bounds,
 * resizing by the grip, which window takes a press, visibility saved per window number, closing,
 * and the toggle button. show adds a window to the root and runs a frame so that it listens. move,
 * press and release each send one pointer event and then run a frame, so results can be read
 * straight after them.
 */
#include "kestrel/system/debug/Window.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/debug/GraphicCloseButton.hpp"
#include "kestrel/system/debug/GraphicWindowHandle.hpp"
#include "kestrel/system/debug/Tracker.hpp"
#include "kestrel/system/debug/Watch.hpp"
#include "kestrel/system/ui/KrSystemButton.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/Blit.hpp"
#include "kit/Lib.hpp"
#include "kit/Sprite.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::Window;

class WindowTest : public kittest::InputSceneTest {
protected:
    // A window of the given size on the root of the display list, listening to the pointer after
    // one frame.
    template <class Kind = Window>
    std::shared_ptr<Kind> show(double x, double y, double width, double height, bool resizable = true,
                               std::optional<kit::Rectangle> bounds = std::nullopt) {
        // Arguments in order: title, a null second argument, size, whether the window is
        // resizable, and the optional bounds.
        auto window = kestrel::make<Kind>("Watch", nullptr, width, height, resizable, bounds);
        window->x = x;
        window->y = y;
        window->visible = true;
        kit::Lib::current()->addChild(window);
        frame();
        return window;
    }

    void move(double x, double y) {
        machine->mouseMove(x, y);
        frame();
    }
    void press(double x, double y) {
        machine->mouseDown(x, y);
        frame();
    }
    void release(double x, double y) {
        machine->mouseUp(x, y);
        frame();
    }

    // What the saved list holds, read from the stored slot.
    std::vector<kit::Value> stored() {
        auto slot = kestrel::make<kestrel::KrSave>();
        slot->bind("kestrel");
        const kit::Value list = slot->data.get("windowSettings");
        // Anything stored under the key that is not a list reads as empty.
        return list.isList() ? list.asList() : std::vector<kit::Value>{};
    }
};

TEST_F(WindowTest, SizesAreWholeMagnitudesWithinTheLimits) {
    struct Case {
        double width, height;
        std::optional<kit::Rectangle> bounds;
        std::int32_t expectedWidth, expectedHeight;
    };
    // Too small sizes rise to the 50 x 30 minimum; negatives count as their magnitudes; fractions
    // are cut off; bounds cap the size at 200 x 100; a huge width clamps to the largest 32-bit
    // integer.
    const Case cases[] = {
        {10, 10, std::nullopt, 50, 30},
        {-120, 80, std::nullopt, 120, 80},
        {120.9, -80.9, std::nullopt, 120, 80},
        {500, 500, kit::Rectangle(0, 0, 200, 100), 200, 100},
        {1e300, 40, std::nullopt, 2147483647, 40},
    };
    for (const Case& c : cases) {
        auto window = kestrel::make<Window>("w", nullptr, 0, 0, true, c.bounds);
        window->resize(c.width, c.height);
        EXPECT_EQ(window->windowWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ(window->windowHeight(), c.expectedHeight) << c.height;
    }
    auto unsized = kestrel::make<Window>("w");
    EXPECT_EQ(unsized->windowWidth(), 0) << "no size is set at construction";
    EXPECT_EQ(unsized->windowHeight(), 0);
    // With no bounds the maximum size is effectively unlimited.
    EXPECT_EQ(unsized->maxSize.x, 1.79e308);
}

TEST_F(WindowTest, ItDrawsItsTitleBarBodyShadowAndHandle) {
    // The background at this point before the window exists, so the window's translucent colours
    // can be checked as blends over it.
    const std::uint32_t before = pixel(100, 50);
    auto window = show(20, 30, 100, 60);
    // Right of the short title, in the title bar.
    EXPECT_EQ(pixel(20 + 90, 30 + 7), kit::Blit::over(before, Window::HEADER_COLOR));
    // The title bar covers rows 0 to 14 and the body starts at row 15.
    EXPECT_EQ(pixel(20, 30 + 14), kit::Blit::over(before, Window::HEADER_COLOR));
    EXPECT_EQ(pixel(20 + 50, 30 + 15), kit::Blit::over(before, Window::BG_COLOR));
    EXPECT_EQ(pixel(20 + 99, 30 + 40), kit::Blit::over(before, Window::BG_COLOR));
    // A two-pixel shadow lies under the 60-pixel body at rows 60 and 61; row 62 and column 100
    // show the plain background.
    EXPECT_EQ(pixel(20 + 50, 30 + 60), 0xFF000000u) << "the shadow line";
    EXPECT_EQ(pixel(20 + 50, 30 + 61), 0xFF000000u);
    EXPECT_EQ(pixel(20 + 50, 30 + 62), before);
    EXPECT_EQ(pixel(20 + 100, 30 + 40), before);
    // The grip fills the lower right 10 x 10 corner.
    for (int gy = 0; gy < 10; ++gy) {
        for (int gx = 0; gx < 10; ++gx) {
            // Grip pixels are opaque ink and are not blended with what lies below.
            const std::uint32_t expected = kestrel::GraphicWindowHandle::inked(gx, gy)
                                               ? kestrel::GraphicWindowHandle::INK
                                               : kit::Blit::over(before, Window::BG_COLOR);
            EXPECT_EQ(pixel(20 + 90 + gx, 30 + 50 + gy), expected) << gx << "," << gy;
        }
    }
}

TEST_F(WindowTest, TheTitleBarDragsTheWindowAndTheBoundsHoldIt) {
    auto window = show(20, 30, 100, 60, true, kit::Rectangle(0, 0, WIDTH, HEIGHT));
    // The grab point is 40 right of and 5 below the window's corner.
    move(60, 35);
    EXPECT_TRUE(window->overHeader());
    press(60, 35);
    EXPECT_TRUE(window->dragging());
    move(160, 135);
    // The grab offset is kept: 160 - 40 = 120 and 135 - 5 = 130.
    EXPECT_EQ(window->x, 120);
    EXPECT_EQ(window->y, 130);
    // Unclamped this would give x 360 and y -25; the bounds pull it back to the right edge and the
    // top.
    move(400, 5);
    EXPECT_EQ(window->x, WIDTH - 100) << "kept inside the bounds";
    EXPECT_EQ(window->y, 0);
    release(400, 5);
    // After the release, pointer moves no longer carry the window.
    move(10, 200);
    EXPECT_EQ(window->x, WIDTH - 100);
    EXPECT_EQ(window->y, 0);
    // The title bar is drawn at the new place, blended over the background at (5, 7).
    const std::uint32_t headerPixel = pixel(WIDTH - 5, 7);
    EXPECT_EQ(headerPixel, kit::Blit::over(pixel(5, 7), Window::HEADER_COLOR));
}

TEST_F(WindowTest, APressBesideEveryWindowGrabsNone) {
    // (10, 10) lies above and to the left of the upper window's corner at (100, 60).
    auto upper = show(100, 60, 100, 60);
    auto lower = show(180, 120, 100, 60);
    move(10, 10);
    EXPECT_TRUE(upper->overHeader()) << "above and left of a window counts as its edge";
    press(10, 10);
    move(50, 50);
    release(50, 50);
    EXPECT_FALSE(upper->dragging());
    EXPECT_FALSE(lower->dragging());
    EXPECT_EQ(upper->x, 100);
    EXPECT_EQ(upper->y, 60);
    EXPECT_EQ(lower->x, 180);
    EXPECT_EQ(lower->y, 120);
}

TEST_F(WindowTest, OnePressDragsOnlyTheWindowOnTop) {
    auto below = show(100, 100, 100, 60);
    auto above = show(150, 110, 100, 60);
    // Over the upper window's title bar, which also lies over the lower one's title bar row.
    move(160, 115);
    EXPECT_TRUE(below->overHeader());
    press(160, 115);
    move(170, 135);
    release(170, 135);
    // Only the upper window moved, by the pointer's travel of (10, 20).
    EXPECT_EQ(above->x, 160);
    EXPECT_EQ(above->y, 130);
    EXPECT_EQ(below->x, 100);
    EXPECT_EQ(below->y, 100);
    EXPECT_FALSE(below->dragging());
}

TEST_F(WindowTest, APointerLeftOfTheWindowDuringAResizeCountsAsOnItsEdge) {
    auto window = show(150, 30, 100, 60);
    // The grab is 4 pixels left of the right edge and 3 above the bottom.
    move(150 + 96, 30 + 57);
    press(150 + 96, 30 + 57);
    ASSERT_TRUE(window->resizing());
    // 100 pixels left of the window: the pointer counts as at its left edge, 4 pixels short of
    // the grab, so the window shrinks to its smallest width instead of growing back to 96.
    move(50, 30 + 87);
    EXPECT_EQ(window->windowWidth(), 50);
    // The height follows the 30-pixel drop: 60 + 30 = 90.
    EXPECT_EQ(window->windowHeight(), 90);
    release(50, 30 + 87);
}

TEST_F(WindowTest, PressingOffTheTitleBarAndHandleDoesNothing) {
    auto window = show(20, 30, 100, 60);
    // (60, 60) is in the body, below the title bar, which ends at row 45.
    move(60, 60);
    EXPECT_FALSE(window->overHeader());
    EXPECT_FALSE(window->overHandle());
    press(60, 60);
    move(100, 100);
    EXPECT_EQ(window->x, 20);
    EXPECT_EQ(window->windowWidth(), 100);
    move(200, 200);
    EXPECT_FALSE(window->overHeader()) << "a pointer beyond the window is over nothing";
}

TEST_F(WindowTest, TheHandleResizesByThePointersTravel) {
    auto window = show(20, 30, 100, 60);
    // 4 pixels left of and 3 above the lower right corner.
    move(20 + 100 - 4, 30 + 60 - 3);
    EXPECT_TRUE(window->overHandle());
    press(20 + 100 - 4, 30 + 60 - 3);
    EXPECT_TRUE(window->resizing());
    move(20 + 100 - 4 + 20, 30 + 60 - 3 + 10);
    // The travel of (20, 10) grows the window from 100 x 60 to 120 x 70.
    EXPECT_EQ(window->windowWidth(), 120);
    EXPECT_EQ(window->windowHeight(), 70);
    // The travel of (-116, -87) would make the window negative, so it stops at the minimum.
    move(0, 0);
    EXPECT_EQ(window->windowWidth(), 50) << "never below the smallest size";
    EXPECT_EQ(window->windowHeight(), 30);
    // The release point is (54, 33) from the grab, which gives 154 x 93. The later move comes
    // after the release and changes nothing.
    move(20 + 150, 30 + 90);
    release(20 + 150, 30 + 90);
    move(300, 230);
    EXPECT_EQ(window->windowWidth(), 154);
    EXPECT_EQ(window->windowHeight(), 93);
    const std::uint32_t outside = pixel(300, 200);
    // x 140 was outside the original body and is now inside it, and the shadow starts at the new
    // bottom row, 93.
    EXPECT_EQ(pixel(20 + 140, 30 + 50), kit::Blit::over(outside, Window::BG_COLOR)) << "the body grew";
    EXPECT_EQ(pixel(20 + 100, 30 + 93), 0xFF000000u) << "the shadow moved down";
}

TEST_F(WindowTest, AWindowThatIsNotResizableHasNoHandle) {
    auto window = show(20, 30, 100, 60, false);
    EXPECT_EQ(window->handle(), nullptr);
    // Where the grip would be, a press and a drag leave the width unchanged.
    move(20 + 96, 30 + 57);
    EXPECT_FALSE(window->overHandle());
    press(20 + 96, 30 + 57);
    move(20 + 130, 30 + 90);
    EXPECT_EQ(window->windowWidth(), 100);
}

TEST_F(WindowTest, AHiddenParentHidesThePointerFromTheWindow) {
    auto holder = std::make_shared<kit::Sprite>();
    kit::Lib::current()->addChild(holder);
    auto window = kestrel::make<Window>("w", nullptr, 100, 60);
    holder->addChild(window);
    frame();
    // The window sits at the origin, so (30, 5) is on its title bar.
    move(30, 5);
    EXPECT_TRUE(window->overHeader());
    holder->visible = false;
    move(31, 5);
    EXPECT_FALSE(window->overHeader());
    press(31, 5);
    EXPECT_FALSE(window->dragging());
}

TEST_F(WindowTest, VisibilityIsSavedPerWindowUnderWindowSettings) {
    KrG::save->data.remove("windowSettings");
    std::vector<std::shared_ptr<Window>> windows;
    // The saved list was removed, so the first ten windows take ids 0 to 9 from a fresh list of
    // ten true entries; the eleventh, id 10, finds no entry and starts hidden.
    for (int i = 0; i < 11; ++i) {
        windows.push_back(kestrel::make<Window>("w"));
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(windows[static_cast<std::size_t>(i)]->id(), i);
        EXPECT_TRUE(windows[static_cast<std::size_t>(i)]->visible) << i;
    }
    EXPECT_EQ(windows[10]->id(), 10);
    EXPECT_FALSE(windows[10]->visible) << "the eleventh window finds no entry";
    EXPECT_EQ(stored(), std::vector<kit::Value>(10, kit::Value(true)));

    windows[3]->setVisible(false);
    // Toggling the eleventh window shows it and adds its entry, so the list grows to eleven.
    windows[10]->toggleVisible();
    std::vector<kit::Value> expected(11, kit::Value(true));
    expected[3] = kit::Value(false);
    EXPECT_EQ(stored(), expected);

    // Numbering goes on across subclasses: a Watch takes the next id, 11.
    auto again = kestrel::make<kestrel::Watch>("again");
    EXPECT_EQ(again->id(), 11);
    // Setting the counter back makes the next window take id 3 and read the false entry saved for
    // that number.
    Window::WINDOW_AMOUNT = 3;
    auto third = kestrel::make<kestrel::Tracker>("third");
    EXPECT_EQ(third->id(), 3);
    EXPECT_FALSE(third->visible) << "read back from the slot";
}

TEST_F(WindowTest, ABrokenSavedListGivesHiddenWindows) {
    KrG::save->data.set("windowSettings", kit::Value(42));
    auto window = kestrel::make<Window>("w");
    // A value that is not a list is replaced by a fresh one, and the window is shown.
    EXPECT_TRUE(window->visible) << "a list that is no list is made again";
    kit::Value list = kit::Value::newList();
    // Only a boolean true shows a window; the string and the number both leave it hidden.
    list.asList() = {kit::Value(true), kit::Value("true"), kit::Value(1)};
    KrG::save->data.set("windowSettings", list);
    Window::WINDOW_AMOUNT = 0;
    auto first = kestrel::make<Window>("w");
    auto second = kestrel::make<Window>("w");
    auto third = kestrel::make<Window>("w");
    EXPECT_TRUE(first->visible);
    EXPECT_FALSE(second->visible);
    EXPECT_FALSE(third->visible);
}

TEST_F(WindowTest, ShowingPutsTheWindowInFrontOfItsSiblings) {
    auto back = show(20, 30, 100, 60);
    auto front = show(40, 40, 100, 60);
    EXPECT_EQ(kit::Lib::current()->getChildIndex(back.get()) + 1,
              kit::Lib::current()->getChildIndex(front.get()));
    // Showing a window again raises it above its siblings, so the press at (45, 32), over both
    // title bars, drags the one behind.
    back->setVisible(true);
    EXPECT_GT(kit::Lib::current()->getChildIndex(back.get()),
              kit::Lib::current()->getChildIndex(front.get()));
    move(45, 32);
    press(45, 32);
    EXPECT_TRUE(back->dragging());
    release(45, 32);
}

TEST_F(WindowTest, DestroyTakesThePartsAwayAndStopsListening) {
    auto window = show(20, 30, 100, 60);
    window->destroy();
    EXPECT_EQ(window->numChildren(), 0);
    EXPECT_EQ(window->header(), nullptr);
    move(60, 35);
    press(60, 35);
    move(100, 100);
    EXPECT_EQ(window->x, 20);
    // A second destroy is also made on the emptied window.
    window->destroy();
}

TEST_F(WindowTest, TheCloseSymbolIsACross) {
    // An 8 x 8 cross: ink on the diagonals and transparent elsewhere.
    kestrel::GraphicCloseButton cross(0, 0);
    ASSERT_EQ(cross.width(), 8);
    ASSERT_EQ(cross.height(), 8);
    EXPECT_EQ(cross.getPixel32(1, 1), kestrel::GraphicCloseButton::INK);
    EXPECT_EQ(cross.getPixel32(6, 1), kestrel::GraphicCloseButton::INK);
    EXPECT_EQ(cross.getPixel32(0, 0), 0u);
    EXPECT_EQ(cross.getPixel32(3, 1), 0u);
}

TEST_F(WindowTest, AClosableWindowTakesNoNumberAndItsButtonClosesIt) {
    KrG::save->data.remove("windowSettings");
    Window::WINDOW_AMOUNT = 4;
    // The final true makes the window closable; it takes no number and leaves the counter and the
    // saved list alone.
    auto window = kestrel::make<Window>("closable", nullptr, 100, 60, true, std::nullopt, true);
    EXPECT_EQ(Window::WINDOW_AMOUNT, 4);
    EXPECT_EQ(window->id(), 0);
    EXPECT_FALSE(KrG::save->data.has("windowSettings")) << "the saved list is not read";
    ASSERT_NE(window->closeButton(), nullptr);
    // The button is 3 pixels in from the right edge and the top: 100 - 8 - 3 = 89, and 139 after a
    // resize to 150.
    EXPECT_EQ(window->closeButton()->x, 100 - 8 - 3);
    EXPECT_EQ(window->closeButton()->y, 3);
    EXPECT_EQ(window->closeButton()->alpha, Window::HEADER_ALPHA);
    window->resize(150, 60);
    EXPECT_EQ(window->closeButton()->x, 150 - 8 - 3);

    window->x = 20;
    window->y = 30;
    kit::Lib::current()->addChild(window);
    frame();
    const std::uint32_t header = pixel(20 + 120, 30 + 7);
    // The cross's top-left ink pixel, at 80 % over the title bar.
    EXPECT_EQ(pixel(20 + 139 + 1, 30 + 3 + 1),
              kit::Blit::over(header, (0xCCu << 24) | (kestrel::GraphicCloseButton::INK & 0xFFFFFF)));

    // (3, 3) inside the button lies on the cross.
    move(20 + 139 + 3, 30 + 3 + 3);
    EXPECT_NEAR(window->closeButton()->alpha, Window::HEADER_ALPHA - 0.2, 1e-12) << "the pointer dims it";
    press(20 + 139 + 3, 30 + 3 + 3);
    ASSERT_NE(window->closeButton(), nullptr) << "a press alone does not close it";
    // The release finishes the click, and the window takes away its title bar and button.
    release(20 + 139 + 3, 30 + 3 + 3);
    EXPECT_EQ(window->closeButton(), nullptr);
    EXPECT_EQ(window->header(), nullptr);
    EXPECT_EQ(window->numChildren(), 1) << "only the spent button is left";
}

TEST_F(WindowTest, TheToggleButtonShowsTheOppositeOfTheVisibility) {
    auto window = kestrel::make<Window>("w");
    // The button shows the opposite of the visibility: toggled while the window is hidden and not
    // toggled once it is shown.
    window->toggleButton = kestrel::make<kestrel::KrSystemButton>();
    window->setVisible(false);
    EXPECT_TRUE(window->toggleButton->toggled);
    window->toggleVisible();
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(window->toggleButton->toggled);
}

} // namespace
