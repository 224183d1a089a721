/*
 * Tracks keyboard state: construct fills a code-indexed key table, a name-to-code map and a map of
 * per-platform code corrections, then hooks the stage's key events. Each event's code is corrected
 * and folded into its key's current state; a release may first change the global volume or mute.
 * update must run once per step after the events: it promotes a one-step state that has already
 * lasted one update and copies current into last. Queries read current, and record and playback
 * copy it to and from replay frames.
 */
#include "kestrel/input/keyboard/KrKeyboard.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyList.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/system/replay/CodeValuePair.hpp"
#include "kestrel/system/ui/KrSoundTray.hpp"
#include "kit/KeyboardEvent.hpp"
#include "kit/Lib.hpp"
#include "kit/Stage.hpp"

#include <cctype>
#include <functional>
#include <memory>
#include <utility>

namespace kestrel {

namespace {

struct KeyRow {
    const char* name;
    std::int32_t code;
};

// The order decides which key owns a shared code: NUMPADSLASH, added after SLASH, owns 191.
constexpr KeyRow KEYS[] = {
    {"A", KrKey::A},
    {"B", KrKey::B},
    {"C", KrKey::C},
    {"D", KrKey::D},
    {"E", KrKey::E},
    {"F", KrKey::F},
    {"G", KrKey::G},
    {"H", KrKey::H},
    {"I", KrKey::I},
    {"J", KrKey::J},
    {"K", KrKey::K},
    {"L", KrKey::L},
    {"M", KrKey::M},
    {"N", KrKey::N},
    {"O", KrKey::O},
    {"P", KrKey::P},
    {"Q", KrKey::Q},
    {"R", KrKey::R},
    {"S", KrKey::S},
    {"T", KrKey::T},
    {"U", KrKey::U},
    {"V", KrKey::V},
    {"W", KrKey::W},
    {"X", KrKey::X},
    {"Y", KrKey::Y},
    {"Z", KrKey::Z},
    {"ZERO", KrKey::ZERO},
    {"ONE", KrKey::ONE},
    {"TWO", KrKey::TWO},
    {"THREE", KrKey::THREE},
    {"FOUR", KrKey::FOUR},
    {"FIVE", KrKey::FIVE},
    {"SIX", KrKey::SIX},
    {"SEVEN", KrKey::SEVEN},
    {"EIGHT", KrKey::EIGHT},
    {"NINE", KrKey::NINE},
    {"NUMPADZERO", KrKey::NUMPADZERO},
    {"NUMPADONE", KrKey::NUMPADONE},
    {"NUMPADTWO", KrKey::NUMPADTWO},
    {"NUMPADTHREE", KrKey::NUMPADTHREE},
    {"NUMPADFOUR", KrKey::NUMPADFOUR},
    {"NUMPADFIVE", KrKey::NUMPADFIVE},
    {"NUMPADSIX", KrKey::NUMPADSIX},
    {"NUMPADSEVEN", KrKey::NUMPADSEVEN},
    {"NUMPADEIGHT", KrKey::NUMPADEIGHT},
    {"NUMPADNINE", KrKey::NUMPADNINE},
    {"PAGEUP", KrKey::PAGEUP},
    {"PAGEDOWN", KrKey::PAGEDOWN},
    {"HOME", KrKey::HOME},
    {"END", KrKey::END},
    {"INSERT", KrKey::INSERT},
    {"F1", KrKey::F1},
    {"F2", KrKey::F2},
    {"F3", KrKey::F3},
    {"F4", KrKey::F4},
    {"F5", KrKey::F5},
    {"F6", KrKey::F6},
    {"F7", KrKey::F7},
    {"F8", KrKey::F8},
    {"F9", KrKey::F9},
    {"F10", KrKey::F10},
    {"F11", KrKey::F11},
    {"F12", KrKey::F12},
    {"ESCAPE", KrKey::ESCAPE},
    {"MINUS", KrKey::MINUS},
    {"PLUS", KrKey::PLUS},
    {"DELETE", KrKey::DELETE},
    {"BACKSPACE", KrKey::BACKSPACE},
    {"LBRACKET", KrKey::LBRACKET},
    {"RBRACKET", KrKey::RBRACKET},
    {"BACKSLASH", KrKey::BACKSLASH},
    {"CAPSLOCK", KrKey::CAPSLOCK},
    {"SEMICOLON", KrKey::SEMICOLON},
    {"QUOTE", KrKey::QUOTE},
    {"ENTER", KrKey::ENTER},
    {"SHIFT", KrKey::SHIFT},
    {"COMMA", KrKey::COMMA},
    {"PERIOD", KrKey::PERIOD},
    {"SLASH", KrKey::SLASH},
    {"NUMPADSLASH", KrKey::NUMPADSLASH},
    {"GRAVEACCENT", KrKey::GRAVEACCENT},
    {"CONTROL", KrKey::CONTROL},
    {"ALT", KrKey::ALT},
    {"SPACE", KrKey::SPACE},
    {"UP", KrKey::UP},
    {"DOWN", KrKey::DOWN},
    {"LEFT", KrKey::LEFT},
    {"RIGHT", KrKey::RIGHT},
    {"TAB", KrKey::TAB},
    {"PRINTSCREEN", KrKey::PRINTSCREEN},
    {"NUMPADMULTIPLY", KrKey::NUMPADMULTIPLY},
    {"NUMPADMINUS", KrKey::NUMPADMINUS},
    {"NUMPADPLUS", KrKey::NUMPADPLUS},
    {"NUMPADPERIOD", KrKey::NUMPADPERIOD},
};

// Codes other platforms deliver for some keys, by "charCode_keyCode" of the event.
constexpr KeyRow CORRECTIONS[] = {
    {"0_64", 45},     {"0_65", 35},     {"0_67", 34},     {"0_69", -1},   {"0_73", 33},   {"0_266", 46},
    {"123_222", 219}, {"125_187", 221}, {"126_233", 192}, {"0_80", 112},  {"0_81", 113},  {"0_82", 114},
    {"0_83", 115},    {"0_84", 116},    {"0_85", 117},    {"0_86", 118},  {"0_87", 119},  {"0_88", 120},
    {"0_89", 121},    {"0_90", 122},    {"48_224", 48},   {"49_38", 49},  {"50_233", 50}, {"51_34", 51},
    {"52_222", 52},   {"53_40", 53},    {"54_189", 54},   {"55_232", 55}, {"56_95", 56},  {"57_231", 57},
    {"48_64", 96},    {"49_65", 97},    {"50_66", 98},    {"51_67", 99},  {"52_68", 100}, {"53_69", 101},
    {"54_70", 102},   {"55_71", 103},   {"56_72", 104},   {"57_73", 105}, {"43_75", 107}, {"45_77", 109},
    {"47_79", 191},   {"46_78", 110},   {"42_74", 106},
};

// Upper-cases byte by byte for checkKeyStatus; each char goes through unsigned char because
// std::toupper is undefined for negative values other than EOF.
std::string upperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

KrKeyboard::~KrKeyboard() {
    // The stage's listeners hold this keyboard: they must not outlive it.
    removeListeners();
}

// Both tables are cleared before refilling, so they hold exactly the rows below. Keys are added in
// table order, which is what lets a later row take over a shared slot.
void KrKeyboard::construct() {
    enabled = true;
    _keyLookup.clear();
    _keyList.clear();
    for (const KeyRow& row : KEYS) {
        addKey(row.name, row.code);
    }
    _nativeCorrection.clear();
    // emplace keeps the first entry for a repeated lookup text; a correction of -1 yields a
    // negative code that keyAt rejects, so such an event changes no key.
    for (const KeyRow& row : CORRECTIONS) {
        _nativeCorrection.emplace(row.name, row.code);
    }
    // Without a stage no listeners are added: the key table and lists still exist, but only
    // playback or direct calls change key states.
    if (std::shared_ptr<kit::Stage> stage = kit::Lib::stage()) {
        _stage = stage;
        _keyDownListener = stage->addEventListener(kit::KeyboardEvent::KEY_DOWN, [this](kit::Event& e) {
            onKeyDown(static_cast<const kit::KeyboardEvent&>(e));
        });
        _keyUpListener = stage->addEventListener(kit::KeyboardEvent::KEY_UP, [this](kit::Event& e) {
            onKeyUp(static_cast<const kit::KeyboardEvent&>(e));
        });
    }
    pressed = std::make_shared<KrKeyList>(KrKey::PRESSED);
    justPressed = std::make_shared<KrKeyList>(KrKey::JUST_PRESSED);
    justReleased = std::make_shared<KrKeyList>(KrKey::JUST_RELEASED);
}

KrKey* KrKeyboard::keyAt(std::int32_t KeyCode) const {
    if (KeyCode < 0 || static_cast<std::size_t>(KeyCode) >= _keyList.size()) {
        return nullptr;
    }
    return _keyList[static_cast<std::size_t>(KeyCode)].get();
}

bool KrKeyboard::anyPressed(const std::vector<std::string>& KeyArray) const {
    return checkKeyStatus(KeyArray, KrKey::PRESSED);
}

bool KrKeyboard::anyJustPressed(const std::vector<std::string>& KeyArray) const {
    return checkKeyStatus(KeyArray, KrKey::JUST_PRESSED);
}

bool KrKeyboard::anyJustReleased(const std::vector<std::string>& KeyArray) const {
    return checkKeyStatus(KeyArray, KrKey::JUST_RELEASED);
}

std::string KrKeyboard::firstWithState(std::int32_t State) const {
    for (const std::shared_ptr<KrKey>& key : _keyList) {
        if (key && key->current == State) {
            return key->name;
        }
    }
    return "";
}

std::string KrKeyboard::firstPressed() const {
    return firstWithState(KrKey::PRESSED);
}

std::string KrKeyboard::firstJustPressed() const {
    return firstWithState(KrKey::JUST_PRESSED);
}

std::string KrKeyboard::firstJustReleased() const {
    return firstWithState(KrKey::JUST_RELEASED);
}

bool KrKeyboard::checkStatus(std::int32_t KeyCode, std::int32_t Status) const {
    const KrKey* key = keyAt(KeyCode);
    if (key == nullptr) {
        return false;
    }
    // The widening goes one way only: asked for JUST_PRESSED, a PRESSED key gives false, and asked
    // for JUST_RELEASED, a RELEASED key gives false.
    return key->current == Status || (Status == KrKey::PRESSED && key->current == KrKey::JUST_PRESSED) ||
           (Status == KrKey::RELEASED && key->current == KrKey::JUST_RELEASED);
}

std::int32_t KrKeyboard::getKeyCode(const std::string& KeyName) const {
    const auto found = _keyLookup.find(KeyName);
    // Unknown names give 0, so callers then ask about slot 0, which answers false unless some key
    // was added with code 0.
    return found == _keyLookup.end() ? 0 : found->second;
}

std::vector<std::shared_ptr<KrKey>> KrKeyboard::getIsDown() const {
    std::vector<std::shared_ptr<KrKey>> down;
    for (const std::shared_ptr<KrKey>& key : _keyList) {
        // States above RELEASED count as down, the same test updateKeyStates uses; the returned
        // pointers share the live keys.
        if (key && key->current > KrKey::RELEASED) {
            down.push_back(key);
        }
    }
    return down;
}

// Afterwards every code reads as keyless, so all checks are false and any late event changes
// nothing; the key lists and the enabled flag stay as they are.
void KrKeyboard::destroy() {
    removeListeners();
    _keyList.clear();
    _keyLookup.clear();
}

void KrKeyboard::removeListeners() {
    // The stage may already be gone, leaving nothing to remove. Clearing the weak reference makes
    // a second call, from the destructor after destroy, do nothing.
    if (std::shared_ptr<kit::Stage> stage = _stage.lock()) {
        stage->removeEventListener(kit::KeyboardEvent::KEY_DOWN, _keyDownListener);
        stage->removeEventListener(kit::KeyboardEvent::KEY_UP, _keyUpListener);
    }
    _stage.reset();
}

void KrKeyboard::reset() {
    for (const std::shared_ptr<KrKey>& key : _keyList) {
        if (key) {
            // last is cleared too, so the next update finds no stale one-step state to promote.
            key->current = KrKey::RELEASED;
            key->last = KrKey::RELEASED;
        }
    }
}

void KrKeyboard::addKey(const std::string& KeyName, std::int32_t KeyCode) {
    if (KeyCode < 0) {
        return;
    }
    // The name map gains the name even when the slot is taken over: SLASH and NUMPADSLASH both map
    // to 191, and the slot holds the NUMPADSLASH key, so asking for SLASH reads that key.
    _keyLookup[KeyName] = KeyCode;
    const auto slot = static_cast<std::size_t>(KeyCode);
    if (slot >= _keyList.size()) {
        _keyList.resize(slot + 1);
    }
    _keyList[slot] = std::make_shared<KrKey>(KeyName);
}

void KrKeyboard::update() {
    for (const std::shared_ptr<KrKey>& key : _keyList) {
        if (!key) {
            continue;
        }
        // A one-step state is promoted only when last already holds it, on the second update after
        // the event. Trace: key down sets JUST_PRESSED; the next update sees last RELEASED, keeps
        // JUST_PRESSED and sets last; the game reads JUST_PRESSED that step; the following update
        // makes it PRESSED.
        if (key->last == KrKey::JUST_RELEASED && key->current == KrKey::JUST_RELEASED) {
            key->current = KrKey::RELEASED;
        } else if (key->last == KrKey::JUST_PRESSED && key->current == KrKey::JUST_PRESSED) {
            key->current = KrKey::PRESSED;
        }
        key->last = key->current;
    }
}

bool KrKeyboard::checkKeyStatus(const std::vector<std::string>& KeyArray, std::int32_t Status) const {
    for (const std::string& name : KeyArray) {
        // Names are upper-cased first, so "space" finds SPACE; an unknown name falls to code 0
        // through getKeyCode.
        if (checkStatus(getKeyCode(upperCase(name)), Status)) {
            return true;
        }
    }
    return false;
}

void KrKeyboard::onKeyUp(const kit::KeyboardEvent& e) {
    // The correction is looked up even when disabled; the return then leaves both the volume and
    // the key state untouched.
    const std::int32_t code = resolveKeyCode(e);
    if (!enabled) {
        return;
    }
    // Held, as the sound front end and the handler it runs: the volume handler may replace any of
    // them, this keyboard included, and the key's own state is set after it.
    const std::shared_ptr<KrKeyboard> held = weak_from_this().lock();
    // The three key groups are tried in this order and only one acts, so a key in both the mute
    // group and a volume group only toggles mute. A group holding "ANY" catches every release.
    if (const std::shared_ptr<SoundFrontEnd> sound = KrG::sound) {
        if (inKeyArray(sound->muteKeys, code)) {
            sound->muted = !sound->muted;
            if (const std::function<void(double)> handler = sound->volumeHandler) {
                handler(sound->muted ? 0 : sound->volume);
            }
            showSoundTray();
        } else if (inKeyArray(sound->volumeDownKeys, code)) {
            sound->muted = false;
            // Each step is 0.1 and also clears mute; the range the value is held to is whatever
            // set_volume keeps.
            sound->set_volume(sound->volume - 0.1);
            showSoundTray();
        } else if (inKeyArray(sound->volumeUpKeys, code)) {
            sound->muted = false;
            sound->set_volume(sound->volume + 0.1);
            showSoundTray();
        }
    }
    // The key's state changes after the sound handling, even for a volume key, so volume keys also
    // read as released keys.
    updateKeyStates(code, false);
}

void KrKeyboard::showSoundTray() const {
    if (KrG::game == nullptr || !KrG::sound || !KrG::sound->soundTrayEnabled) {
        return;
    }
    // Held: a tray of the game's own may take itself off the game while it shows.
    if (const std::shared_ptr<KrSoundTray> tray = KrG::game->soundTray) {
        tray->show();
    }
}

void KrKeyboard::onKeyDown(const kit::KeyboardEvent& e) {
    const std::int32_t code = resolveKeyCode(e);
    if (!enabled) {
        return;
    }
    updateKeyStates(code, true);
}

bool KrKeyboard::inKeyArray(const std::vector<std::string>& KeyArray, std::int32_t KeyCode) const {
    for (const std::string& name : KeyArray) {
        // "ANY" matches before any lookup, even for a code that has no key; names not in the map
        // are skipped.
        if (name == "ANY") {
            return true;
        }
        const auto found = _keyLookup.find(name);
        if (found != _keyLookup.end() && found->second == KeyCode) {
            return true;
        }
    }
    return false;
}

std::int32_t KrKeyboard::resolveKeyCode(const kit::KeyboardEvent& e) const {
    // The lookup text is charCode, underscore, keyCode: an event with charCode 123 and keyCode 222
    // looks up "123_222" and resolves to 219, while a pair not in the table keeps the event's
    // keyCode.
    const auto found = _nativeCorrection.find(std::to_string(e.charCode) + "_" + std::to_string(e.keyCode));
    return found == _nativeCorrection.end() ? e.keyCode : found->second;
}

void KrKeyboard::updateKeyStates(std::int32_t KeyCode, bool Down) {
    KrKey* key = keyAt(KeyCode);
    if (key == nullptr) {
        return;
    }
    // Down keys (above RELEASED) go to PRESSED on a repeated down or to JUST_RELEASED on release;
    // up keys go to JUST_PRESSED on down, and a release of an up key leaves it RELEASED.
    if (key->current > KrKey::RELEASED) {
        key->current = Down ? KrKey::PRESSED : KrKey::JUST_RELEASED;
    } else {
        key->current = Down ? KrKey::JUST_PRESSED : KrKey::RELEASED;
    }
}

void KrKeyboard::onFocus() {}

// Clears every key, so a key held when focus went reads as released afterwards, whether or not its
// release event arrives.
void KrKeyboard::onFocusLost() {
    reset();
}

std::shared_ptr<FrameRecord::KeyList> KrKeyboard::record() const {
    // Made only on the first key found, so a frame with every key RELEASED records null; codes
    // from TOTAL upward, such as PRINTSCREEN at 301, are never recorded.
    std::shared_ptr<FrameRecord::KeyList> pairs;
    for (std::int32_t code = 0; code < TOTAL; ++code) {
        const KrKey* key = keyAt(code);
        if (key != nullptr && key->current != KrKey::RELEASED) {
            if (!pairs) {
                pairs = std::make_shared<FrameRecord::KeyList>();
            }
            pairs->emplace_back(code, key->current);
        }
    }
    return pairs;
}

void KrKeyboard::playback(const FrameRecord::KeyList& Record) {
    // Only current is written; last keeps its value, so the next update promotes a played-back
    // JUST_PRESSED only if last already held JUST_PRESSED.
    for (const CodeValuePair& pair : Record) {
        if (KrKey* key = keyAt(pair.code)) {
            key->current = pair.value;
        }
    }
}

} // namespace kestrel
