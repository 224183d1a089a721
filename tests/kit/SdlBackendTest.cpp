#include "kit/SdlBackend.hpp"

#include "kit/Keyboard.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using kit::SdlBackend;

TEST(SdlBackendTest, KeysMapToTheCodesTheEngineExpects) {
    // Scancodes are USB usage ids.
    struct Row {
        const char* name;
        int scancode;
        int keyCode;
    };
    const Row rows[] = {
        {"A", 4, 65},
        {"Z", 29, 90},
        {"0", 39, 48},
        {"9", 38, 57},
        {"KP_0", 98, 96},
        {"KP_9", 97, 105},
        {"F1", 58, 112},
        {"F12", 69, 123},
        {"ESCAPE", 41, 27},
        {"RETURN", 40, 13},
        {"KP_ENTER", 88, 13},
        {"SPACE", 44, 32},
        {"LEFT", 80, 37},
        {"UP", 82, 38},
        {"RIGHT", 79, 39},
        {"DOWN", 81, 40},
        {"MINUS", 45, 189},
        {"EQUALS", 46, 187},
        {"KP_MINUS", 86, 109},
        {"KP_PLUS", 87, 107},
        {"SLASH", 56, 191},
        {"KP_DIVIDE", 84, 191},
        {"PRINTSCREEN", 70, 301},
        {"LSHIFT", 225, 16},
        {"RCTRL", 228, 17},
        {"DELETE", 76, 46},
        {"PAGEUP", 75, 33},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SdlBackend::keyCodeFor(row.scancode), row.keyCode);
    }
}

TEST(SdlBackendTest, CharacterCodesFollowShiftAndCapsLock) {
    EXPECT_EQ(SdlBackend::charCodeFor(4, 'a', false, false), 'a');
    EXPECT_EQ(SdlBackend::charCodeFor(4, 'a', true, false), 'A');
    EXPECT_EQ(SdlBackend::charCodeFor(4, 'a', true, true), 'a');
    EXPECT_EQ(SdlBackend::charCodeFor(30, '1', true, false), '!');
    EXPECT_EQ(SdlBackend::charCodeFor(93, 0, false, false), '5');
    EXPECT_EQ(SdlBackend::charCodeFor(40, '\r', false, false), 13);
    EXPECT_EQ(SdlBackend::charCodeFor(62, 0x4000003E, false, false), 0);
}

// The engine's keyboard rewrites some (char code, key code) pairs that other platforms send;
// no key of this back end may produce one of them, whatever the modifiers.
TEST(SdlBackendTest, NoKeyProducesAPairTheKeyboardWouldRewrite) {
    const std::set<std::string> rewritten = {
        "0_64",   "0_65",  "0_67",   "0_69",  "0_73",   "0_266", "123_222", "125_187", "126_233",
        "0_80",   "0_81",  "0_82",   "0_83",  "0_84",   "0_85",  "0_86",    "0_87",    "0_88",
        "0_89",   "0_90",  "48_224", "49_38", "50_233", "51_34", "52_222",  "53_40",   "54_189",
        "55_232", "56_95", "57_231", "48_64", "49_65",  "50_66", "51_67",   "52_68",   "53_69",
        "54_70",  "55_71", "56_72",  "57_73", "43_75",  "45_77", "47_79",   "46_78",   "42_74"};
    for (int scancode = 0; scancode < SdlBackend::SCANCODE_COUNT; ++scancode) {
        const int keyCode = SdlBackend::keyCodeFor(scancode);
        for (bool shift : {false, true}) {
            for (bool caps : {false, true}) {
                const int charCode = SdlBackend::defaultCharCodeFor(scancode, shift, caps);
                const std::string pair = std::to_string(charCode) + "_" + std::to_string(keyCode);
                EXPECT_EQ(rewritten.count(pair), 0u) << "scancode " << scancode << ": " << pair;
            }
        }
    }
}

// Whatever character a layout puts on a key (none, one beyond ASCII, a letter), a key that
// makes a character on a US layout always carries one, and a letter key always its letter: the
// engine's keyboard reads a letter without a character as a navigation key.
TEST(SdlBackendTest, PrintableKeysAlwaysCarryACharacter) {
    struct Row {
        const char* name;
        int scancode;
    };
    const Row printable[] = {{"A", 4},          {"Q", 20},         {"Z", 29},      {"1", 30},
                             {"0", 39},         {"MINUS", 45},     {"EQUALS", 46}, {"SLASH", 56},
                             {"SPACE", 44},     {"KP_0", 98},      {"KP_5", 93},   {"KP_PLUS", 87},
                             {"SEMICOLON", 51}, {"APOSTROPHE", 52}};
    const int layoutKeycodes[] = {0, 0xE9 /* e acute */, 0x40000059 /* a keypad symbol */, 'q', '&', 0x20AC};
    for (const auto& row : printable) {
        for (int keycode : layoutKeycodes) {
            for (bool shift : {false, true}) {
                SCOPED_TRACE(std::string(row.name) + " keycode " + std::to_string(keycode) +
                             (shift ? " shifted" : ""));
                const int charCode = SdlBackend::charCodeFor(row.scancode, keycode, shift, false);
                EXPECT_GE(charCode, 32);
                EXPECT_LT(charCode, 127);
                const int keyCode = SdlBackend::keyCodeFor(row.scancode);
                if (keyCode >= kit::Keyboard::A && keyCode < kit::Keyboard::A + 26) {
                    EXPECT_TRUE(charCode == 'a' + (keyCode - kit::Keyboard::A) ||
                                charCode == 'A' + (keyCode - kit::Keyboard::A) ||
                                (keycode == 'q' && (charCode == 'q' || charCode == 'Q')));
                }
            }
        }
    }
    // Keys without a character keep none.
    EXPECT_EQ(SdlBackend::charCodeFor(82 /* UP */, 0x40000052, false, false), 0);
    EXPECT_EQ(SdlBackend::charCodeFor(225 /* LSHIFT */, 0x400000E1, true, false), 0);
    // Scancodes SDL does not name, or none at all, map to no key.
    for (int scancode : {-1, 0, 3, 300, 511, 512, 100000}) {
        EXPECT_EQ(SdlBackend::keyCodeFor(scancode), 0) << scancode;
        EXPECT_EQ(SdlBackend::charCodeFor(scancode, 'a', false, false), 0) << scancode;
    }
}

} // namespace
