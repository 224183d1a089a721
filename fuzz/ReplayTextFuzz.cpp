// Any bytes as a replay text: reading must end in records or a kit::Error, never a crash, a hang
// or memory out of proportion to the text. What it read writes back to a text that reads again to
// the same text, once records too short to keep a line of their own (single-digit steps without
// input, "5km") have dropped out.
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/replay/FrameRecord.hpp"
#include "kestrel/system/replay/KrReplay.hpp"
#include "kit/Error.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kestrel::KrStatics::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kestrel::KrReplay replay;
    try {
        replay.load(text);
    } catch (const kit::Error&) {
        return 0;
    }
    const std::optional<std::string> written = replay.save();
    if (!written) {
        return 0;
    }
    kestrel::KrReplay again;
    again.load(*written);
    const std::optional<std::string> rewritten = again.save();
    if (!rewritten) {
        return 0;
    }
    kestrel::KrReplay third;
    third.load(*rewritten);
    if (third.save() != rewritten) {
        std::abort();
    }
    return 0;
}
