#pragma once

#include "kestrel/system/debug/Watch.hpp"

namespace kestrel {

/// The window kind of an object tracker; a plain watch window so far.
class Tracker : public Watch {
public:
    Tracker() = default;
    ~Tracker() override = default;
};

} // namespace kestrel
