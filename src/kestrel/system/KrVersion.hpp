#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

/// The engine's version record.
class KrVersion {
public:
    KrVersion() = default;
    virtual ~KrVersion() = default;
    void construct(std::int32_t Major, std::int32_t Minor, std::int32_t Patch, const std::string& Sha = "");

    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;
    std::string patchVersion;

    /// "Grovetide 3.3.5", with "-" and the suffix when there is one.
    virtual std::string toString() const;
};

} // namespace kestrel
