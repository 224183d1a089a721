#pragma once

#include "kit/Value.hpp"

#include <string>

namespace kestrel {

/// The watch front end. This engine shows no watch window: every operation accepts its arguments
/// and does nothing.
class WatchFrontEnd {
public:
    WatchFrontEnd() = default;
    virtual ~WatchFrontEnd() = default;

    virtual void add(const kit::Value& AnyObject, const std::string& VariableName,
                     const std::string& DisplayName = "");
    virtual void remove(const kit::Value& AnyObject, const std::string& VariableName);
    virtual void addQuick(const std::string& Name, const kit::Value& NewValue);
    virtual void removeQuick(const std::string& Name);
    virtual void addMouse();
    virtual void removeMouse();
};

} // namespace kestrel
