#pragma once

#include <cstdint>
#include <vector>

namespace kit {

// Decoded samples of a sound at the mixer's rate, as 32-bit floats in -1 .. 1: one value per
// frame for a mono sound, two (left, right) for a stereo one. Immutable once decoded, so the
// audio thread can read it while the game thread holds it.
struct SoundData {
    int channels = 1;
    int rate = 44100;
    std::int64_t frames = 0;
    std::vector<float> samples;
};

} // namespace kit
