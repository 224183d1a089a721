#pragma once

#include "kit/Value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

/// The console front end. This engine shows no console: every operation accepts its arguments
/// and does nothing.
class ConsoleFrontEnd {
public:
    ConsoleFrontEnd() = default;
    virtual ~ConsoleFrontEnd() = default;

    /// Whether an open console would pause the game.
    bool autoPause = true;

    virtual void registerFunction(const std::string& FunctionAlias, const kit::Value& Function);
    virtual void registerObject(const std::string& ObjectAlias, const kit::Value& AnyObject);
    virtual void addCommand(const std::vector<std::string>& Aliases, const kit::Value& ProcessFunction,
                            const std::string& Help = "", const std::string& ParamHelp = "",
                            std::optional<std::int32_t> NumParams = std::nullopt,
                            std::optional<std::int32_t> ParamCutoff = std::nullopt);
};

} // namespace kestrel
