/*
 * Checks that each named getter of KrKeyList reads only its own key in the keyboard's pressed,
 * justPressed and justReleased lists, and that check() answers false for codes with no key.
 * everyGetter builds a table from the KR_KEY_LIST_NAMES macro, pairing each name's string with its
 * get_ member pointer and its KrKey code. The test therefore follows whatever that list holds. The
 * InputSceneTest fixture provides KrG::keys, which each case resets before it holds one key.
 */
#include "kestrel/input/keyboard/KrKeyList.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrKey;
using kestrel::KrKeyList;

struct Getter {
    std::string name;
    bool (KrKeyList::*get)() const;
    std::int32_t code;
};

std::vector<Getter> everyGetter() {
    std::vector<Getter> getters;
// Each expansion stringizes NAME and pastes get_ onto it, so a name without a matching getter or
// KrKey constant fails to compile.
#define KR_TEST_GETTER(NAME) getters.push_back({#NAME, &KrKeyList::get_##NAME, KrKey::NAME});
    KR_KEY_LIST_NAMES(KR_TEST_GETTER)
#undef KR_TEST_GETTER
    return getters;
}

class KrKeyListTest : public kittest::InputSceneTest {};

TEST_F(KrKeyListTest, EachGetterAnswersForItsOwnKeyOnly) {
    const std::vector<Getter> getters = everyGetter();
    ASSERT_EQ(getters.size(), 94u);
    for (const Getter& held : getters) {
        SCOPED_TRACE(held.name);
        KrG::keys->reset();
        // updateKeyStates with true makes the key just pressed without a step. That is why pressed
        // and justPressed agree below and justReleased stays false.
        KrG::keys->updateKeyStates(held.code, true);
        EXPECT_EQ(KrG::keys->getKeyCode(held.name), held.code);
        for (const Getter& asked : getters) {
            // The two slash keys are one key.
            const bool expected = asked.code == held.code;
            // ->* binds looser than the call, so the pointer-to-member expression needs its own
            // parentheses.
            EXPECT_EQ((KrG::keys->pressed.get()->*asked.get)(), expected) << "asked " << asked.name;
            EXPECT_EQ((KrG::keys->justPressed.get()->*asked.get)(), expected) << "asked " << asked.name;
            EXPECT_FALSE((KrG::keys->justReleased.get()->*asked.get)()) << "asked " << asked.name;
        }
        // ANY answers only for codes below KrKeyboard::TOTAL, so a key at or past it is held
        // without ANY seeing it.
        EXPECT_EQ(KrG::keys->pressed->ANY(), held.code < kestrel::KrKeyboard::TOTAL);
    }
}

TEST_F(KrKeyListTest, CheckAnswersFalseForCodesWithoutAKey) {
    // Zero, a negative code, codes at and past the table's end and a very large code all answer
    // false rather than reading outside the table.
    for (std::int32_t code : {-1, 0, 1, 255, 256, 302, 1 << 30}) {
        EXPECT_FALSE(KrG::keys->pressed->check(code)) << code;
        EXPECT_FALSE(KrG::keys->justReleased->check(code)) << code;
    }
    // A list built for RELEASED matches every key at rest, so SPACE and ANY answer true with
    // nothing held.
    KrKeyList released(KrKey::RELEASED);
    EXPECT_TRUE(released.SPACE());
    EXPECT_TRUE(released.ANY());
}

} // namespace
