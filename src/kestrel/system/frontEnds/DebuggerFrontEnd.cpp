#include "kestrel/system/frontEnds/DebuggerFrontEnd.hpp"

namespace kestrel {

DebuggerFrontEnd::DebuggerFrontEnd() {
    visible = false;
    drawDebug = false;
    precision = 3;
    toggleKeys = {"GRAVEACCENT", "BACKSLASH"};
    drawDebugChanged = std::make_shared<KrSignal0>();
}

bool DebuggerFrontEnd::set_drawDebug(bool Value) {
    drawDebug = Value;
    return drawDebug;
}

bool DebuggerFrontEnd::set_visible(bool Value) {
    visible = Value;
    return visible;
}

} // namespace kestrel
