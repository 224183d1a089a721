/*
 * Sets the debugger's starting values and gives its layout, button and tracker operations empty
 * bodies that make nothing and return null.
 */
#include "kestrel/system/frontEnds/DebuggerFrontEnd.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrSignal0.hpp"

namespace kestrel {

void DebuggerFrontEnd::construct() {
    // Goes through the virtual setters rather than the fields, so a subclass that overrides them
    // receives the starting values too.
    set_visible(false);
    set_drawDebug(false);
    precision = 3;
    toggleKeys = {"GRAVEACCENT", "BACKSLASH"};
    // Made here so the field is never null for listeners; nothing in this file dispatches it.
    drawDebugChanged = make<KrSignal0>();
}

void DebuggerFrontEnd::setLayout(DebuggerLayout) {}

void DebuggerFrontEnd::resetLayout() {}

std::shared_ptr<KrSystemButton> DebuggerFrontEnd::addButton(ButtonAlignment,
                                                            const std::shared_ptr<kit::BitmapData>&,
                                                            const kit::Value&, bool, bool) {
    return nullptr;
}

std::shared_ptr<Window> DebuggerFrontEnd::track(const kit::Value&, const std::string&) {
    return nullptr;
}

void DebuggerFrontEnd::addTrackerProfile(const std::shared_ptr<TrackerProfile>&) {}

void DebuggerFrontEnd::removeButton(const std::shared_ptr<KrSystemButton>&, bool) {}

// Returns what was stored, so the setter's result can be used in place of reading the field.
bool DebuggerFrontEnd::set_drawDebug(bool Value) {
    drawDebug = Value;
    return drawDebug;
}

bool DebuggerFrontEnd::set_visible(bool Value) {
    visible = Value;
    return visible;
}

} // namespace kestrel
