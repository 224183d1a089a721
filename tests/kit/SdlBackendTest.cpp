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

} // namespace
