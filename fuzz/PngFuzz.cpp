// Any bytes as a PNG image: a bitmap or a kit::Error, never a crash, a hang or an allocation the
// input did not pay for.
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "kit/PngCodec.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        kit::PngCodec::decode(data, size, "fuzz.png");
    } catch (const kit::Error&) {
    }
    return 0;
}
