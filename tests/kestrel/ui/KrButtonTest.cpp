#include "kestrel/ui/KrButton.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/group/KrSpriteGroup.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/ui/GraphicButton.hpp"
#include "kestrel/ui/KrButtonEvent.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/Backend.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using kestrel::KrButton;
using kestrel::KrG;
using kestrel::make;
using Kind = kit::InputEvent::Kind;

namespace {

// A button at (20, 40): its box is (20, 40) to (100, 60) on the screen.
class KrButtonTest : public kittest::InputSceneTest {
protected:
    void SetUp() override {
        InputSceneTest::SetUp();
        kestrel::KrCamera::defaultZoom = 1;
        button = make<KrButton>(20.0, 40.0, std::string("Play"), [this] { events.push_back("click"); });
        button->onUp->callback = [this] { events.push_back("up"); };
        button->onDown->callback = [this] { events.push_back("down"); };
        button->onOver->callback = [this] { events.push_back("over"); };
        button->onOut->callback = [this] { events.push_back("out"); };
        game->state()->add(button);
    }

    void TearDown() override {
        button.reset();
        InputSceneTest::TearDown();
    }

    std::vector<std::string> taken() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    // Moves the pointer to (X, Y), presses, holds for a step and releases there, a step apart.
    void clickAt(int X, int Y) {
        machine->mouseMove(X, Y);
        frame();
        machine->mouseDown(X, Y);
        frame();
        frame();
        machine->mouseUp(X, Y);
        frame();
    }

    using Events = std::vector<std::string>;
    std::shared_ptr<KrButton> button;
    Events events;
};

TEST_F(KrButtonTest, AClickPressesOnTheStepAndFiresOnTheRelease) {
    machine->mouseMove(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"over"}));
    EXPECT_EQ(button->status, KrButton::HIGHLIGHT);
    machine->mouseDown(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"down"}));
    EXPECT_EQ(button->status, KrButton::PRESSED);
    EXPECT_EQ(button->animation->frameIndex, KrButton::PRESSED);
    frame();
    EXPECT_EQ(taken(), Events({})) << "held";
    // The release is acted on when the platform delivers it; the step after sees the pointer over.
    machine->mouseUp(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"up", "over"}));
    EXPECT_EQ(button->status, KrButton::HIGHLIGHT);
    machine->mouseMove(200, 200);
    frame();
    EXPECT_EQ(taken(), Events({"out"}));
    EXPECT_EQ(button->status, KrButton::NORMAL);
}

// A button with cameras of its own, one of which was removed and destroyed: nothing is pointed
// at through the destroyed one, the others still work.
TEST_F(KrButtonTest, AButtonsOwnCameraRemovedFromTheGameIsPassedOver) {
    const std::shared_ptr<kestrel::KrCamera> removed = KrG::camera;
    auto kept = KrG::cameras->add(make<kestrel::KrCamera>(0, 0, WIDTH, HEIGHT, 1.0));
    button->set_cameras(std::make_shared<kestrel::KrCameraList>(kestrel::KrCameraList{removed, kept}));
    KrG::cameras->remove(removed);
    ASSERT_TRUE(removed->isDestroyed());
    machine->mouseMove(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"over"}));
    button->set_cameras(std::make_shared<kestrel::KrCameraList>(kestrel::KrCameraList{removed}));
    frame();
    EXPECT_EQ(taken(), Events({"out"})) << "shown by no camera that is left";
}

TEST_F(KrButtonTest, TheClickFunctionIsTheUpEvents) {
    button->onUp->callback = nullptr;
    auto clicked = make<KrButton>(20.0, 40.0, std::string(""), [this] { events.push_back("click"); });
    game->state()->add(clicked);
    clickAt(50, 50);
    EXPECT_EQ(taken(), Events({"over", "down", "click", "over"}));
}

TEST_F(KrButtonTest, AReleaseBeforeThePressIsPromotedCountsAsAnotherPress) {
    machine->mouseMove(50, 50);
    frame();
    machine->mouseDown(50, 50);
    frame();
    // Still just pressed when the release comes: the mouse reports a press and release, which
    // the next step takes for a press.
    machine->mouseUp(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"over", "down", "up", "down"}));
    EXPECT_EQ(button->status, KrButton::PRESSED);
}

TEST_F(KrButtonTest, PressAndReleaseWithinOneStepCountsThePressAtTheStep) {
    machine->mouseMove(50, 50);
    frame();
    taken();
    machine->mouseDown(50, 50);
    machine->mouseUp(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"down"}));
    EXPECT_EQ(button->status, KrButton::PRESSED);
    frame();
    EXPECT_EQ(taken(), Events({}));
    machine->mouseDown(50, 50);
    machine->mouseUp(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"up", "down"}));
}

TEST_F(KrButtonTest, LeavingBeforeTheReleaseFiresOutAndTheReleaseNothing) {
    machine->mouseMove(50, 50);
    machine->mouseDown(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"down"}));
    // Off and released between two steps: still pressed when the release comes.
    machine->mouseMove(200, 200);
    machine->mouseUp(200, 200);
    frame();
    EXPECT_EQ(taken(), Events({"up"}));

    machine->mouseMove(50, 50);
    machine->mouseDown(50, 50);
    frame();
    taken();
    machine->mouseMove(200, 200);
    frame();
    EXPECT_EQ(taken(), Events({"out"}));
    machine->mouseUp(200, 200);
    frame();
    EXPECT_EQ(taken(), Events({}));
}

TEST_F(KrButtonTest, AHeldPointerMovedOntoTheButtonPressesItWhenSwipingIsAllowed) {
    machine->mouseMove(200, 200);
    machine->mouseDown(200, 200);
    frame();
    frame();
    machine->mouseMove(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"down"}));
    machine->mouseMove(200, 200);
    frame();
    taken();
    button->allowSwiping = false;
    machine->mouseMove(50, 50);
    frame();
    EXPECT_EQ(taken(), Events({"over"}));
}

TEST_F(KrButtonTest, AnInvisibleButtonNeitherChangesNorHearsReleases) {
    machine->mouseMove(50, 50);
    machine->mouseDown(50, 50);
    frame();
    taken();
    button->set_visible(false);
    machine->mouseUp(50, 50);
    frame();
    machine->mouseMove(200, 200);
    frame();
    EXPECT_EQ(taken(), Events({}));
    EXPECT_EQ(button->status, KrButton::PRESSED);
}

TEST_F(KrButtonTest, ATouchPressesAndItsLiftingClicksEvenOffTheButton) {
    machine->mouseMove(300, 200);
    frame();
    machine->touch(Kind::TouchBegin, 7, 60, 45);
    frame();
    EXPECT_EQ(taken(), Events({"down"}));
    ASSERT_TRUE(button->pressedTouch());
    machine->touch(Kind::TouchMove, 7, 250, 200);
    frame();
    EXPECT_EQ(taken(), Events({"out"}));
    machine->touch(Kind::TouchEnd, 7, 250, 200);
    frame();
    EXPECT_EQ(taken(), Events({"up"}));
    EXPECT_FALSE(button->pressedTouch());
    EXPECT_EQ(button->status, KrButton::NORMAL);
}

TEST_F(KrButtonTest, TheLabelFollowsTheStatusAndTheFramesShowIt) {
    kestrel::KrText& label = *button->label;
    EXPECT_EQ(label.get_text(), "Play");
    EXPECT_EQ(label.x, 19);
    EXPECT_EQ(label.y, 43);
    EXPECT_EQ(label.get_fieldWidth(), 80);
    EXPECT_EQ(label.get_alignment(), "center");
    EXPECT_EQ(label.get_size(), 8);
    EXPECT_DOUBLE_EQ(label.alpha, 0.8);
    EXPECT_EQ(label.scrollFactor, button->scrollFactor);
    EXPECT_EQ(button->scrollFactor->x, 0);
    frame();
    // Normal face at the left end of the button, away from the label.
    EXPECT_EQ(pixel(24, 50), 0xFF000000u | kestrel::GraphicButton::FACES[0]);
    machine->mouseMove(50, 50);
    frame();
    EXPECT_DOUBLE_EQ(label.alpha, 1.0);
    EXPECT_EQ(pixel(24, 50), 0xFF000000u | kestrel::GraphicButton::FACES[1]);
    machine->mouseDown(50, 50);
    frame();
    EXPECT_DOUBLE_EQ(label.alpha, 0.5);
    EXPECT_EQ(pixel(24, 50), 0xFF000000u | kestrel::GraphicButton::FACES[2]);
    frame();
    EXPECT_EQ(label.y, 44) << "the pressed offset, taken at the update after";
    // The label's dark grey ink shows inside the button.
    bool ink = false;
    for (int y = 40; y < 60 && !ink; ++y) {
        for (int x = 20; x < 100 && !ink; ++x) {
            const std::uint32_t p = pixel(x, y);
            ink = (p & 0xFF) < 0x90 && (p & 0xFF) > 0x10 && ((p >> 16) & 0xFF) == (p & 0xFF);
        }
    }
    EXPECT_TRUE(ink);
    button->set_text("Go");
    EXPECT_EQ(button->get_text(), "Go");
}

// A field wider than any bitmap gives the label an empty one: the button shows no label and
// still clicks.
TEST_F(KrButtonTest, ALabelWiderThanAnyBitmapShowsNothingAndTheButtonStillClicks) {
    button->label->set_fieldWidth(1e30);
    clickAt(50, 50);
    machine->mouseMove(200, 200);
    frame();
    EXPECT_EQ(taken(), Events({"over", "down", "up", "over", "out"}));
    EXPECT_EQ(button->label->cachedGraphics->bitmap->width(), 0);
    // Inside the bevel, the face alone.
    for (int y = 42; y < 58; ++y) {
        for (int x = 22; x < 98; ++x) {
            ASSERT_EQ(pixel(x, y), 0xFF000000u | kestrel::GraphicButton::FACES[0]) << x << "," << y;
        }
    }
}

TEST_F(KrButtonTest, ADestroyedButtonHearsNothingAndIsNeitherUpdatedNorDrawn) {
    machine->mouseMove(50, 50);
    machine->mouseDown(50, 50);
    frame();
    taken();
    auto label = button->label;
    button->destroy();
    EXPECT_FALSE(button->label);
    EXPECT_FALSE(label->get_textField());
    EXPECT_FALSE(button->onUp);
    EXPECT_TRUE(button->labelOffsets.empty());
    machine->mouseUp(50, 50);
    frame();
    button->update();
    button->draw();
    button->destroy();
    EXPECT_EQ(taken(), Events({}));
}

TEST_F(KrButtonTest, AButtonNeverAddedToAStateLeavesNothingOnTheStage) {
    int clicks = 0;
    std::weak_ptr<KrButton> gone;
    {
        auto loose = make<KrButton>(20.0, 40.0, std::string("Play"), [&clicks] { ++clicks; });
        loose->set_status(KrButton::PRESSED);
        gone = loose;
    }
    EXPECT_TRUE(gone.expired()) << "the stage must not keep the button alive";
    machine->mouseMove(50, 50);
    machine->mouseDown(50, 50);
    machine->mouseUp(50, 50);
    frame();
    EXPECT_EQ(clicks, 0);
}

// A button that counts the pointer tests made of it once it is destroyed.
class WatchedButton : public KrButton {
public:
    int testsAfterDestroy = 0;
    bool overlapsPoint(kestrel::KrPoint* Point, bool InScreenSpace,
                       const std::shared_ptr<kestrel::KrCamera>& Camera) override {
        if (!exists) {
            ++testsAfterDestroy;
        }
        return KrButton::overlapsPoint(Point, InScreenSpace, Camera);
    }
};

// A menu whose first button's press closes the whole menu, destroying the sprite group that is
// updating it: pressed by the mouse or by a finger, seen through one camera or two. The other
// button is not reached, and the menu hears nothing more.
TEST_F(KrButtonTest, APressThatDestroysItsMenuEndsTheMenusStep) {
    struct Case {
        const char* name;
        bool touch;
        bool twoCameras;
    } cases[] = {
        {"mouse", false, false},
        {"mouse, two cameras", false, true},
        {"touch", true, false},
        {"touch, two cameras", true, true},
    };
    int finger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Away from the menu, and the fingers of the case before gone from the list.
        machine->mouseMove(300, 10);
        frame();
        std::shared_ptr<kestrel::KrCamera> extra;
        if (c.twoCameras) {
            extra = KrG::cameras->add(make<kestrel::KrCamera>(0, 0, WIDTH, HEIGHT, 1.0));
        }
        auto menu = make<kestrel::KrSpriteGroup>();
        auto resume = make<WatchedButton>(20.0, 100.0, std::string("Resume"));
        auto quit = make<KrButton>(20.0, 140.0, std::string("Quit"));
        menu->add(resume);
        menu->add(quit);
        game->state()->add(menu);
        std::weak_ptr<kestrel::KrSpriteGroup> weakMenu = menu;
        resume->onDown->callback = [this, weakMenu] {
            events.push_back("close");
            if (auto closing = weakMenu.lock()) {
                closing->destroy();
                game->state()->remove(closing, true);
            }
        };
        quit->onOver->callback = [this] { events.push_back("quit over"); };
        quit->onDown->callback = [this] { events.push_back("quit down"); };
        menu.reset();

        // The finger or the pointer lands on the first button, and stays down over both.
        if (c.touch) {
            machine->touch(Kind::TouchBegin, finger, 60, 105);
            machine->touch(Kind::TouchBegin, finger + 1, 60, 145);
        } else {
            machine->mouseMove(60, 105);
            machine->mouseDown(60, 105);
        }
        frame();
        EXPECT_EQ(taken(), Events({"close"}));
        EXPECT_TRUE(weakMenu.expired());
        EXPECT_FALSE(resume->exists);
        EXPECT_FALSE(quit->exists);
        EXPECT_EQ(resume->testsAfterDestroy, 0) << "no camera after the press looks at the closed button";
        if (c.touch) {
            machine->touch(Kind::TouchEnd, finger, 60, 105);
            machine->touch(Kind::TouchEnd, finger + 1, 60, 145);
            finger += 2;
        } else {
            machine->mouseUp(60, 105);
        }
        frame();
        EXPECT_EQ(taken(), Events({}));
        if (extra) {
            KrG::cameras->remove(extra);
        }
    }
}

// A state that keeps a button in a field and updates it itself, off the state's group. The
// button's handler puts another button in the field, which lets go of the last reference to the
// one being updated, or raises an error (once) that the state catches. Either way the step ends
// there, and the later steps update whatever the field holds, as usual.
TEST_F(KrButtonTest, AHandlerMayLetGoOfItsButtonOrRaiseAnErrorFromItsOwnUpdate) {
    enum Event { OVER, DOWN, OUT, TOUCH_UP };
    enum Action { REPLACE, RAISE };
    struct Case {
        const char* name;
        Event event;
        Action action;
        Events events;
    } cases[] = {
        {"over, replaced", OVER, REPLACE, {"kept over"}},
        {"down, replaced", DOWN, REPLACE, {"kept over", "kept down"}},
        {"out, replaced", OUT, REPLACE, {"kept over", "kept out"}},
        {"touch up, replaced", TOUCH_UP, REPLACE, {"kept down", "kept up"}},
        {"over, error", OVER, RAISE, {"kept over", "error", "kept out", "kept over"}},
        {"down, error",
         DOWN,
         RAISE,
         {"kept over", "kept down", "error", "kept up", "kept over", "kept out", "kept over"}},
        {"out, error", OUT, RAISE, {"kept over", "kept out", "error", "kept over"}},
        {"touch up, error", TOUCH_UP, RAISE, {"kept down", "kept up", "error", "kept over"}},
    };
    int finger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine->mouseMove(300, 10);
        frame();
        taken();
        // Its box is (150, 100) to (230, 120); the one that replaces it lies below, untouched.
        std::shared_ptr<KrButton> kept = make<KrButton>(150.0, 100.0, std::string("Kept"));
        const std::weak_ptr<KrButton> first = kept;
        bool raised = false;
        const auto handler = [this, &kept, &raised, action = c.action](const char* name) {
            return [this, &kept, &raised, action, name] {
                events.push_back(name);
                if (action == RAISE) {
                    if (!std::exchange(raised, true)) {
                        throw kit::Error("handler");
                    }
                    return;
                }
                kept = make<KrButton>(150.0, 160.0, std::string("Next"));
            };
        };
        std::shared_ptr<kestrel::KrButtonEvent> fired = c.event == OVER   ? kept->onOver
                                                        : c.event == DOWN ? kept->onDown
                                                        : c.event == OUT  ? kept->onOut
                                                                          : kept->onUp;
        fired->callback = handler(c.event == OVER   ? "kept over"
                                  : c.event == DOWN ? "kept down"
                                  : c.event == OUT  ? "kept out"
                                                    : "kept up");
        for (const auto& [event, name] :
             {std::pair{kept->onOver, "kept over"}, std::pair{kept->onDown, "kept down"},
              std::pair{kept->onOut, "kept out"}, std::pair{kept->onUp, "kept up"}}) {
            if (event != fired) {
                event->callback = [this, name] { events.push_back(name); };
            }
        }
        look = [this, &kept] {
            try {
                if (kept) {
                    kept->update();
                }
            } catch (const kit::Error&) {
                events.push_back("error");
            }
        };
        switch (c.event) {
        case OVER:
            machine->mouseMove(160, 105);
            frame();
            break;
        case DOWN:
            machine->mouseMove(160, 105);
            frame();
            machine->mouseDown(160, 105);
            frame();
            frame();
            machine->mouseUp(160, 105);
            frame();
            break;
        case OUT:
            machine->mouseMove(160, 105);
            frame();
            machine->mouseMove(300, 10);
            frame();
            break;
        case TOUCH_UP:
            machine->touch(Kind::TouchBegin, finger, 160, 105);
            frame();
            machine->touch(Kind::TouchEnd, finger, 160, 105);
            frame();
            ++finger;
            break;
        }
        EXPECT_EQ(first.expired(), c.action == REPLACE);
        // More steps: the field's button, the old one or the next, answers as any button does.
        machine->mouseMove(300, 10);
        frame();
        machine->mouseMove(160, c.action == REPLACE ? 165 : 105);
        frame();
        EXPECT_EQ(kept->status, KrButton::HIGHLIGHT);
        look = nullptr;
        EXPECT_EQ(taken(), c.events);
    }
}

} // namespace
