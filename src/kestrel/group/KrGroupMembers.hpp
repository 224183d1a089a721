#pragma once

#include "kit/Value.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

class KrBasic;

/// What every group is, whatever its member type: slots that can be read as `KrBasic`, and
/// the by-name operations that recurse into member groups. Overlap tests and `setAll` /
/// `callAll` reach a member group through this view, since typed groups share no other base.
class KrGroupMembers {
public:
    virtual ~KrGroupMembers() = default;

    /// Slots, empty ones included.
    virtual std::int32_t get_length() const = 0;
    /// The member in slot `index`, or null for an empty slot or an index past the end.
    virtual std::shared_ptr<KrBasic> memberAt(std::int32_t index) const = 0;
    virtual void setAll(const std::string& VariableName, const kit::Value& Value, bool Recurse = true) = 0;
    virtual void callAll(const std::string& FunctionName, const kit::ValueList& Args = {},
                         bool Recurse = true) = 0;
};

} // namespace kestrel
