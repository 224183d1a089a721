#pragma once

#include "kit/Value.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Class;
}

namespace kestrel {

/// Helpers a console is built on: reading booleans, finding commands, calling functions with a
/// forgiving argument count and resolving dotted paths to an object and a field name.
class ConsoleUtil {
public:
    ConsoleUtil() = delete;

    /// An object and the name of one of its fields.
    struct ObjectAndVariable {
        kit::Value object;
        std::string variableName;
    };

    /// true for "true", false for "false", exactly; none for anything else.
    static std::optional<bool> parseBool(const std::string& s);
    /// The first command whose "aliases" list holds the alias; none when there is no such command.
    static kit::Value findCommand(const std::vector<kit::Value>& Commands, const std::string& Alias);
    /// Calls `Function` with `Args`; true when the call succeeded. A callee that reports a wrong
    /// number of arguments (a kit::ArgumentError 1063) expecting fewer than were given is called
    /// again with that many; false when it expects more, or for any other argument error. Other
    /// errors pass on to the caller.
    static bool callFunction(const kit::Value& Function, const std::vector<kit::Value>& Args);
    /// Splits "a.b.c" and walks from `Object` through "a" and "b": the object reached and "c".
    /// None (with a line to the log) when `Object` is not an object or a field cannot be read.
    /// A path without a dot gives `Object` itself, whatever it is, and the whole path.
    static std::optional<ObjectAndVariable> resolveObjectAndVariable(const std::string& ObjectAndVariable_,
                                                                     const kit::Value& Object);
    /// As `resolveObjectAndVariable`, starting from the map's entry for the path's first part.
    static std::optional<ObjectAndVariable>
    resolveObjectAndVariableFromMap(const std::string& ObjectAndVariable_,
                                    const std::map<std::string, kit::Value>& ObjectMap);
    /// The property names of the class and its bases, less those of the bases further than
    /// `NumSuperClassesToInclude` above it; all of them for a negative count.
    static std::vector<std::string> getInstanceFieldsAdvanced(const kit::Class& Class,
                                                              std::int32_t NumSuperClassesToInclude = 0);
    /// Writes the value to the log in the console's style.
    static void log(const kit::Value& Data);

private:
    /// The class name without its package, between single quotes, as the console's messages
    /// show it.
    static std::string quotedClassName(const kit::Value& value);
};

} // namespace kestrel
