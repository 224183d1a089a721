/*
 * Drives KrKeyboard through the InputSceneTest fixture. A headless machine injects key events,
 * frame() runs one game frame, and the optional look callback records what the game state saw in
 * that frame's update step. The tests follow the four key states across frames and check the
 * first- and any-queries, name lookup, platform code corrections and out-of-range codes. They also
 * cover release on a state switch or focus loss, the volume keys and their handler, and replay
 * record and playback. KrG::keys and KrG::sound are globals, so loops reset keys and clear
 * handlers between cases.
 */
#include "kestrel/input/keyboard/KrKeyboard.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyList.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/system/replay/CodeValuePair.hpp"
#include "kestrel/system/replay/FrameRecord.hpp"
#include "kestrel/system/ui/KrSoundTray.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Keyboard.hpp"
#include "kit/KeyboardEvent.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrKey;
using kestrel::KrKeyboard;

// What a state sees of one key: the three key lists' answers as one word.
std::string seen(std::int32_t code) {
    // stateName folds the three answers into one name such as "just pressed" or "released";
    // pressed also answers for a key that was just pressed.
    return kittest::stateName(KrG::keys->pressed->check(code), KrG::keys->justPressed->check(code),
                              KrG::keys->justReleased->check(code));
}

class KrKeyboardTest : public kittest::InputSceneTest {
protected:
    // Runs the frames, injecting each frame's events ('d' down, 'u' up) before it, and returns
    // what the state saw of `code` in each frame's update step.
    std::vector<std::string> play(std::int32_t code, const std::vector<std::string>& frames,
                                  int charCode = 0) {
        // Every event other than 'd' is sent as an up. charCode goes with both, because the
        // platform corrections pick the key partly by the character.
        return playFrames(
            frames,
            [&](char event) {
                if (event == 'd') {
                    machine->keyDown(code, charCode);
                } else {
                    machine->keyUp(code, charCode);
                }
            },
            [code] { return seen(code); });
    }
};

TEST_F(KrKeyboardTest, EventsBetweenStepsBecomeTheStatesTheNextStepsSee) {
    struct Case {
        const char* what;
        std::vector<std::string> frames;
        std::vector<std::string> expected;
    };
    // Only the state left at the step counts. Down then up in one step ends just released. Up then
    // down after holding reads just pressed again. With "dd", the first step already sees pressed,
    // because a down for a key already down moves it on to held.
    const Case cases[] = {
        {"press, hold, release",
         {"d", "", "u", ""},
         {"just pressed", "pressed", "just released", "released"}},
        {"press and release inside one step", {"du", ""}, {"just released", "released"}},
        {"a second down before the step (key repeat)", {"dd", ""}, {"pressed", "pressed"}},
        {"auto-repeat while held",
         {"d", "d", "d", "u"},
         {"just pressed", "pressed", "pressed", "just released"}},
        {"released and pressed again inside one step",
         {"d", "", "ud", ""},
         {"just pressed", "pressed", "just pressed", "pressed"}},
        {"an up for a key that was never down", {"u", ""}, {"released", "released"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset the previous case's last state would carry into the first frame of
        // the next case.
        KrG::keys->reset();
        EXPECT_EQ(play(KrKey::SPACE, c.frames, ' '), c.expected);
    }
}

TEST_F(KrKeyboardTest, FirstAndAnyQueriesFollowTheKeyStates) {
    std::vector<std::string> firstJust;
    std::vector<std::string> first;
    std::vector<std::string> firstReleased;
    // The look callback runs once per frame's update step, so each vector gains one entry per
    // frame.
    look = [&] {
        firstJust.push_back(KrG::keys->firstJustPressed());
        first.push_back(KrG::keys->firstPressed());
        firstReleased.push_back(KrG::keys->firstJustReleased());
    };
    // Both keys go down before the first frame, and A comes up before the second. RIGHT stays down
    // through all three.
    machine->keyDown(kit::Keyboard::RIGHT);
    machine->keyDown(kit::Keyboard::A, 'a');
    frame();
    machine->keyUp(kit::Keyboard::A, 'a');
    frame();
    frame();
    // Code order: RIGHT (39) before A (65); JUST_PRESSED keys are not "pressed" here.
    EXPECT_EQ(firstJust, (std::vector<std::string>{"RIGHT", "", ""}));
    EXPECT_EQ(first, (std::vector<std::string>{"", "RIGHT", "RIGHT"}));
    EXPECT_EQ(firstReleased, (std::vector<std::string>{"", "A", ""}));

    // getIsDown lists only keys still held; A, released two frames ago, is gone.
    const auto down = KrG::keys->getIsDown();
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0]->name, "RIGHT");
    // anyPressed matches "right" even though getKeyCode below is exact about case. "ANY" is no key
    // name here, and an empty list matches nothing.
    EXPECT_TRUE(KrG::keys->anyPressed({"up", "right"}));
    EXPECT_FALSE(KrG::keys->anyJustPressed({"RIGHT"}));
    EXPECT_FALSE(KrG::keys->anyPressed({"ANY"}));
    EXPECT_FALSE(KrG::keys->anyPressed({}));
    EXPECT_FALSE(KrG::keys->anyPressed({"NOSUCHKEY", "UP"}));
    EXPECT_TRUE(KrG::keys->pressed->ANY());
    EXPECT_FALSE(KrG::keys->justPressed->ANY());
    EXPECT_TRUE(KrG::keys->pressed->RIGHT());
    // RIGHT() and get_RIGHT() answer for the same key.
    EXPECT_TRUE(KrG::keys->pressed->get_RIGHT());
    EXPECT_FALSE(KrG::keys->pressed->LEFT());
    // Names are exact in the lookup and in the volume-key lists.
    EXPECT_EQ(KrG::keys->getKeyCode("RIGHT"), 39);
    EXPECT_EQ(KrG::keys->getKeyCode("right"), 0);
    EXPECT_TRUE(KrG::keys->inKeyArray({"RIGHT"}, 39));
    EXPECT_FALSE(KrG::keys->inKeyArray({"right"}, 39));
    // inKeyArray treats "ANY" as matching every code, even -1, while an empty list matches none.
    EXPECT_TRUE(KrG::keys->inKeyArray({"ANY"}, -1));
    EXPECT_FALSE(KrG::keys->inKeyArray({}, 39));
}

TEST_F(KrKeyboardTest, TheStatusTestAcceptsTheJustStatesForTheirSteadyOnes) {
    struct Case {
        std::int32_t current;
        std::int32_t asked;
        bool expected;
    };
    // Playback sets B's state directly, with no step. Asking for a steady state also accepts its
    // just form, the reverse never holds, and an opposite state never matches.
    const Case cases[] = {
        {KrKey::JUST_PRESSED, KrKey::PRESSED, true},   {KrKey::PRESSED, KrKey::JUST_PRESSED, false},
        {KrKey::JUST_RELEASED, KrKey::RELEASED, true}, {KrKey::RELEASED, KrKey::JUST_RELEASED, false},
        {KrKey::PRESSED, KrKey::PRESSED, true},        {KrKey::RELEASED, KrKey::RELEASED, true},
        {KrKey::JUST_PRESSED, KrKey::RELEASED, false},
    };
    for (const auto& c : cases) {
        KrG::keys->playback({kestrel::CodeValuePair(KrKey::B, c.current)});
        EXPECT_EQ(KrG::keys->checkStatus(KrKey::B, c.asked), c.expected) << c.current << " asked " << c.asked;
    }
}

TEST_F(KrKeyboardTest, TheKeyTableHasEveryNamedKeyAndOneSlashKey) {
    // keyList is indexed by code and has 302 slots, 94 of them named in keyLookup. Pinning the
    // sizes catches any key added to or dropped from the tables.
    EXPECT_EQ(KrG::keys->keyList().size(), 302u);
    EXPECT_EQ(KrG::keys->keyLookup().size(), 94u);
    EXPECT_EQ(KrG::keys->nativeCorrection().size(), 45u);
    EXPECT_EQ(KrG::keys->getKeyCode("SLASH"), 191);
    EXPECT_EQ(KrG::keys->getKeyCode("NUMPADSLASH"), 191);
    EXPECT_EQ(KrG::keys->keyList()[191]->name, "NUMPADSLASH");
    EXPECT_EQ(KrG::keys->keyList()[301]->name, "PRINTSCREEN");
}

TEST_F(KrKeyboardTest, PlatformCorrectionsRewriteTheCodeBeforeTheKeyIsFound) {
    struct Case {
        const char* what;
        int charCode;
        int keyCode;
        std::string firstJustPressed;
    };
    // One key code can stand for different keys depending on the character sent with it; 65 gives
    // END, A or NUMPADONE here. A code the corrections drop makes no key, so firstJustPressed
    // stays empty.
    const Case cases[] = {
        {"numeric-pad slash sent as O", 47, 79, "NUMPADSLASH"},
        {"main-block slash", '/', 191, "NUMPADSLASH"},
        {"END sent as a letter without a character", 0, 65, "END"},
        {"the letter A with its character", 'a', 65, "A"},
        {"a code that the corrections drop", 0, 69, ""},
        {"F1 sent as P without a character", 0, 80, "F1"},
        {"numeric-pad one sent as A with '1'", '1', 65, "NUMPADONE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KrG::keys->reset();
        std::string firstJust;
        look = [&] { firstJust = KrG::keys->firstJustPressed(); };
        machine->keyDown(c.keyCode, c.charCode);
        frame();
        EXPECT_EQ(firstJust, c.firstJustPressed);
        // Letting the key up through a frame means the next case starts with nothing just pressed.
        machine->keyUp(c.keyCode, c.charCode);
        frame();
        look = nullptr;
    }
    // Both slash getters read code 191, so one held slash shows in each.
    machine->keyDown(191, '/');
    frame();
    EXPECT_TRUE(KrG::keys->pressed->SLASH());
    EXPECT_TRUE(KrG::keys->pressed->NUMPADSLASH());
}

// Scripted input may leave out the character: the headless machine sends the one the real
// window sends, so a letter is not taken for the navigation or function key that the
// corrections make of a letter without one. Keys that make no character still send none.
TEST_F(KrKeyboardTest, ScriptedKeysWithoutACharacterReachTheKeyboardAsThemselves) {
    std::vector<int> codes;
    for (int i = 0; i < 26; ++i) {
        codes.push_back(kit::Keyboard::A + i);
    }
    for (int i = 0; i < 10; ++i) {
        codes.push_back(kit::Keyboard::NUMBER_0 + i);
        codes.push_back(kit::Keyboard::NUMPAD_0 + i);
    }
    for (int code : {kit::Keyboard::LEFT, kit::Keyboard::RIGHT, kit::Keyboard::UP, kit::Keyboard::DOWN,
                     kit::Keyboard::END, kit::Keyboard::HOME, kit::Keyboard::PAGE_UP, kit::Keyboard::F1,
                     kit::Keyboard::SPACE, kit::Keyboard::ESCAPE, kit::Keyboard::MINUS}) {
        codes.push_back(code);
    }
    for (int code : codes) {
        const std::string name = KrG::keys->keyList()[code]->name;
        SCOPED_TRACE(name);
        KrG::keys->reset();
        std::string firstJust;
        std::string state;
        look = [&] {
            firstJust = KrG::keys->firstJustPressed();
            state = seen(code);
        };
        // No character is passed, so the machine must supply the one a real window sends, or
        // letters would be corrected into other keys.
        machine->keyDown(code);
        frame();
        EXPECT_EQ(firstJust, name);
        EXPECT_EQ(state, "just pressed");
        machine->keyUp(code);
        frame();
        EXPECT_EQ(state, "just released");
        look = nullptr;
    }
}

TEST_F(KrKeyboardTest, PrintScreenIsAKeyButNotSeenByAny) {
    // PRINTSCREEN's code lies at or past KrKeyboard::TOTAL, so ANY skips it, yet its own getter
    // and firstJustPressed still find it.
    machine->keyDown(kit::Keyboard::PRINT_SCREEN);
    frame();
    EXPECT_TRUE(KrG::keys->justPressed->PRINTSCREEN());
    EXPECT_FALSE(KrG::keys->justPressed->ANY());
    EXPECT_EQ(KrG::keys->firstJustPressed(), "PRINTSCREEN");
}

TEST_F(KrKeyboardTest, CodesOutsideTheTableAreIgnoredAndReadAsNotPressed) {
    // Negatives, both int extremes, 0, and codes around and past the table's end must neither
    // index the table nor leave any state behind.
    const int codes[] = {-1, -2, INT_MIN, 0, 1, 255, 256, 300, 302, 303, 1000, 100000, INT_MAX};
    for (int code : codes) {
        SCOPED_TRACE(code);
        machine->keyDown(code);
        frame();
        for (std::int32_t status :
             {KrKey::JUST_RELEASED, KrKey::RELEASED, KrKey::PRESSED, KrKey::JUST_PRESSED}) {
            EXPECT_FALSE(KrG::keys->checkStatus(code, status));
        }
        EXPECT_FALSE(KrG::keys->pressed->check(code));
        EXPECT_FALSE(KrG::keys->pressed->ANY());
        EXPECT_EQ(KrG::keys->firstJustPressed(), "");
        machine->keyUp(code);
        frame();
    }
    // A key that does exist still works after all of them.
    machine->keyDown(kit::Keyboard::ENTER, 13);
    frame();
    EXPECT_TRUE(KrG::keys->justPressed->ENTER());
}

TEST_F(KrKeyboardTest, StateSwitchesAndFocusLossReleaseEveryKey) {
    std::vector<std::string> result;
    look = [&] { result.push_back(seen(KrKey::LEFT)); };
    // LEFT is just pressed, and the state switch releases it, so the new state sees released. A
    // fresh down gives just pressed, then pressed. The focus loss releases it again with no up
    // event, so it reads released after focus returns.
    machine->keyDown(kit::Keyboard::LEFT);
    frame();
    KrG::switchState(kestrel::make<kittest::ProbeState>());
    frame();
    machine->keyDown(kit::Keyboard::LEFT);
    frame();
    frame();
    machine->focusOut();
    frame(0); // paused: no update step runs while the focus is away
    machine->focusIn();
    frame();
    EXPECT_EQ(result,
              (std::vector<std::string>{"just pressed", "released", "just pressed", "pressed", "released"}));
}

TEST_F(KrKeyboardTest, ADisabledKeyboardIgnoresKeys) {
    // While disabled, neither game keys nor the volume keys are handled, so the volume stays put.
    KrG::keys->enabled = false;
    const double volume = KrG::sound->volume;
    machine->keyDown(kit::Keyboard::MINUS, '-');
    machine->keyUp(kit::Keyboard::MINUS, '-');
    machine->keyDown(kit::Keyboard::SPACE, ' ');
    frame();
    EXPECT_FALSE(KrG::keys->pressed->SPACE());
    EXPECT_FALSE(KrG::keys->justReleased->MINUS());
    EXPECT_DOUBLE_EQ(KrG::sound->volume, volume);
}

TEST_F(KrKeyboardTest, VolumeKeysChangeTheVolumeOnReleaseAndStoreIt) {
    struct Case {
        const char* what;
        int keyCode;
        int charCode;
        double volumeBefore;
        bool mutedBefore;
        double volumeAfter;
        bool mutedAfter;
    };
    // Minus and plus move the volume by 0.1, kept within 0 to 1, and plus also unmutes. Zero
    // toggles mute and leaves the volume alone. A is no volume key.
    const Case cases[] = {
        {"minus", kit::Keyboard::MINUS, '-', 0.5, false, 0.4, false},
        {"numeric-pad minus", kit::Keyboard::NUMPAD_SUBTRACT, '-', 0.5, false, 0.4, false},
        {"plus unmutes", kit::Keyboard::EQUAL, '=', 0.5, true, 0.6, false},
        {"numeric-pad plus stops at 1", kit::Keyboard::NUMPAD_ADD, '+', 0.95, false, 1.0, false},
        {"minus stops at 0", kit::Keyboard::MINUS, '-', 0.05, false, 0.0, false},
        {"zero mutes", kit::Keyboard::NUMBER_0, '0', 0.5, false, 0.5, true},
        {"numeric-pad zero unmutes", kit::Keyboard::NUMPAD_0, '0', 0.5, true, 0.5, false},
        {"another key", kit::Keyboard::A, 'a', 0.5, false, 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KrG::sound->muted = c.mutedBefore;
        KrG::sound->set_volume(c.volumeBefore);
        std::vector<double> handled;
        // The handler records what it is told: 0 while muted, otherwise the new volume.
        KrG::sound->volumeHandler = [&](double value) { handled.push_back(value); };
        machine->keyDown(c.keyCode, c.charCode);
        frame();
        // Nothing happens on the way down.
        EXPECT_DOUBLE_EQ(KrG::sound->volume, c.volumeBefore);
        machine->keyUp(c.keyCode, c.charCode);
        frame();
        EXPECT_NEAR(KrG::sound->volume, c.volumeAfter, 1e-9);
        EXPECT_EQ(KrG::sound->muted, c.mutedAfter);
        if (c.keyCode != kit::Keyboard::A) {
            ASSERT_EQ(handled.size(), 1u);
            EXPECT_NEAR(handled[0], c.mutedAfter ? 0.0 : c.volumeAfter, 1e-9);
            // The game sees the volume keys as keys too.
            EXPECT_EQ(KrG::keys->firstJustReleased(),
                      KrG::keys->keyList()[static_cast<std::size_t>(c.keyCode)]->name);
            // The tray shows the change; once it has slid out of view the settings are stored
            // in the save slot, where the next start reads them from.
            ASSERT_TRUE(game->soundTray);
            EXPECT_TRUE(game->soundTray->visible);
            // The 200-frame cap ends the loop if the tray never hides, and the check after it then
            // fails.
            for (int i = 0; i < 200 && game->soundTray->visible; ++i) {
                frame();
            }
            EXPECT_FALSE(game->soundTray->visible);
            // A fresh save bound to the same name reads back what the tray stored.
            auto slot = kestrel::make<kestrel::KrSave>();
            ASSERT_TRUE(slot->bind("kestrel"));
            EXPECT_NEAR(slot->data.get("volume").asNumber(), c.volumeAfter, 1e-9);
            EXPECT_EQ(slot->data.get("mute").asBool(), c.mutedAfter);
        } else {
            EXPECT_TRUE(handled.empty());
        }
        // The handler captures this iteration's vector by reference, so it must be cleared before
        // that vector goes out of scope.
        KrG::sound->volumeHandler = nullptr;
    }
}

TEST_F(KrKeyboardTest, AMuteListHoldingAnyMakesEveryReleaseToggleMute) {
    KrG::sound->muted = false;
    // With ANY in the mute list, every release toggles mute: A mutes, then a bare up with a
    // dropped code unmutes.
    KrG::sound->muteKeys = {"ANY"};
    machine->keyDown(kit::Keyboard::A, 'a');
    machine->keyUp(kit::Keyboard::A, 'a');
    frame();
    EXPECT_TRUE(KrG::sound->muted);
    // Even an event whose code the corrections drop.
    machine->keyUp(69, 0);
    frame();
    EXPECT_FALSE(KrG::sound->muted);
}

// The volume handler runs on the mute key and may put another handler in its place.
TEST_F(KrKeyboardTest, AVolumeHandlerMayReplaceItselfOnTheMuteKey) {
    std::vector<std::string> told;
    KrG::sound->muted = false;
    KrG::sound->muteKeys = {"A"};
    // It pushes its captured name after replacing itself, so this case needs the handler being run
    // to stay alive through its own replacement.
    KrG::sound->volumeHandler = [&told, name = std::string("first")](double) {
        KrG::sound->volumeHandler = [&told](double) { told.push_back("second"); };
        told.push_back(name);
    };
    for (int press = 0; press < 2; ++press) {
        machine->keyDown(kit::Keyboard::A, 'a');
        machine->keyUp(kit::Keyboard::A, 'a');
        frame();
    }
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
    KrG::sound->volumeHandler = nullptr;
}

struct VolumeKey {
    const char* name;
    int keyCode;
    int charCode;
    double volumeAfter;
    bool mutedAfter;
};

// Each entry starts from volume 0.5, unmuted, and gives the volume and mute the key's release
// should leave.
const VolumeKey VOLUME_KEYS[] = {
    {"MINUS", kit::Keyboard::MINUS, '-', 0.4, false},
    {"PLUS", kit::Keyboard::EQUAL, '=', 0.6, false},
    {"ZERO", kit::Keyboard::NUMBER_0, '0', 0.5, true},
};

// The volume handler is the game's: on any volume key it may give the game another keyboard or
// another sound front end. The release still ends as usual (the volume set on the front end the
// key was read with, the key released), and the devices in place take the next keys.
TEST_F(KrKeyboardTest, AVolumeHandlerMayReplaceTheKeyboardOrTheSoundFrontEnd) {
    for (const bool replacesKeys : {true, false}) {
        for (const VolumeKey& key : VOLUME_KEYS) {
            SCOPED_TRACE(std::string(key.name) + (replacesKeys ? ", keyboard replaced" : ", sound replaced"));
            KrG::sound->muted = false;
            KrG::sound->set_volume(0.5);
            std::weak_ptr<kestrel::SoundFrontEnd> sound = KrG::sound;
            std::weak_ptr<KrKeyboard> keys = KrG::keys;
            std::vector<double> told;
            // The handler swaps either the global keyboard, in the input front end's list too, or
            // the global sound front end. The weak pointers taken above then show whether the old
            // one was freed.
            KrG::sound->volumeHandler = [&told, replacesKeys](double value) {
                told.push_back(value);
                if (replacesKeys) {
                    auto next = kestrel::make<KrKeyboard>();
                    KrG::inputs->replace(KrG::keys, next);
                    KrG::keys = next;
                } else {
                    KrG::sound = kestrel::make<kestrel::SoundFrontEnd>();
                }
            };
            machine->keyDown(key.keyCode, key.charCode);
            frame();
            machine->keyUp(key.keyCode, key.charCode);
            frame();
            EXPECT_EQ(told, (std::vector<double>{key.mutedAfter ? 0.0 : key.volumeAfter}));
            // The replaced device must be gone once the frame ends, so nothing else may still hold
            // it.
            EXPECT_TRUE((replacesKeys ? keys.expired() : sound.expired()));
            if (replacesKeys) {
                // Only when the keyboard is replaced does KrG::sound still name the front end the
                // volume was set on.
                EXPECT_NEAR(KrG::sound->volume, key.volumeAfter, 1e-9);
                EXPECT_EQ(KrG::sound->muted, key.mutedAfter);
            }
            KrG::sound->volumeHandler = nullptr;
            // The next A press and release must reach whichever keyboard is in place now.
            machine->keyDown(kit::Keyboard::A, 'a');
            frame();
            EXPECT_TRUE(KrG::keys->justPressed->A());
            machine->keyUp(kit::Keyboard::A, 'a');
            frame();
            EXPECT_TRUE(KrG::keys->justReleased->A());
        }
    }
}

// A volume handler's error reaches whoever sent the key; the keyboard takes the next keys as usual.
TEST_F(KrKeyboardTest, AVolumeHandlerThatRaisesLeavesTheKeyboardWorking) {
    for (const VolumeKey& key : VOLUME_KEYS) {
        SCOPED_TRACE(key.name);
        KrG::sound->muted = false;
        KrG::sound->set_volume(0.5);
        bool raise = true;
        std::vector<double> told;
        KrG::sound->volumeHandler = [&raise, &told](double value) {
            if (raise) {
                raise = false;
                throw kit::Error("the volume handler failed");
            }
            told.push_back(value);
        };
        // The release goes straight to onKeyUp outside a frame, so the handler's throw reaches
        // this test.
        const kit::KeyboardEvent release(kit::KeyboardEvent::KEY_UP, key.charCode, key.keyCode);
        EXPECT_THROW(KrG::keys->onKeyUp(release), kit::Error);
        KrG::sound->muted = false;
        // The handler hears this set_volume, which is the first 0.5 it records; the key's own
        // value follows.
        KrG::sound->set_volume(0.5);
        machine->keyDown(key.keyCode, key.charCode);
        frame();
        machine->keyUp(key.keyCode, key.charCode);
        frame();
        EXPECT_EQ(told, (std::vector<double>{0.5, key.mutedAfter ? 0.0 : key.volumeAfter}));
        // The release after the failure ends as usual, with the key just released.
        EXPECT_TRUE(KrG::keys->checkStatus(key.keyCode, KrKey::JUST_RELEASED));
        KrG::sound->volumeHandler = nullptr;
    }
}

class CountingKeyboard : public KrKeyboard {
public:
    int events = 0;
    // Counts each down, then passes it on so the base keyboard still updates its states.
    void onKeyDown(const kit::KeyboardEvent& e) override {
        ++events;
        KrKeyboard::onKeyDown(e);
    }
};

TEST_F(KrKeyboardTest, ADestroyedOrDroppedKeyboardHearsNoMoreEvents) {
    // A made keyboard hears the stage's events alongside KrG::keys, so it counts the A down.
    auto counting = kestrel::make<CountingKeyboard>();
    machine->keyDown(kit::Keyboard::A, 'a');
    frame();
    EXPECT_EQ(counting->events, 1);
    // After destroy it neither counts events nor keeps key state.
    counting->destroy();
    machine->keyDown(KrKey::B, 'b');
    frame();
    EXPECT_EQ(counting->events, 1);
    EXPECT_FALSE(counting->checkStatus(KrKey::B, KrKey::PRESSED));
    // Dropped without a destroy: the stage must not call into the freed keyboard.
    auto dropped = kestrel::make<CountingKeyboard>();
    dropped.reset();
    machine->keyDown(KrKey::C, 'c');
    frame();
    EXPECT_TRUE(KrG::keys->justPressed->C());
}

TEST_F(KrKeyboardTest, RecordListsTheKeysThatAreNotReleasedBelowCode256) {
    // record answers null while no key below code 256 is held.
    EXPECT_EQ(KrG::keys->record(), nullptr);
    machine->keyDown(KrKey::PRINTSCREEN);
    frame();
    EXPECT_EQ(KrG::keys->record(), nullptr) << "301 lies beyond the recorded codes";
    machine->keyDown(KrKey::RIGHT);
    machine->keyDown(KrKey::SPACE, ' ');
    frame();
    machine->keyUp(KrKey::RIGHT);
    machine->keyDown(KrKey::Z, 'z');
    frame();
    std::shared_ptr<kestrel::FrameRecord::KeyList> pairs = KrG::keys->record();
    ASSERT_NE(pairs, nullptr);
    // SPACE has been held for two steps, RIGHT went up this step and Z went down this step. The
    // pairs come in code order, and the held PRINTSCREEN is left out.
    EXPECT_EQ(*pairs,
              (kestrel::FrameRecord::KeyList{kestrel::CodeValuePair(KrKey::SPACE, KrKey::PRESSED),
                                             kestrel::CodeValuePair(KrKey::RIGHT, KrKey::JUST_RELEASED),
                                             kestrel::CodeValuePair(KrKey::Z, KrKey::JUST_PRESSED)}));
}

TEST_F(KrKeyboardTest, PlaybackSetsTheStatesAndLeavesLastAlone) {
    // Held through two steps: pressed now and in the step before.
    KrG::keys->updateKeyStates(KrKey::X, true);
    KrG::keys->update();
    KrG::keys->update();
    ASSERT_EQ(KrG::keys->keyList()[KrKey::X]->last, KrKey::PRESSED);
    // Playback writes only current, so X's last stays PRESSED. Codes without a key are skipped
    // without error, and NUMPADSLASH sets the shared slash code.
    KrG::keys->playback({kestrel::CodeValuePair(KrKey::X, KrKey::JUST_RELEASED),
                         kestrel::CodeValuePair(-5, 2), kestrel::CodeValuePair(255, 2),
                         kestrel::CodeValuePair(100000, 2),
                         kestrel::CodeValuePair(KrKey::NUMPADSLASH, KrKey::PRESSED)});
    EXPECT_EQ(KrG::keys->keyList()[KrKey::X]->current, KrKey::JUST_RELEASED);
    EXPECT_EQ(KrG::keys->keyList()[KrKey::X]->last, KrKey::PRESSED);
    EXPECT_TRUE(KrG::keys->pressed->SLASH());
    EXPECT_EQ(KrG::keys->firstPressed(), "NUMPADSLASH");
}

} // namespace
