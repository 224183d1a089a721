/*
 * Helpers for the debug console, all working on kit::Value: parsing a boolean argument, finding a
 * command by alias, calling a function with surplus arguments trimmed, and resolving a dotted path
 * to the object holding its last field. They also list the reflected property names of a class and
 * some of its bases. A path that cannot be resolved is reported through log, which writes to the
 * console log front end when there is one, and comes back as an empty optional.
 */
#include "kestrel/system/debug/ConsoleUtil.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/debug/LogStyle.hpp"
#include "kestrel/system/frontEnds/LogFrontEnd.hpp"
#include "kit/ArgumentError.hpp"
#include "kit/Class.hpp"
#include "kit/Object.hpp"

#include <algorithm>

namespace kestrel {

namespace {

// The result always has at least one part: "a.b.c" gives a, b, c; "a." gives a and an empty part;
// an empty path gives one empty part.
std::vector<std::string> splitAtDots(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool isObject(const kit::Value& value) {
    // Records count as objects here, so paths can walk through both.
    return value.isObject() || value.isRecord();
}

// All property names of the class and its bases, the class's own first.
std::vector<std::string> instanceFields(const kit::Class& type) {
    std::vector<std::string> names;
    for (const kit::Class* current = &type; current != nullptr; current = current->base()) {
        for (std::string& name : current->ownPropertyNames()) {
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

} // namespace

std::optional<bool> ConsoleUtil::parseBool(const std::string& s) {
    // The match is case-sensitive, so "True" or "1" give no value.
    if (s == "true") {
        return true;
    }
    if (s == "false") {
        return false;
    }
    return std::nullopt;
}

kit::Value ConsoleUtil::findCommand(const std::vector<kit::Value>& Commands, const std::string& Alias) {
    for (const kit::Value& command : Commands) {
        kit::Value aliases;
        // Records keep aliases under a key, objects as a reflected property. Anything else, or
        // aliases that are not a list, is skipped.
        if (command.isRecord()) {
            auto found = command.asRecord().find("aliases");
            if (found != command.asRecord().end()) {
                aliases = found->second;
            }
        } else if (command.isObject() && command.asObject() &&
                   command.asObject()->getClass().findProperty("aliases") != nullptr) {
            aliases = kit::getProperty(*command.asObject(), "aliases");
        }
        if (!aliases.isList()) {
            continue;
        }
        for (const kit::Value& alias : aliases.asList()) {
            if (alias.isString() && alias.asString() == Alias) {
                // The first command in order with a matching string alias wins; no match gives an
                // empty Value.
                return command;
            }
        }
    }
    return kit::Value();
}

bool ConsoleUtil::callFunction(const kit::Value& Function, const std::vector<kit::Value>& Args) {
    try {
        Function.call(Args);
        return true;
    } catch (const kit::ArgumentError& error) {
        // Other argument errors report failure; errors of any other type propagate.
        if (error.errorID != kit::ArgumentError::ARGUMENT_COUNT_MISMATCH) {
            return false;
        }
        // "Error #1063: ... Expected 2, got 3.": the fifth digit is the count the callee takes.
        std::int32_t digits = 0;
        std::size_t expected = 0;
        for (const char c : std::string(error.what())) {
            if (c >= '0' && c <= '9' && ++digits == 5) {
                expected = static_cast<std::size_t>(c - '0');
                break;
            }
        }
        // Example: three arguments to a function that takes two are retried with the first two. A
        // function that wants more than it was given is not retried. Errors from the retry are not
        // caught.
        if (expected < Args.size()) {
            Function.call(
                std::vector<kit::Value>(Args.begin(), Args.begin() + static_cast<std::ptrdiff_t>(expected)));
            return true;
        }
        return false;
    }
}

std::optional<ConsoleUtil::ObjectAndVariable>
ConsoleUtil::resolveObjectAndVariable(const std::string& ObjectAndVariable_, const kit::Value& Object) {
    const std::vector<std::string> parts = splitAtDots(ObjectAndVariable_);
    // A path without dots names a field of Object itself, which is not checked.
    if (parts.size() == 1) {
        return ObjectAndVariable{Object, ObjectAndVariable_};
    }
    if (!isObject(Object)) {
        log(kit::Value(quotedClassName(Object) + " is not a valid Object"));
        return std::nullopt;
    }
    kit::Value current = Object;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // Once a step finds nothing, the remaining steps are skipped. The result is then an empty
        // object with the last name, not a failure.
        if (current.isNone()) {
            continue;
        }
        if (current.isRecord()) {
            auto found = current.asRecord().find(parts[i]);
            current = found == current.asRecord().end() ? kit::Value() : found->second;
            continue;
        }
        if (current.isObject() && current.asObject() &&
            current.asObject()->getClass().findProperty(parts[i]) != nullptr) {
            current = kit::getProperty(*current.asObject(), parts[i]);
            continue;
        }
        log(kit::Value(quotedClassName(current) + " does not have a field '" + parts[i] + "'"));
        return std::nullopt;
    }
    // Example: "player.pos.x" walks player and then pos, and returns the value of pos with "x".
    return ObjectAndVariable{current, parts.back()};
}

std::optional<ConsoleUtil::ObjectAndVariable>
ConsoleUtil::resolveObjectAndVariableFromMap(const std::string& ObjectAndVariable_,
                                             const std::map<std::string, kit::Value>& ObjectMap) {
    const std::size_t dot = ObjectAndVariable_.find('.');
    const std::string first = ObjectAndVariable_.substr(0, dot);
    // Example: "game.score" looks up game in the map and resolves "score" against it. A name
    // without a dot resolves an empty path, giving the map value with an empty name.
    const std::string rest = dot == std::string::npos ? std::string() : ObjectAndVariable_.substr(dot + 1);
    auto found = ObjectMap.find(first);
    return resolveObjectAndVariable(rest, found == ObjectMap.end() ? kit::Value() : found->second);
}

std::vector<std::string> ConsoleUtil::getInstanceFieldsAdvanced(const kit::Class& Class,
                                                                std::int32_t NumSuperClassesToInclude) {
    std::vector<std::string> fields = instanceFields(Class);
    if (NumSuperClassesToInclude < 0) {
        return fields;
    }
    std::vector<const kit::Class*> bases;
    for (const kit::Class* base = Class.base(); base != nullptr; base = base->base()) {
        // Inserting at the front orders bases from the root class down to the direct base.
        bases.insert(bases.begin(), base);
    }
    const std::size_t keep = static_cast<std::size_t>(NumSuperClassesToInclude);
    // All but the nearest NumSuperClassesToInclude bases are removed. Example: C from B from A
    // with count 1 gives bases A, B, and A's names are removed even where C or B declares the same
    // name.
    const std::size_t processed = bases.size() > keep ? bases.size() - keep : 0;
    for (std::size_t i = 0; i < processed; ++i) {
        for (const std::string& name : instanceFields(*bases[i])) {
            fields.erase(std::remove(fields.begin(), fields.end(), name), fields.end());
        }
    }
    return fields;
}

void ConsoleUtil::log(const kit::Value& Data) {
    // The log front end takes a list, so the single datum is wrapped in one. With no front end the
    // message is dropped.
    kit::Value list = kit::Value::newList();
    list.asList().push_back(Data);
    if (KrG::log) {
        KrG::log->advanced(list, LogStyle::CONSOLE);
    }
}

std::string ConsoleUtil::quotedClassName(const kit::Value& value) {
    std::string name;
    if (value.isObject() && value.asObject()) {
        name = value.asObject()->getClass().name();
    } else {
        name = kit::Value::typeName(value.type());
    }
    // Scoped names become dotted ones first, so "a::b::Foo" and "a.b.Foo" both end up as 'Foo'.
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) {
        name.replace(at, 2, 1, '.');
    }
    const std::size_t dot = name.rfind('.');
    std::string quoted = "'";
    quoted.append(name, dot == std::string::npos ? 0 : dot + 1);
    quoted += '\'';
    return quoted;
}

} // namespace kestrel
