/*
 * Drives KrSoundTray through a headless 640 by 480 scene. It covers the tray's layout and caption,
 * the bars lit by volume and mute, and the one-second show followed by an upward slide. It also
 * covers storing volume and mute once the tray hides, the volume keys read by the game loop, reuse
 * of finished beeps, and the tray's size under a scaled game. Time moves in 16 ms steps of
 * machine->advanceTime followed by app->step, and pixel() reads the drawn stage.
 */
#include "kestrel/system/ui/KrSoundTray.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/group/KrTypedGroup.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/AudioMixer.hpp"
#include "kit/Bitmap.hpp"
#include "kit/Keyboard.hpp"
#include "kit/SharedObject.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using kestrel::KrG;

// An empty state to boot the scene the tray lives in.
class TrayState : public kestrel::KrState {
    KIT_CLASS(TrayState, kestrel::KrState)
};
KIT_DEFINE_CLASS(TrayState, "test.TrayState")

class KrSoundTrayTest : public kittest::HeadlessSceneTest<kittest::EngineTest> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        bootScene<TrayState>(640, 480);
        // The tray belongs to the game; ASSERT stops the test here if booting made none.
        tray = game->soundTray;
        ASSERT_TRUE(tray);
    }

    // One frame of 16 ms, as at 60 frames per second.
    void frame16() {
        // The clock moves before the step, so that step sees the 16 ms pass.
        machine->advanceTime(16);
        app->step();
    }

    std::shared_ptr<kestrel::KrSoundTray> tray;
};

TEST_F(KrSoundTrayTest, ShowsItsCaptionInWhiteUnderTheBars) {
    tray->show(true);
    app->step();
    // "VOLUME", 8 pixels high, centred under the bars (from tray y 16, stage y 32 on): some
    // white of the caption in the middle of its line, none left of the text's span.
    int white = 0;
    // With the tray at x 240 and scale 2, stage x 280 to 360 is the middle half of its 160 pixels.
    // The whiteness test compares the packed RGB against 0xC0C0C0 as a single number.
    for (int y = 34; y < 60; ++y) {
        for (int x = 240 + 40; x < 240 + 120; ++x) {
            white += (pixel(x, y) & 0xFFFFFF) > 0xC0C0C0 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20);
    for (int y = 34; y < 60; ++y) {
        EXPECT_EQ(pixel(240 + 6, y) & 0xFFFFFF, 0u) << y;
    }
}

TEST_F(KrSoundTrayTest, StartsHiddenAboveTheTopCentredAtTwiceItsSize) {
    EXPECT_FALSE(tray->visible);
    EXPECT_FALSE(tray->active);
    EXPECT_EQ(tray->scaleX, 2);
    EXPECT_EQ(tray->scaleY, 2);
    EXPECT_EQ(tray->x, 240) << "160 stage pixels wide, centred on 640";
    EXPECT_EQ(tray->y, -92);
    ASSERT_EQ(tray->bars().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const auto& bar = tray->bars()[static_cast<std::size_t>(i)];
        EXPECT_EQ(bar->x, 10 + 6 * i);
        // Bar i sits at y 14 - i with height i + 1, so every bar ends at y 15 and the bars rise
        // from left to right.
        EXPECT_EQ(bar->y, 14 - i);
        EXPECT_EQ(bar->bitmapData->width(), 4);
        EXPECT_EQ(bar->bitmapData->height(), i + 1);
        EXPECT_EQ(bar->bitmapData->getPixel32(0, 0), 0xFFFFFFFFu);
    }
}

// One volume and mute setting, and how many of the ten bars it should light.
struct BarsCase {
    double volume;
    bool muted;
    int lit;
};

class KrSoundTrayBars : public KrSoundTrayTest, public testing::WithParamInterface<BarsCase> {};

TEST_P(KrSoundTrayBars, LightTheVolumeInTenthsAndNoneWhileMuted) {
    KrG::sound->set_volume(GetParam().volume);
    KrG::sound->muted = GetParam().muted;
    tray->show(true);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tray->bars()[static_cast<std::size_t>(i)]->alpha, i < GetParam().lit ? 1.0 : 0.5) << i;
    // The tallest bar, drawn on the stage: white when lit, half over the dark background when not.
    app->step();
    // Tray x 64 (10 + 6 * 9), doubled by scale 2, is 128, so stage x 369 lies inside the tallest
    // bar. Stage y 21 lies within that bar's tray rows 5 to 15, which become stage rows 10 to 30.
    const std::uint32_t top = pixel(240 + 2 * 64 + 1, 2 * 10 + 1);
    EXPECT_EQ(top, GetParam().lit == 10 ? 0xFFFFFFFFu : 0xFF808080u) << std::hex << top;
}

// 0.45 and 0.44 sit on either side of the edge: 4.5 tenths light five bars and 4.4 tenths light
// four. Muted at full volume, no bar lights.
INSTANTIATE_TEST_SUITE_P(Cases, KrSoundTrayBars,
                         testing::Values(BarsCase{0.45, false, 5}, BarsCase{0.44, false, 4},
                                         BarsCase{1.0, false, 10}, BarsCase{0.0, false, 0},
                                         BarsCase{1.0, true, 0}));

TEST_F(KrSoundTrayTest, ShowsOneSecondSlidesUpAndThenStoresTheSettingsOnce) {
    KrG::sound->set_volume(0.7);
    KrG::sound->muted = true;
    // show() with no argument plays the beep; the show(true) calls elsewhere stay silent.
    tray->show();
    EXPECT_EQ(KrG::sound->list->length, 1) << "the beep";
    EXPECT_TRUE(tray->visible);
    EXPECT_EQ(tray->y, 0);
    int shownFrames = 0;
    while (tray->y == 0 && shownFrames < 200) {
        frame16();
        ++shownFrames;
    }
    EXPECT_EQ(shownFrames, 64) << "63 frames of 16 ms use up the second; the next one slides";
    // 960 pixels per second times 0.016 s gives 15.36 for the first slide frame.
    EXPECT_NEAR(tray->y, -15.36, 1e-9) << "twice the game height per second";
    EXPECT_TRUE(KrG::save->data.get("volume").isNone()) << "nothing stored while shown";
    int slideFrames = 1;
    while (tray->visible && slideFrames < 200) {
        frame16();
        ++slideFrames;
    }
    // The slide began at y 0. Five frames reach only -76.8, while the sixth reaches -92.16, past
    // the starting height of -92.
    EXPECT_EQ(slideFrames, 6);
    EXPECT_FALSE(tray->active);
    EXPECT_EQ(KrG::save->data.get("volume"), kit::Value(0.7));
    EXPECT_EQ(KrG::save->data.get("mute"), kit::Value(true));
    // The value is read back through kit::SharedObject rather than KrG::save, so it is the one
    // that was flushed.
    auto stored = kit::SharedObject::getLocal("kestrel");
    EXPECT_EQ(stored->data.get("volume"), kit::Value(0.7)) << "flushed to disk";
}

TEST_F(KrSoundTrayTest, TheVolumeKeysDriveTheTrayThroughTheGameLoop) {
    KrG::sound->set_volume(0.5);
    machine->keyDown(kit::Keyboard::MINUS, '-');
    machine->keyUp(kit::Keyboard::MINUS, '-');
    frame16();
    // MINUS lowers 0.5 by one tenth, so four bars stay lit.
    EXPECT_NEAR(KrG::sound->volume, 0.4, 1e-9);
    EXPECT_TRUE(tray->visible);
    EXPECT_EQ(tray->bars()[3]->alpha, 1.0);
    EXPECT_EQ(tray->bars()[4]->alpha, 0.5);
    ASSERT_EQ(KrG::sound->list->length, 1);
    EXPECT_TRUE((*KrG::sound->list->members)[0]->get_playing()) << "the beep";
    // 480 ms pass, so the mute key below falls inside the same shown period.
    for (int i = 0; i < 30; ++i)
        frame16();
    machine->keyDown(kit::Keyboard::NUMBER_0, '0');
    machine->keyUp(kit::Keyboard::NUMBER_0, '0');
    frame16();
    EXPECT_TRUE(KrG::sound->muted);
    EXPECT_EQ(tray->bars()[0]->alpha, 0.5) << "muted: no bar lit";
    int frames = 1;
    while (tray->visible && frames < 200) {
        frame16();
        ++frames;
    }
    EXPECT_EQ(frames, 69) << "shown one second after the last key, then the slide";
    EXPECT_EQ(kit::SharedObject::getLocal("kestrel")->data.get("mute"), kit::Value(true));
    EXPECT_NEAR(kit::SharedObject::getLocal("kestrel")->data.get("volume").asNumber(), 0.4, 1e-9);
}

struct PressCase {
    int framesBetween; // frames of 16 ms from one press to the next
    int mostSounds;    // the sound list never grows past this
};

class KrSoundTrayPresses : public KrSoundTrayTest, public testing::WithParamInterface<PressCase> {
protected:
    // The sounds of the front end that are playing.
    std::set<const kestrel::KrSound*> playingSounds() const {
        std::set<const kestrel::KrSound*> playing;
        for (const auto& sound : *KrG::sound->list->members) {
            if (sound && sound->get_playing())
                playing.insert(sound.get());
        }
        return playing;
    }
};

// Each press beeps, and a beep that has ended goes back to the front end for a later press: a
// player pressing the volume keys again and again never piles up sounds. The beep lasts 90 ms
// and its end is seen at the next frame: presses 16 ms apart keep seven beeps going, presses
// 48 ms apart three, and presses further apart than a beep share one sound.
TEST_P(KrSoundTrayPresses, FinishedBeepsAreRecycledByLaterPresses) {
    KrG::sound->set_volume(0.5);
    for (int press = 0; press < 240; ++press) {
        // Alternating MINUS and EQUAL swings the volume between 0.4 and 0.5, and 240 presses end
        // on a complete pair.
        const int key = press % 2 == 0 ? kit::Keyboard::MINUS : kit::Keyboard::EQUAL;
        const auto before = playingSounds();
        machine->keyDown(key, 0);
        machine->keyUp(key, 0);
        frame16();
        int started = 0;
        for (const kestrel::KrSound* sound : playingSounds())
            started += before.count(sound) == 0 ? 1 : 0;
        ASSERT_EQ(started, 1) << "press " << press << " beeps";
        ASSERT_LE(KrG::sound->list->length, GetParam().mostSounds) << "press " << press;
        // The frame after the press counts as the first frame of the gap, so the loop starts at 1.
        for (int i = 1; i < GetParam().framesBetween; ++i)
            frame16();
    }
    EXPECT_NEAR(KrG::sound->volume, 0.5, 1e-9) << "every MINUS undone by a PLUS";
    for (int i = 0; i < 10; ++i)
        frame16();
    EXPECT_TRUE(playingSounds().empty()) << "every beep ends";
    for (const auto& sound : *KrG::sound->list->members)
        EXPECT_FALSE(sound->exists) << "an ended beep waits for recycling";
}

// Gaps of 16, 48 and 160 ms, each with the most sounds it may hold.
INSTANTIATE_TEST_SUITE_P(Cases, KrSoundTrayPresses,
                         testing::Values(PressCase{1, 7}, PressCase{3, 3}, PressCase{10, 1}));

// Each show(true) restarts the one second, so 50 frames after the second show is only 800 ms and
// the tray has not begun to slide.
TEST_F(KrSoundTrayTest, EveryShowRestartsTheSecond) {
    tray->show(true);
    for (int i = 0; i < 50; ++i)
        frame16();
    tray->show(true);
    for (int i = 0; i < 50; ++i)
        frame16();
    EXPECT_EQ(tray->y, 0) << "one second after the last show";
    for (int i = 0; i < 10; ++i)
        frame16();
    tray->show(true);
    EXPECT_EQ(tray->y, 0) << "a show while sliding brings it back";
    EXPECT_EQ(KrG::sound->list->length, 0) << "silent: no beep";
}

TEST_F(KrSoundTrayTest, WithoutABoundSlotNothingIsStored) {
    // A fresh KrSave, with no slot bound, replaces the one set up for the test.
    KrG::save = kestrel::make<kestrel::KrSave>();
    tray->show(true);
    // 80 frames exceed the 70 that a show and its slide take, so the tray must finish hiding even
    // though there is nowhere to store the settings.
    for (int i = 0; i < 80; ++i)
        frame16();
    EXPECT_FALSE(tray->visible);
}

TEST_F(KrSoundTrayTest, KeepsItsStageSizeWhenTheGameIsScaled) {
    game->scaleX = 2;
    game->scaleY = 2;
    game->x = 10;
    tray->screenCenter();
    // Scale 1 against the game's scale 2 keeps the tray at twice its size in stage pixels.
    EXPECT_EQ(tray->scaleX, 1);
    EXPECT_EQ(tray->scaleY, 1);
    // The tray is centred in stage pixels at 240 and then taken into game space: (240 - 10) / 2 =
    // 115.
    EXPECT_EQ(tray->x, (0.5 * (640 - 160) - 10) / 2);
}

} // namespace
