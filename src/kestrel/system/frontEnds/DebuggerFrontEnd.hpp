#pragma once

#include "kestrel/system/debug/ButtonAlignment.hpp"
#include "kestrel/system/debug/DebuggerLayout.hpp"
#include "kit/Value.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class BitmapData;
}

namespace kestrel {

class KrSignal0;
class KrSystemButton;
class TrackerProfile;
class Window;

/// The debugger front end. This engine shows no debugger: its operations accept their arguments
/// and do nothing, and of its fields only `precision` is read by the rest of the engine.
class DebuggerFrontEnd {
public:
    DebuggerFrontEnd() = default;
    virtual ~DebuggerFrontEnd() = default;
    void construct();

    /// Decimal places kept when debug texts show numbers.
    std::int32_t precision = 3;
    /// Names of the keys that would toggle a debugger.
    std::vector<std::string> toggleKeys;
    /// Read here; write through `set_drawDebug`.
    bool drawDebug = false;
    /// For changes of `drawDebug`; this engine never dispatches it.
    std::shared_ptr<KrSignal0> drawDebugChanged;
    /// Read here; write through `set_visible`.
    bool visible = false;

    virtual void setLayout(DebuggerLayout Layout);
    virtual void resetLayout();
    /// No button is made: null.
    virtual std::shared_ptr<KrSystemButton> addButton(ButtonAlignment Position,
                                                      const std::shared_ptr<kit::BitmapData>& Icon,
                                                      const kit::Value& UpHandler, bool ToggleMode = false,
                                                      bool UpdateLayout = false);
    /// No tracker window is made: null.
    virtual std::shared_ptr<Window> track(const kit::Value& AnyObject, const std::string& WindowTitle = "");
    virtual void addTrackerProfile(const std::shared_ptr<TrackerProfile>& Profile);
    virtual void removeButton(const std::shared_ptr<KrSystemButton>& Button, bool UpdateLayout = true);
    /// Stores the value; nothing is dispatched.
    virtual bool set_drawDebug(bool Value);
    virtual bool set_visible(bool Value);
};

} // namespace kestrel
