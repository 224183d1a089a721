/*
 * Holds a version number and formats it as the engine's name followed by major.minor.patch.
 */
#include "kestrel/system/KrVersion.hpp"

#include "kestrel/util/KrNumber.hpp"

namespace kestrel {

void KrVersion::construct(std::int32_t Major, std::int32_t Minor, std::int32_t Patch,
                          const std::string& Sha) {
    major = Major;
    minor = Minor;
    patch = Patch;
    patchVersion = Sha;
}

std::string KrVersion::toString() const {
    std::string text = "Grovetide " + KrNumber::toString(major) + "." + KrNumber::toString(minor) + "." +
                       KrNumber::toString(patch);
    // Example: 1, 2, 3 with "abc" ends in "1.2.3-abc"; with an empty suffix it ends in "1.2.3".
    if (!patchVersion.empty()) {
        text += "-" + patchVersion;
    }
    return text;
}

} // namespace kestrel
