#pragma once

#include "kestrel/system/debug/Window.hpp"

namespace kestrel {

/// The window kind of a watch list; a plain window so far.
class Watch : public Window {
public:
    Watch() = default;
    ~Watch() override = default;
};

} // namespace kestrel
