#pragma once

namespace kestrel {

/// The bitmap-log front end. This engine shows no bitmap log.
class BitmapLogFrontEnd {
public:
    BitmapLogFrontEnd() = default;
    virtual ~BitmapLogFrontEnd() = default;
};

} // namespace kestrel
