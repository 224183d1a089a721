#pragma once

namespace kit {

/// The base of the filters a display object can carry. The software renderer draws no filter
/// effect yet: a text field keeps its filters for its owner, and draws without them.
class BitmapFilter {
public:
    virtual ~BitmapFilter() = default;
};

} // namespace kit
