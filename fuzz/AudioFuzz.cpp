// Any bytes as a sound file (WAV or Ogg Vorbis, told apart by their signatures): decoded samples
// or a kit::Error, never a crash, a hang or an allocation the input did not pay for.
#include "kit/AudioDecoder.hpp"
#include "kit/Error.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        kit::AudioDecoder::decode(data, size, "fuzz.sound", 44100);
    } catch (const kit::Error&) {
    }
    return 0;
}
