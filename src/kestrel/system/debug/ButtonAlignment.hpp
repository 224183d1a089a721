#pragma once

namespace kestrel {

/// Where a debugger button sits in its bar.
enum class ButtonAlignment { LEFT = 0, MIDDLE = 1, RIGHT = 2 };

} // namespace kestrel
