#pragma once

#include "kit/ID3Info.hpp"
#include "kit/SoundData.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kit {

// Turns the bytes of a WAV file (PCM, 8 or 16 bits, mono or stereo, any common rate) or an Ogg
// Vorbis file into samples at the mixer's rate. Decoding happens once, at load: the mixer then
// only adds samples, which keeps the audio thread's work small and predictable.
class AudioDecoder {
public:
    struct Result {
        std::shared_ptr<const SoundData> data;
        // Filled for Ogg Vorbis files from their TITLE and ARTIST comments.
        ID3Info tags;
        bool hasTags = false;
    };

    // The longest sound decoded, in frames: an hour at 48 kHz. It bounds the frames at the
    // source rate and those after resampling to the mixer's rate alike, since a sound at a low
    // rate grows by the ratio of the rates; a header that claims more is refused before
    // anything is allocated.
    static constexpr std::int64_t MAX_FRAMES = std::int64_t(48000) * 3600;

    // Decodes by content (a "RIFF" header is WAV, "OggS" is Ogg Vorbis). Raises kit::Error whose
    // text starts with `name` for an unknown, broken or truncated file.
    static Result decode(const std::uint8_t* bytes, std::size_t size, const std::string& name, int rate);

    // Converts interleaved float samples of 1 or 2 channels from one rate to another. Raises
    // kit::Error when the result would be longer than MAX_FRAMES.
    static std::shared_ptr<SoundData> resample(const float* samples, std::int64_t frames, int channels,
                                               int fromRate, int toRate, const std::string& name);

private:
    static Result decodeWav(const std::uint8_t* bytes, std::size_t size, const std::string& name, int rate);
    static Result decodeVorbis(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                               int rate);
};

} // namespace kit
