/*
 * Checks that pointer input injected through a headless back end reaches the display object the
 * scene puts under the pointer, and that press, release, click, over and out events travel from
 * that object as the listeners expect. SetUp starts the headless application and hands build to
 * Lib::create, which lays out the named objects and makes the stage record each pointer event it
 * hears as "type target". listen adds a per-object record that also names the listener and the
 * phase. Each test injects input, then calls app->step() to deliver the queued events, and
 * compares the records.
 */
#include "kit/PointerRouter.hpp"

#include "kit/Application.hpp"
#include "kit/Bitmap.hpp"
#include "kit/BitmapData.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/Sprite.hpp"
#include "kit/Stage.hpp"
#include "kit/TextField.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kit::MouseEvent;

// Gives the label the records use. A dispatcher that is not a display object becomes "?", and the
// stage becomes "stage" whatever its name field holds.
std::string nameOf(kit::EventDispatcher* dispatcher) {
    auto* object = dynamic_cast<kit::DisplayObject*>(dispatcher);
    if (object == nullptr) {
        return "?";
    }
    return dynamic_cast<kit::Stage*>(object) != nullptr ? "stage" : object->name;
}

// A headless application whose scene is made of named objects; the pointer is moved, pressed and
// released only through the back end's injected events.
//
//   back    a 200 x 200 square at the origin
//   front   a circle of radius 40 around (100, 100), over the square
//   turned  a 40 x 20 bar at (250, 50) turned a quarter: it covers x 230..250, y 50..90
//   label   a 60 x 20 text field at (210, 150)
//   holder  a sprite at (210, 200) holding a 20 x 20 bitmap and nothing else
//   group   a sprite at (120, 20) holding `inner`, a 30 x 30 square, over the square
class PointerRouterTest : public ::testing::Test {
protected:
    // The back end pointer is taken before Lib::create, so that build and every test can inject
    // input through it.
    void SetUp() override {
        app = kit::Application::startHeadless();
        machine = app->headless();
        kit::Lib::create([this] { build(); }, 320, 240, 60.0, 0, 0, "Pointer");
    }

    std::shared_ptr<kit::Sprite> sprite(const std::string& name, double x, double y) {
        auto made = std::make_shared<kit::Sprite>();
        made->name = name;
        made->x = x;
        made->y = y;
        return made;
    }

    // Objects are added in the order back, front, turned, label, holder, group. Later ones lie
    // over earlier ones, so front and group's inner square sit over back.
    void build() {
        back = sprite("back", 0, 0);
        back->graphics()->beginFill(0x336699);
        back->graphics()->drawRect(0, 0, 200, 200);
        front = sprite("front", 0, 0);
        front->graphics()->beginFill(0xFFFFFF, 0.25);
        front->graphics()->drawCircle(100, 100, 40);
        // A press at (240, 80) maps back to the bar's local (30, 10), which is inside. A press at
        // (270, 55) maps to (5, -20), which is outside, so the press test expects the stage there.
        turned = sprite("turned", 250, 50);
        turned->rotation = 90;
        turned->graphics()->beginFill(0xFF0000);
        turned->graphics()->drawRect(0, 0, 40, 20);
        label = std::make_shared<kit::TextField>();
        label->name = "label";
        label->x = 210;
        label->y = 150;
        label->setWidth(60);
        label->setHeight(20);
        holder = sprite("holder", 210, 200);
        // The bitmap has no name of its own, and the tests expect presses on it to be reported as
        // holder.
        holder->addChild(std::make_shared<kit::Bitmap>(std::make_shared<kit::BitmapData>(20, 20)));
        group = sprite("group", 120, 20);
        inner = sprite("inner", 0, 0);
        inner->graphics()->beginFill(0x00FF00);
        inner->graphics()->drawRect(0, 0, 30, 30);
        group->addChild(inner);
        for (const std::shared_ptr<kit::DisplayObject>& object :
             std::initializer_list<std::shared_ptr<kit::DisplayObject>>{back, front, turned, label, holder,
                                                                        group}) {
            kit::Lib::current()->addChild(object);
        }
        const std::string_view types[] = {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK,
                                          MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT};
        for (std::string_view type : types) {
            // These listeners are not capture listeners, so an event aimed at a child reaches the
            // stage record only after rising to it.
            kit::Lib::stage()->addEventListener(type, [this](kit::Event& event) {
                stageHeard.push_back(event.type() + " " + nameOf(event.target));
            });
        }
    }

    // Everything the named object hears of the five pointer events, as "type target@listener".
    void listen(kit::DisplayObject& object, bool capture = false) {
        const std::string_view types[] = {MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_UP, MouseEvent::CLICK,
                                          MouseEvent::MOUSE_OVER, MouseEvent::MOUSE_OUT};
        for (std::string_view type : types) {
            // A capture listener's entry starts with "capture ", so capture, target and bubble
            // hearings of one event can be told apart.
            object.addEventListener(
                type,
                [this, capture](kit::Event& event) {
                    heard.push_back(std::string(capture ? "capture " : "") + event.type() + " " +
                                    nameOf(event.target) + "@" + nameOf(event.currentTarget));
                },
                capture);
        }
    }

    // The object a press at the point goes to, as the stage sees the press arrive.
    std::string pressed(double x, double y) {
        // The press and the release come at the same point before a single step, so a click
        // follows as well. Only the first mouseDown entry is used, and substr(10) drops the 10
        // characters of "mouseDown ".
        stageHeard.clear();
        machine->mouseDown(x, y);
        machine->mouseUp(x, y);
        app->step();
        for (const std::string& entry : stageHeard) {
            if (entry.rfind("mouseDown ", 0) == 0) {
                return entry.substr(10);
            }
        }
        return "no press";
    }

    std::unique_ptr<kit::Application> app;
    kit::HeadlessBackend* machine = nullptr;
    std::shared_ptr<kit::Sprite> back, front, turned, holder, group, inner;
    std::shared_ptr<kit::TextField> label;
    std::vector<std::string> heard;
    std::vector<std::string> stageHeard;
};

// (68, 68) lies about 45.3 from the circle's centre, which is beyond its radius of 40, so the
// square takes it. (135, 35) is (15, 15) inside group, which falls within inner's 30 x 30. (215,
// 205) is (5, 5) inside holder's 20 x 20 bitmap.
TEST_F(PointerRouterTest, APressGoesToTheTopmostDrawnContentThroughEachTransform) {
    struct Case {
        double x, y;
        const char* expected;
    };
    const Case cases[] = {
        {150, 150, "back"},   // the square, where nothing lies over it
        {100, 100, "front"},  // a faint fill takes the pointer
        {68, 68, "back"},     // inside the circle's box, outside the circle
        {135, 35, "inner"},   // the group's square over the big one
        {240, 80, "turned"},  // the bar after its turn
        {270, 55, "stage"},   // where the bar would be unturned
        {215, 155, "label"},  // a text field's box, with no text in it
        {215, 205, "holder"}, // a bitmap goes to the sprite holding it
        {300, 230, "stage"},  // nothing drawn there
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pressed(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

// Each flag is set back before the next case, except in the group and holder cases, which build on
// the state before them.
TEST_F(PointerRouterTest, HiddenAndDisabledObjectsLetThePointerThrough) {
    front->visible = false;
    EXPECT_EQ(pressed(100, 100), "back");
    front->visible = true;
    front->mouseEnabled = false;
    EXPECT_EQ(pressed(100, 100), "back");

    group->mouseEnabled = false;
    EXPECT_EQ(pressed(135, 35), "inner") << "the children of a disabled container still take it";
    group->mouseEnabled = true;
    group->mouseChildren = false;
    EXPECT_EQ(pressed(135, 35), "group") << "the container takes what its children would";
    // With both mouseEnabled and mouseChildren off, neither group nor inner is hit, and the square
    // below takes the press.
    group->mouseEnabled = false;
    EXPECT_EQ(pressed(135, 35), "back") << "nothing in it takes the pointer, like a cursor";

    holder->mouseEnabled = false;
    EXPECT_EQ(pressed(215, 205), "stage") << "a bitmap in a disabled sprite is no one's";
}

TEST_F(PointerRouterTest, AScrollRectangleClipsWhatThePointerFinds) {
    // inner sits at (120, 20), so its 10 x 10 scroll rectangle keeps only 120..130 by 20..30.
    // (125, 25) falls inside it, while (135, 35) is local (15, 15) and is clipped away.
    inner->scrollRect = kit::Rectangle(0, 0, 10, 10);
    EXPECT_EQ(pressed(125, 25), "inner");
    EXPECT_EQ(pressed(135, 35), "back");
}

TEST_F(PointerRouterTest, PressAndReleaseRiseFromTheTargetAndTheStageHearsEachOnce) {
    listen(*inner);
    listen(*group);
    listen(*group, true);
    listen(*back);
    // The move and step put the pointer over inner first, and the clears drop the over events that
    // step records.
    machine->mouseMove(135, 35);
    app->step();
    heard.clear();
    stageHeard.clear();
    machine->mouseDown(135, 35);
    machine->mouseUp(135, 35);
    app->step();
    // group's capture listener hears each event before inner, and its bubble listener hears it
    // after. back is not on inner's chain, so it hears nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "capture mouseDown inner@group", "mouseDown inner@inner", "mouseDown inner@group",
                         "capture mouseUp inner@group", "mouseUp inner@inner", "mouseUp inner@group",
                         "capture click inner@group", "click inner@inner", "click inner@group"}));
    EXPECT_EQ(stageHeard, (std::vector<std::string>{"mouseDown inner", "mouseUp inner", "click inner"}));
}

// All the moves are delivered in one step. The move to (160, 160) stays on back, and the move to
// (300, 230) is over no listened object, so inner's out is the only event it causes.
TEST_F(PointerRouterTest, OverAndOutFollowTheObjectUnderThePointer) {
    listen(*back);
    listen(*front);
    listen(*inner);
    machine->mouseMove(150, 150);
    machine->mouseMove(160, 160); // still the square: nothing new
    machine->mouseMove(100, 100);
    machine->mouseMove(135, 35);
    machine->mouseMove(300, 230);
    machine->mouseMove(100, 100);
    machine->mouseLeave();
    app->step();
    EXPECT_EQ(heard, (std::vector<std::string>{"mouseOver back@back", "mouseOut back@back",
                                               "mouseOver front@front", "mouseOut front@front",
                                               "mouseOver inner@inner", "mouseOut inner@inner",
                                               "mouseOver front@front", "mouseOut front@front"}));
}

// The first two pairs press over one object and release over the other, so neither gives a click.
// Each move between them adds an out and an over, and only the last pair, pressed and released
// over front, gives a click.
TEST_F(PointerRouterTest, AClickNeedsTheReleaseOverThePressedObject) {
    listen(*front);
    listen(*back);
    machine->mouseMove(100, 100);
    app->step();
    heard.clear();
    machine->mouseDown(100, 100);
    machine->mouseUp(150, 150);
    machine->mouseDown(150, 150);
    machine->mouseUp(100, 100);
    machine->mouseDown(100, 100);
    machine->mouseUp(100, 100);
    app->step();
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "mouseDown front@front", "mouseOut front@front", "mouseOver back@back", "mouseUp back@back",
                  "mouseDown back@back", "mouseOut back@back", "mouseOver front@front", "mouseUp front@front",
                  "mouseDown front@front", "mouseUp front@front", "click front@front"}));
}

// The move, the right press and the wheel are all expected to target the stage. back's right-press
// listener must stay silent even though (150, 150) is over it.
TEST_F(PointerRouterTest, TheStageStillHearsTheOtherButtonsMovesAndTheWheel) {
    int heardOnStage = 0;
    for (std::string_view type :
         {MouseEvent::MOUSE_MOVE, MouseEvent::RIGHT_MOUSE_DOWN, MouseEvent::MOUSE_WHEEL}) {
        kit::Lib::stage()->addEventListener(type, [&](kit::Event& event) {
            ++heardOnStage;
            EXPECT_EQ(nameOf(event.target), "stage");
        });
    }
    int heardOnSquare = 0;
    back->addEventListener(MouseEvent::RIGHT_MOUSE_DOWN, [&](kit::Event&) { ++heardOnSquare; });
    machine->mouseMove(150, 150);
    machine->mouseDown(150, 150, kit::InputEvent::RIGHT);
    machine->mouseWheel(2);
    app->step();
    EXPECT_EQ(heardOnStage, 3);
    EXPECT_EQ(heardOnSquare, 0);
}

} // namespace
