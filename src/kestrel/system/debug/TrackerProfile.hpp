#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kit {
class Class;
}

namespace kestrel {

/// What a tracker window would show of the objects of one class: the variables to watch and the
/// classes whose profiles it extends.
class TrackerProfile {
public:
    using Variables = std::vector<std::string>;
    using Extensions = std::vector<const kit::Class*>;

    TrackerProfile() = default;
    virtual ~TrackerProfile() = default;
    void construct(const kit::Class* ObjectClass, std::shared_ptr<Variables> Variables_ = nullptr,
                   std::shared_ptr<Extensions> Extensions_ = nullptr);

    const kit::Class* objectClass = nullptr;
    /// May be null.
    std::shared_ptr<Variables> variables;
    /// May be null.
    std::shared_ptr<Extensions> extensions;

    /// "(variables: ... | extensions: ...)"; classes by their full names, a missing list as null.
    virtual std::string toString() const;
};

} // namespace kestrel
