#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kit {
class BitmapData;
}

namespace kestrel {

/// The bitmap-log front end. This engine shows no bitmap log: every operation accepts its
/// arguments and does nothing.
class BitmapLogFrontEnd {
public:
    BitmapLogFrontEnd() = default;
    virtual ~BitmapLogFrontEnd() = default;

    virtual void add(const std::shared_ptr<kit::BitmapData>& Data, const std::string& Name = "");
    virtual void clear();
    virtual void clearAt(std::int32_t Index = -1);
    virtual void viewCache();
};

} // namespace kestrel
