/*
 * Checks the VCR front end's pause state. Pause shows the system cursor and resume hides it, but
 * only when the state actually changes and the game is not already using the system cursor. While
 * paused, the fixture's `frame` helper is expected to see 1 only on a step request, a resume or a
 * pending state switch, and 0 otherwise.
 */
#include "kestrel/system/frontEnds/VCRFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "support/InputSceneTest.hpp"
#include "support/ProbeState.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrG;

class VCRFrontEndTest : public kittest::InputSceneTest {};

TEST_F(VCRFrontEndTest, PauseShowsTheSystemCursorOnceAndResumeHidesIt) {
    machine->cursorVisible = false;
    KrG::vcr->pause();
    EXPECT_TRUE(KrG::vcr->paused);
    EXPECT_TRUE(machine->cursorVisible);

    // Reset by hand, so a value still false shows that the second pause did nothing.
    machine->cursorVisible = false;
    KrG::vcr->pause();
    EXPECT_TRUE(KrG::vcr->paused);
    EXPECT_FALSE(machine->cursorVisible) << "a second pause does nothing";

    KrG::vcr->resume();
    EXPECT_FALSE(KrG::vcr->paused);
    EXPECT_FALSE(machine->cursorVisible);

    machine->cursorVisible = true;
    KrG::vcr->resume();
    EXPECT_FALSE(KrG::vcr->paused);
    EXPECT_TRUE(machine->cursorVisible) << "resume while running leaves the cursor alone";
}

TEST_F(VCRFrontEndTest, WithTheSystemCursorInUseTheCursorIsLeftAlone) {
    KrG::mouse->set_useSystemCursor(true);
    machine->cursorVisible = false;
    KrG::vcr->pause();
    EXPECT_TRUE(KrG::vcr->paused);
    EXPECT_FALSE(machine->cursorVisible);
    machine->cursorVisible = true;
    KrG::vcr->resume();
    EXPECT_FALSE(KrG::vcr->paused);
    EXPECT_TRUE(machine->cursorVisible);
}

TEST_F(VCRFrontEndTest, APausedLoopRunsOneFramePerStepRequest) {
    KrG::vcr->pause();
    frame(0);
    frame(0);
    KrG::vcr->stepRequested = true;
    frame(1);
    // The step request is consumed by the one frame it allows.
    EXPECT_FALSE(KrG::vcr->stepRequested);
    frame(0);
    KrG::vcr->resume();
    frame(1);
    frame(1);
}

TEST_F(VCRFrontEndTest, APausedLoopStillSwitchesToARequestedState) {
    KrG::vcr->pause();
    std::shared_ptr<kestrel::KrState> next = kestrel::make<kittest::ProbeState>();
    // Requested while paused. The next frame still performs the switch.
    KrG::switchState(next);
    frame(1);
    EXPECT_EQ(KrG::get_state(), next);
    frame(0);
}

} // namespace
