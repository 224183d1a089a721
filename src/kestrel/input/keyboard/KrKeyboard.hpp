#pragma once

#include "kestrel/interfaces/IKrInput.hpp"
#include "kestrel/system/replay/FrameRecord.hpp"
#include "kit/EventDispatcher.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class KeyboardEvent;
class Stage;
} // namespace kit

namespace kestrel {

class KrKey;
class KrKeyList;

/// The keyboard device, `KrG::keys`. It keeps one `KrKey` per named key, indexed by key code,
/// folds the stage's key events into their states as they arrive and promotes the one-step
/// states once per update step. Releasing a volume key changes the global volume or mute flag.
///
/// Codes outside the table (negative, beyond it, or a slot without a key) read as "not in the
/// asked state" and their events change no key.
///
/// A key release holds the keyboard: the volume handler and the sound tray it runs are the game's,
/// and may put another keyboard in `KrG::keys` and in the input list.
class KrKeyboard : public IKrInput, public std::enable_shared_from_this<KrKeyboard> {
public:
    /// The codes `ANY` looks at: PRINTSCREEN (301) lies beyond them.
    static constexpr std::int32_t TOTAL = 256;

    KrKeyboard() = default;
    ~KrKeyboard() override;
    /// Fills the key table and the corrections and starts listening to the stage's key events.
    void construct();

    /// While false the platform's key events are ignored, the volume keys included.
    bool enabled = true;
    std::shared_ptr<KrKeyList> pressed;
    std::shared_ptr<KrKeyList> justPressed;
    std::shared_ptr<KrKeyList> justReleased;

    /// Whether a key of the list (names in any case) is down.
    virtual bool anyPressed(const std::vector<std::string>& KeyArray) const;
    virtual bool anyJustPressed(const std::vector<std::string>& KeyArray) const;
    virtual bool anyJustReleased(const std::vector<std::string>& KeyArray) const;
    /// The name of the first key, in code order, exactly `PRESSED`; "" when none.
    virtual std::string firstPressed() const;
    virtual std::string firstJustPressed() const;
    virtual std::string firstJustReleased() const;
    /// The key with this code is in `Status`; `PRESSED` also accepts `JUST_PRESSED`, `RELEASED`
    /// also `JUST_RELEASED`. False for codes without a key.
    virtual bool checkStatus(std::int32_t KeyCode, std::int32_t Status) const;
    /// The code of a key name exactly as written; 0 when unknown.
    virtual std::int32_t getKeyCode(const std::string& KeyName) const;
    /// The keys that are down, in code order.
    virtual std::vector<std::shared_ptr<KrKey>> getIsDown() const;
    /// Drops the key table and stops listening to the stage.
    void destroy() override;
    void reset() override;
    /// Puts a new key into slot `KeyCode` (replacing one there) and names it; negative codes
    /// are not stored.
    virtual void addKey(const std::string& KeyName, std::int32_t KeyCode);
    void update() override;
    virtual bool checkKeyStatus(const std::vector<std::string>& KeyArray, std::int32_t Status) const;
    virtual void onKeyUp(const kit::KeyboardEvent& e);
    virtual void onKeyDown(const kit::KeyboardEvent& e);
    /// Whether a name of the list (exact case) is "ANY" or names the key with this code.
    virtual bool inKeyArray(const std::vector<std::string>& KeyArray, std::int32_t KeyCode) const;
    /// The event's key code after the platform corrections.
    virtual std::int32_t resolveKeyCode(const kit::KeyboardEvent& e) const;
    virtual void updateKeyStates(std::int32_t KeyCode, bool Down);
    void onFocus() override;
    void onFocusLost() override;
    /// The keys of codes 0 to `TOTAL` - 1 whose state is not `RELEASED`, in code order, as replay
    /// pairs; null when there is none.
    virtual std::shared_ptr<FrameRecord::KeyList> record() const;
    /// Sets each pair's key to the pair's state (`last` stays); codes without a key are skipped.
    virtual void playback(const FrameRecord::KeyList& Record);

    /// Key code to key; slots without a key hold null.
    std::vector<std::shared_ptr<KrKey>> _keyList;
    const std::vector<std::shared_ptr<KrKey>>& keyList() const { return _keyList; }
    const std::map<std::string, std::int32_t>& keyLookup() const { return _keyLookup; }
    const std::map<std::string, std::int32_t>& nativeCorrection() const { return _nativeCorrection; }

private:
    /// "charCode_keyCode" of an event to the key code to use instead.
    std::map<std::string, std::int32_t> _nativeCorrection;
    std::map<std::string, std::int32_t> _keyLookup;
    // The key in slot `KeyCode`, or null for codes without one.
    KrKey* keyAt(std::int32_t KeyCode) const;
    std::string firstWithState(std::int32_t State) const;
    void showSoundTray() const;
    void removeListeners();

    std::weak_ptr<kit::Stage> _stage;
    kit::EventDispatcher::ListenerId _keyDownListener = 0;
    kit::EventDispatcher::ListenerId _keyUpListener = 0;
};

} // namespace kestrel
