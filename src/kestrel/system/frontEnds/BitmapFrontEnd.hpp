#pragma once

namespace kestrel {

/// The graphics cache, `KrG::bitmap`.
class BitmapFrontEnd {
public:
    BitmapFrontEnd() = default;
    virtual ~BitmapFrontEnd() = default;

    /// Drops every cached graphic that is not marked persistent.
    virtual void clearCache();
    /// After the window was resized or its drawing context recreated.
    virtual void onContext();
};

} // namespace kestrel
