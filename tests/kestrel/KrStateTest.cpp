/*
 * Tests how KrState and KrSubState open, update, draw, close and destroy substates. The headless
 * tests advance a parent state one step at a time with tryUpdate. Logged subclasses write each
 * hook call into the shared journal, so the order of create, update, draw, destroy and close
 * callbacks can be compared as lists of strings. The first fixture puts in a fresh InputFrontEnd
 * that holds only a CountingInput, so input resets can be counted, and TearDown puts the saved
 * front end back. A second fixture boots the engine with a SceneState and checks switches and
 * closes by reading pixels after each engine step.
 */
#include "kestrel/KrState.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/KrSubState.hpp"
#include "kestrel/interfaces/IKrInput.hpp"
#include "kestrel/system/KrBGSprite.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace kestrel;

namespace {

// Shared by every Logged instance and every closure in this file. SetUp clears it, so each test
// sees only its own entries, and several tests clear it again mid-test to compare only the steps
// that come after their setup.
std::vector<std::string> journal;

// A state or substate that writes its hooks into the journal under its name.
template <class Base>
class Logged : public Base {
public:
    // Prefix of every journal entry. state() and sub() set it; a state made directly with make
    // must set it by hand, as the drawing test does.
    std::string name;
    // Runs after the ".update" entry is written but before Base::update. Anything it opens or
    // closes therefore happens before the members and the substate are updated in that step.
    std::function<void()> onUpdate;

    void create() override { journal.push_back(name + ".create"); }
    void update() override {
        journal.push_back(name + ".update");
        if (onUpdate) {
            onUpdate();
        }
        Base::update();
    }
    void draw() override {
        journal.push_back(name + ".draw");
        Base::draw();
    }
    // Journals only while Base::exists is set, so a second destroy writes no duplicate entry.
    // Base::destroy still runs each time.
    void destroy() override {
        if (Base::exists) {
            journal.push_back(name + ".destroy");
        }
        Base::destroy();
    }
};

class TestState : public Logged<KrState> {
    KIT_CLASS(TestState, KrState)
};
KIT_DEFINE_CLASS(TestState, "test.TestState")

class TestSubState : public Logged<KrSubState> {
    KIT_CLASS(TestSubState, KrSubState)
};
KIT_DEFINE_CLASS(TestSubState, "test.TestSubState")

class CountingInput : public IKrInput {
public:
    // Shows whether applying a substate reset the inputs: the persistentUpdate test expects one
    // reset with the default setting and none with persistentUpdate on.
    int resets = 0;
    void reset() override { ++resets; }
    void update() override {}
    void onFocus() override {}
    void onFocusLost() override {}
    void destroy() override {}
};

class KrStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static engine state goes back to its defaults before anything is built, so no state or
        // setting leaks from an earlier test.
        KrStatics::reset();
        journal.clear();
        input = std::make_shared<CountingInput>();
        // The running front end is kept aside so TearDown can restore it after this test's front
        // end, holding only the counting input, has been used.
        savedInputs = KrG::inputs;
        KrG::inputs = std::make_shared<InputFrontEnd>();
        KrG::inputs->list.push_back(input);
        // The parent named "S" that most tests drive; a few tests replace it inside their loops.
        parent = state("S");
    }
    void TearDown() override { KrG::inputs = savedInputs; }

    static std::shared_ptr<TestState> state(const std::string& name) {
        auto made = make<TestState>();
        made->name = name;
        return made;
    }
    static std::shared_ptr<TestSubState> sub(const std::string& name, std::uint32_t color = 0) {
        // The colour is passed to the substate's constructor; the background colour test checks
        // that it becomes the substate's bgColor.
        auto made = make<TestSubState>(color);
        made->name = name;
        return made;
    }
    // A substate the parent keeps alive when it closes: opened and closed again, a step each.
    std::shared_ptr<TestSubState> openAndCloseAKeptSubstate() {
        // With destroySubStates off, closing only takes the substate off, so the returned substate
        // keeps its members and can be opened again.
        parent->destroySubStates = false;
        auto kept = sub("K");
        parent->openSubState(kept);
        // An open or close request takes effect only at the next tryUpdate, so each request needs
        // its own step.
        parent->tryUpdate();
        parent->closeSubState();
        parent->tryUpdate();
        return kept;
    }
    // One update step of the loop, journalled between markers.
    void step() {
        // The "--" marker separates steps, so an expected journal shows which step each hook ran
        // in.
        journal.push_back("--");
        parent->tryUpdate();
    }

    std::shared_ptr<CountingInput> input;
    std::shared_ptr<InputFrontEnd> savedInputs;
    std::shared_ptr<TestState> parent;
};

} // namespace

TEST_F(KrStateTest, NewStateHasItsDefaults) {
    EXPECT_FALSE(parent->persistentUpdate);
    EXPECT_TRUE(parent->persistentDraw);
    EXPECT_TRUE(parent->destroySubStates);
    EXPECT_EQ(parent->subState, nullptr);
    EXPECT_EQ(parent->collisionType, KrCollisionType::GROUP);
    // The constructor argument 3 becomes maxSize, the group's size limit.
    auto limited = make<KrState>(3);
    EXPECT_EQ(limited->maxSize, 3);
    // A state created through its registered class name is a KrGroup instance.
    auto created = kit::ClassRegistry::find("kestrel.KrState")->create();
    EXPECT_TRUE(created->isInstanceOf(KrGroup::staticClass()));
}

TEST_F(KrStateTest, SubstateOpenedDuringTheUpdateOpensInTheSameStepAndUpdatesFromTheNext) {
    auto pause = sub("P");
    parent->onUpdate = [&] {
        // In the first step the hook runs when the journal holds "--" and "S.update" (size 2), so
        // it opens the substate then. After that, subState is set and the parent is no longer
        // updated, so nothing is opened again.
        if (!parent->subState && journal.size() < 3) {
            parent->openSubState(pause);
        }
    };
    step();
    EXPECT_EQ(parent->subState, pause);
    step();
    step();
    // P.create comes right after S.update in the same step, and P is not updated in that step.
    // From the next step only P updates, because persistentUpdate is off by default.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"--", "S.update", "P.create", "--", "P.update", "--", "P.update"}));
    EXPECT_EQ(pause->parentState(), parent);
    EXPECT_TRUE(pause->created());
}

TEST_F(KrStateTest, PersistentUpdateKeepsTheParentRunningAndTheInputsAlone) {
    struct Case {
        bool persistentUpdate;
        int parentUpdates;
        int inputResets;
    };
    // With the default setting the parent is skipped in both steps and the open resets the inputs
    // once. With persistentUpdate on, the parent updates in both steps and the inputs are not
    // reset.
    for (const Case& c : {Case{false, 0, 1}, Case{true, 2, 0}}) {
        parent = state("S");
        parent->persistentUpdate = c.persistentUpdate;
        // The count is zeroed before the open request, so the reset it records is the one made
        // when the next step applies the request.
        input->resets = 0;
        parent->openSubState(sub("P"));
        parent->tryUpdate();
        // The journal is cleared only after the step that applied the open, so the counts below
        // cover the two following steps alone.
        journal.clear();
        parent->tryUpdate();
        parent->tryUpdate();
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "S.update"), c.parentUpdates)
            << c.persistentUpdate;
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "P.update"), 2);
        EXPECT_EQ(input->resets, c.inputResets);
    }
}

TEST_F(KrStateTest, SubstateIsDrawnOverTheParentUnlessPersistentDrawIsOff) {
    // A TestState is used as the member only because it journals its draw.
    auto member = make<TestState>(); // any drawable member
    member->name = "m";
    parent->add(member);
    parent->openSubState(sub("P"));
    parent->tryUpdate();
    journal.clear();
    parent->draw();
    // The parent's own entry comes first, then its members, then the substate drawn over them.
    EXPECT_EQ(journal, (std::vector<std::string>{"S.draw", "m.draw", "P.draw"}));

    parent->persistentDraw = false;
    journal.clear();
    parent->draw();
    // With persistentDraw off, the members are skipped but the substate still draws.
    EXPECT_EQ(journal, (std::vector<std::string>{"S.draw", "P.draw"}));
}

TEST_F(KrStateTest, CloseFromTheSubstateAppliesAtTheNextStepAfterTheCallback) {
    auto pause = sub("P");
    pause->closeCallback = [] { journal.push_back("P.closed"); };
    parent->openSubState(pause);
    step();
    // The hook is set only after the first step, so the close request comes from inside the
    // substate's own update.
    pause->onUpdate = [&] { pause->close(); };
    step();
    // The parent checks for a pending change before it updates its substate, so a request made
    // during this step waits for the next one.
    EXPECT_EQ(parent->subState, pause) << "the parent tested its flag before the substate asked";
    step();
    EXPECT_EQ(parent->subState, nullptr);
    step();
    // In the third step the close callback runs before the destroy, and the parent is not updated.
    // The parent resumes updating in the fourth step.
    EXPECT_EQ(journal, (std::vector<std::string>{"--", "S.update", "P.create", "--", "P.update", "--",
                                                 "P.closed", "P.destroy", "--", "S.update"}));
}

TEST_F(KrStateTest, CloseOfASubstateThatIsNotOpenDoesNothing) {
    auto open = sub("A");
    auto other = sub("B");
    parent->openSubState(open);
    parent->tryUpdate();
    // B was never opened, so its close leaves nothing pending.
    other->close();
    EXPECT_FALSE(parent->subStateChangePending());
    parent->openSubState(other);
    parent->tryUpdate();
    // Opening B replaced A. With destroySubStates on by default, A was destroyed, and its close is
    // ignored.
    open->close(); // replaced, and destroyed with it
    EXPECT_FALSE(parent->subStateChangePending());
}

TEST_F(KrStateTest, ARequestFollowedByACloseStillOpensTheRequestedSubstate) {
    auto pause = sub("P");
    parent->openSubState(pause);
    // The close does not cancel the pending open: after the step, the requested substate is the
    // open one.
    parent->closeSubState();
    parent->tryUpdate();
    EXPECT_EQ(parent->subState, pause);
}

TEST_F(KrStateTest, KeptSubstatesAreReopenedWithoutCreatingThemAgain) {
    auto kept = openAndCloseAKeptSubstate();
    parent->openSubState(kept);
    parent->tryUpdate();
    // The counts include the first open and close made by openAndCloseAKeptSubstate.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "K.create"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "K.destroy"), 0);
    EXPECT_EQ(kept->parentState(), parent);
    EXPECT_EQ(parent->subState, kept);
}

TEST_F(KrStateTest, AKeptSubstateReopenedByAnotherStateIsClosedByThatState) {
    auto kept = openAndCloseAKeptSubstate();

    auto second = state("T");
    second->openSubState(kept);
    second->tryUpdate();
    EXPECT_EQ(kept->parentState(), second);
    // The close goes to the state that opened the substate last, not to the first parent.
    kept->close();
    EXPECT_TRUE(second->subStateChangePending());
    second->tryUpdate();
    EXPECT_EQ(second->subState, nullptr);
}

TEST_F(KrStateTest, ADestroyedSubstateCannotBeOpenedAgain) {
    auto once = sub("O");
    parent->openSubState(once);
    parent->tryUpdate();
    parent->closeSubState();
    parent->tryUpdate();
    // Opening a destroyed substate raises at once and leaves no request pending.
    EXPECT_THROW(parent->openSubState(once), kit::Error);
    EXPECT_FALSE(parent->subStateChangePending());

    // Destroyed after it was requested: the request opens nothing.
    auto late = sub("L");
    parent->openSubState(late);
    // The substate is destroyed after its request was queued, so the request is checked again when
    // the step applies it.
    late->destroy();
    parent->tryUpdate();
    EXPECT_EQ(parent->subState, nullptr);
    // Draws once with no substate open after the request came to nothing.
    parent->draw();
}

// Asked for again, the open substate is closed (its close callback runs) and shown again, but
// not destroyed in between.
TEST_F(KrStateTest, RequestingTheOpenSubstateAgainClosesItButKeepsItAlive) {
    auto pause = sub("P");
    pause->closeCallback = [] { journal.push_back("P.closed"); };
    parent->openSubState(pause);
    parent->tryUpdate();
    // Asks for the substate that is already open.
    parent->openSubState(pause);
    parent->tryUpdate();
    EXPECT_EQ(parent->subState, pause);
    // members is still set, so the substate was not destroyed when it was closed and shown again.
    EXPECT_TRUE(pause->members);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "P.closed"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "P.create"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "P.destroy"), 0);
    parent->draw();
}

TEST_F(KrStateTest, DestroyingAStateDestroysItsSubstateWhateverTheSetting) {
    // destroySubStates is off, yet destroying the parent still destroys the whole chain below it.
    parent->destroySubStates = false;
    auto nested = sub("N");
    auto inner = sub("I");
    parent->openSubState(nested);
    parent->tryUpdate();
    nested->openSubState(inner);
    parent->tryUpdate();
    ASSERT_EQ(nested->subState, inner);
    journal.clear();
    parent->destroy();
    // Logged journals before calling Base::destroy, so each level appears before the substate it
    // owns.
    EXPECT_EQ(journal, (std::vector<std::string>{"S.destroy", "N.destroy", "I.destroy"}));
    EXPECT_EQ(parent->subState, nullptr);
    EXPECT_EQ(nested->parentState(), nullptr);
    // A second destroy finds exists cleared, so it journals nothing; the test only requires that
    // it raises nothing.
    parent->destroy();
}

TEST_F(KrStateTest, SubstateKeepsItsOwnBackgroundColour) {
    EXPECT_EQ(sub("A")->get_bgColor(), 0u);
    // The constructor colour includes an alpha of 0x80.
    auto tinted = sub("B", 0x80000000u);
    EXPECT_EQ(tinted->get_bgColor(), 0x80000000u);
    // The background sprite's pixels are filled with the colour exactly as given, alpha included.
    EXPECT_EQ(tinted->bgSprite()->get_pixels()->getPixel32(0, 0), 0x80000000u) << "alpha included";
    const std::uint32_t cameras = KrG::cameras->get_bgColor();
    EXPECT_EQ(tinted->set_bgColor(0xFF102030u), 0xFF102030u);
    EXPECT_EQ(tinted->bgSprite()->get_pixels()->getPixel32(0, 0), 0xFF102030u);
    // Read as a reflected property, bgColor returns the same 32 bits as a signed int.
    EXPECT_EQ(kit::getProperty(*tinted, "bgColor").asInt(), static_cast<std::int32_t>(0xFF102030u));
    EXPECT_EQ(KrG::cameras->get_bgColor(), cameras) << "the cameras keep theirs";
}

TEST_F(KrStateTest, AStateColoursTheCamerasAndKeepsNoColourOfItsOwn) {
    KrG::cameras->reset(nullptr);
    // A state's set_bgColor writes through to the cameras, and get_bgColor reads back whatever the
    // cameras hold, as the next lines show.
    EXPECT_EQ(parent->set_bgColor(0xFF123456u), 0xFF123456u);
    EXPECT_EQ(KrG::camera->bgColor, 0xFF123456u);
    KrG::cameras->set_bgColor(0xFF000000u);
    EXPECT_EQ(parent->get_bgColor(), 0xFF000000u);
}

// ---- on the running engine ----------------------------------------------------------------------

namespace {

// Pixel colours tell which state or substate was drawn at a point.
constexpr std::uint32_t RED = 0xFFD64550;
constexpr std::uint32_t GREEN = 0xFF3FA34D;
constexpr std::uint32_t BLUE = 0xFF2F4B9C;

// Colours the cameras and shows a green square in the top left corner; counts its steps.
class SceneState : public KrState {
    KIT_CLASS(SceneState, KrState)
public:
    int updates = 0;
    std::function<void()> onUpdate;

    void create() override {
        // The cameras become red and the square covers (0,0) to (8,8), so pixel (2,2) is GREEN
        // while this state's members are drawn.
        set_bgColor(RED);
        auto square = make<KrSprite>(0.0, 0.0);
        square->makeGraphic(8, 8, GREEN);
        add(square);
    }
    void update() override {
        ++updates;
        if (onUpdate) {
            onUpdate();
        }
        KrState::update();
    }
};
KIT_DEFINE_CLASS(SceneState, "test.StateSceneState")

class SceneSubState : public KrSubState {
    KIT_CLASS(SceneSubState, KrSubState)
public:
    std::function<void()> onUpdate;

    void update() override {
        if (onUpdate) {
            onUpdate();
        }
        KrSubState::update();
    }
};
KIT_DEFINE_CLASS(SceneSubState, "test.StateSceneSubState")

class KrStateSceneTest : public kittest::HeadlessSceneTest<kittest::EngineTest> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Boots a 32 x 24 headless scene whose first state is a SceneState.
        bootScene<SceneState>(32, 24);
        // Keeps the booted state so the tests can switch away from it and back.
        first = std::static_pointer_cast<SceneState>(KrG::get_state());
    }

    std::shared_ptr<SceneState> first;
};

} // namespace

// A game that keeps a state and switches back to it after a switch destroyed it is told so, and
// told the cure, instead of getting an empty screen.
TEST_F(KrStateSceneTest, ASwitchToADestroyedStateRaisesAnErrorNamingTheCure) {
    auto second = make<SceneState>();
    KrG::switchState(second);
    step();
    ASSERT_EQ(KrG::get_state(), second);
    // The switch to `second` destroyed `first`, which leaves its members empty.
    ASSERT_FALSE(first->members) << "destroyed by the switch";
    try {
        // Switching to a destroyed state raises at once and queues nothing, so the next step keeps
        // `second`.
        KrG::switchState(first);
        FAIL() << "switched to a destroyed state";
    } catch (const kit::Error& error) {
        EXPECT_NE(std::string(error.what()).find("make a new one"), std::string::npos) << error.what();
    }
    step();
    EXPECT_EQ(KrG::get_state(), second) << "the state shown goes on";
    EXPECT_EQ(pixel(2, 2), GREEN);

    // Destroyed after it was requested: the switch raises the same error, which ends the game.
    std::vector<int> exitCodes;
    // Records exit codes instead of ending the process, so the test can check the code the error
    // produces.
    app->setExitHandler([&exitCodes](int code) { exitCodes.push_back(code); });
    auto third = make<SceneState>();
    KrG::switchState(third);
    // Destroyed after the switch was requested, so the error comes out during the step; it is
    // printed to stderr and ends the game with exit code 1.
    third->destroy();
    testing::internal::CaptureStderr();
    step();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_NE(printed.find("Cannot switch to a state that was destroyed"), std::string::npos) << printed;
}

// A substate destroyed while open, instead of closed, is closed as `close` would close it: its
// parent takes it off at its next reset point and runs and draws itself again. `destroy` has
// released the close callback, so that does not run.
TEST_F(KrStateSceneTest, ASubstateDestroyedWhileOpenIsClosed) {
    struct Case {
        const char* what;
        bool persistentUpdate;
        // Who destroys the open substate: itself, the parent, or game code between two steps.
        enum { BY_ITSELF, BY_THE_PARENT, BETWEEN_STEPS } by;
    };
    const Case cases[] = {
        {"by itself, in its update", false, Case::BY_ITSELF},
        {"by the parent's update", true, Case::BY_THE_PARENT},
        {"between two steps", false, Case::BETWEEN_STEPS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = make<SceneState>();
        KrG::switchState(parent);
        step();
        // For BY_THE_PARENT, persistentUpdate lets the parent's update, and so its hook, run while
        // the substate is open.
        parent->persistentUpdate = c.persistentUpdate;
        // With persistentDraw off, the green square is hidden while the substate is open, so pixel
        // (2,2) shows the substate's BLUE background.
        parent->persistentDraw = false;
        auto pause = make<SceneSubState>(BLUE);
        int closed = 0;
        pause->closeCallback = [&closed] { ++closed; };
        parent->openSubState(pause);
        step();
        ASSERT_EQ(parent->subState, pause);
        ASSERT_EQ(pixel(2, 2), BLUE);

        if (c.by == Case::BY_ITSELF) {
            // The raw pointer keeps the closure from holding an owning reference to the substate
            // it destroys.
            pause->onUpdate = [p = pause.get()] { p->destroy(); };
        } else if (c.by == Case::BY_THE_PARENT) {
            parent->onUpdate = [p = pause.get()] { p->destroy(); };
        } else {
            pause->destroy();
        }
        // Three steps give the parent its reset point whichever way the substate was destroyed.
        for (int i = 0; i < 3; ++i) {
            step();
        }
        // Clears the parent's hook so its later updates do not destroy the substate again.
        parent->onUpdate = nullptr;
        EXPECT_EQ(parent->subState, nullptr);
        const int updates = parent->updates;
        step();
        EXPECT_EQ(parent->updates, updates + 1) << "the parent runs again";
        EXPECT_EQ(pixel(2, 2), GREEN) << "and is drawn again";
        // destroy released the close callback, so the counter stays at zero.
        EXPECT_EQ(closed, 0);
    }
}

// A state or substate of the game's own whose hooks may let go of states: `afterUpdate` runs after
// its members' update, `onDestroy` before its own destroy.
template <class Base>
class LettingGo : public Base {
public:
    std::function<void()> afterUpdate;
    std::function<void()> onDestroy;

    void update() override {
        Base::update();
        if (afterUpdate) {
            // afterUpdate is copied before it runs, so the closure stays alive even if running it
            // frees the object that holds afterUpdate.
            const std::function<void()> run = afterUpdate;
            run();
        }
    }
    void destroy() override {
        // onDestroy is emptied before it runs, so a repeated destroy cannot run it again, and the
        // local copy keeps it alive during the call.
        if (const std::function<void()> run = std::exchange(onDestroy, nullptr)) {
            run();
        }
        Base::destroy();
    }
};

// Game code may let go of the last reference to the state whose call runs it: its own update,
// its substate's destroy or close callback. The call then ends on the state it began with.
TEST_F(KrStateTest, GameCodeMayLetGoOfTheStateWhoseCallRunsIt) {
    struct Case {
        const char* what;
        // Sets the game code up to reset `holder`, and returns the call to make on the state.
        std::function<std::function<void()>(std::shared_ptr<KrState>& holder)> arrange;
    };
    const Case cases[] = {
        {"tryUpdate, the own update",
         [](std::shared_ptr<KrState>& holder) -> std::function<void()> {
             auto state = make<LettingGo<KrState>>();
             state->afterUpdate = [&holder] { holder.reset(); };
             holder = state;
             // The returned call captures a raw pointer, so `holder` stays the only owner and
             // resetting it inside the call frees the state.
             return [raw = state.get()] { raw->tryUpdate(); };
         }},
        {"tryUpdate, the substate's update",
         [](std::shared_ptr<KrState>& holder) -> std::function<void()> {
             auto state = make<KrState>();
             auto pause = make<LettingGo<KrSubState>>();
             state->openSubState(pause);
             state->tryUpdate();
             pause->afterUpdate = [&holder] { holder.reset(); };
             holder = state;
             return [raw = state.get()] { raw->tryUpdate(); };
         }},
        {"resetSubState, the close callback",
         [](std::shared_ptr<KrState>& holder) -> std::function<void()> {
             auto state = make<KrState>();
             auto pause = make<KrSubState>();
             state->openSubState(pause);
             state->tryUpdate();
             pause->closeCallback = [&holder] { holder.reset(); };
             // The close is requested before `holder` takes the state; resetSubState then applies
             // it and runs the callback that drops the holder.
             state->closeSubState();
             holder = state;
             return [raw = state.get()] { raw->resetSubState(); };
         }},
        {"destroy, the substate's destroy",
         [](std::shared_ptr<KrState>& holder) -> std::function<void()> {
             auto state = make<KrState>();
             auto pause = make<LettingGo<KrSubState>>();
             state->openSubState(pause);
             state->tryUpdate();
             pause->onDestroy = [&holder] { holder.reset(); };
             holder = state;
             return [raw = state.get()] { raw->destroy(); };
         }},
        {"a substate's destroy, its own substate's destroy",
         [](std::shared_ptr<KrState>& holder) -> std::function<void()> {
             auto outer = make<KrSubState>();
             auto inner = make<LettingGo<KrSubState>>();
             outer->openSubState(inner);
             outer->tryUpdate();
             inner->onDestroy = [&holder] { holder.reset(); };
             holder = outer;
             return [raw = outer.get()] { raw->destroy(); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<KrState> holder;
        const std::function<void()> call = c.arrange(holder);
        // The weak pointer shows whether the state was actually freed, not only released by
        // `holder`.
        std::weak_ptr<KrState> watched = holder;
        call();
        EXPECT_EQ(holder, nullptr);
        // Expired means the last owner was dropped during the call and the state was freed by the
        // time the call returned.
        EXPECT_TRUE(watched.expired());
    }
}

// An error raised by a state's or substate's game code reaches the caller of `tryUpdate`; the
// next steps run normally, and the substate can still be closed.
TEST_F(KrStateTest, AnErrorFromAHookLeavesTheStateWorking) {
    struct Case {
        const char* what;
        // Arms the raise on the parent `S` and its open substate `P`.
        std::function<void(TestState&, TestSubState&, bool& raise)> arm;
    };
    // Throws only the first time it is reached and clears `raise`, so the steps that follow run
    // normally.
    auto failOnce = [](bool& raise) {
        if (raise) {
            raise = false;
            throw kit::Error("the hook failed");
        }
    };
    const Case cases[] = {
        {"the substate's update",
         [failOnce](TestState&, TestSubState& pause, bool& raise) {
             pause.onUpdate = [failOnce, &raise] { failOnce(raise); };
         }},
        {"the parent's update",
         [failOnce](TestState& state, TestSubState&, bool& raise) {
             // persistentUpdate lets the parent's own update, and so its hook, run while the
             // substate is open.
             state.persistentUpdate = true;
             state.onUpdate = [failOnce, &raise] { failOnce(raise); };
         }},
        {"the close callback",
         [failOnce](TestState& state, TestSubState& pause, bool& raise) {
             pause.closeCallback = [failOnce, &raise] { failOnce(raise); };
             // Requests the close now, so the next tryUpdate runs the callback that throws.
             state.closeSubState();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parent = state("S");
        auto pause = sub("P");
        parent->openSubState(pause);
        parent->tryUpdate();
        bool raise = true;
        c.arm(*parent, *pause, raise);
        EXPECT_THROW(parent->tryUpdate(), kit::Error);
        EXPECT_FALSE(raise);
        journal.clear();
        parent->tryUpdate();
        // Even when the close callback threw, the substate is still open once the error has
        // passed.
        EXPECT_EQ(parent->subState, pause);
        EXPECT_NE(std::find(journal.begin(), journal.end(), "P.update"), journal.end());
        parent->closeSubState();
        parent->tryUpdate();
        EXPECT_EQ(parent->subState, nullptr);
        // destroySubStates is on by default, so the normal close destroys the substate.
        EXPECT_TRUE(pause->isDestroyed());
    }
}

// A close callback may destroy its own substate, which drops the callback, or replace itself; it
// runs to its end with its own captures.
TEST_F(KrStateTest, ACloseCallbackThatLetsItselfGoRunsToItsEnd) {
    struct Case {
        const char* what;
        std::function<void(KrSubState&)> change;
    };
    const Case cases[] = {
        {"destroys its substate", [](KrSubState& s) { s.destroy(); }},
        {"replaces itself", [](KrSubState& s) { s.closeCallback = [] {}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With destroySubStates off, the only destroy in the first case is the one the callback
        // makes itself.
        parent->destroySubStates = false;
        auto pause = sub("P");
        // A capture too large for the closure to sit inside the std::function.
        pause->closeCallback = [change = c.change, label = std::string(c.what) + ", with a long label",
                                p = pause.get()] {
            change(*p);
            // The label is read after `change` has run; finding it as the last journal entry shows
            // the captures outlived the change.
            journal.push_back(label);
        };
        parent->openSubState(pause);
        parent->tryUpdate();
        parent->closeSubState();
        parent->tryUpdate();
        EXPECT_EQ(journal.back(), std::string(c.what) + ", with a long label");
        EXPECT_EQ(parent->subState, nullptr);
    }
}
