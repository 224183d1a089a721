#pragma once

namespace kestrel {

/// The watch front end. This engine shows no watch window.
class WatchFrontEnd {
public:
    WatchFrontEnd() = default;
    virtual ~WatchFrontEnd() = default;
};

} // namespace kestrel
