#include "kestrel/system/frontEnds/DebuggerFrontEnd.hpp"

namespace kestrel {

DebuggerFrontEnd::DebuggerFrontEnd() {
    precision = 3;
}

} // namespace kestrel
