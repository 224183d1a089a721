/*
 * Key-list queries: each is one call into the global keyboard's status check with the list's own
 * input state. The name macro stamps out one getter per key name, and the any-key query scans the
 * codes; with no global keyboard every answer is false.
 */
#include "kestrel/input/keyboard/KrKeyList.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"

namespace kestrel {

#define KR_KEY_LIST_DEFINE(NAME)                                                                             \
    bool KrKeyList::get_##NAME() const {                                                                     \
        return check(KrKey::NAME);                                                                           \
    }
KR_KEY_LIST_NAMES(KR_KEY_LIST_DEFINE)
#undef KR_KEY_LIST_DEFINE

bool KrKeyList::get_ANY() const {
    if (!KrG::keys) {
        return false;
    }
    // The scan runs downward, and the first code found in the state ends it.
    for (std::int32_t code = KrKeyboard::TOTAL - 1; code >= 0; --code) {
        if (KrG::keys->checkStatus(code, checkStatus)) {
            return true;
        }
    }
    return false;
}

bool KrKeyList::check(std::int32_t KeyCode) const {
    // The lists read the engine's keyboard, whichever keyboard made them.
    return KrG::keys && KrG::keys->checkStatus(KeyCode, checkStatus);
}

} // namespace kestrel
