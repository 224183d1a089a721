#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Sound;
}

namespace kittest {

/// The bytes of a PCM WAV file holding `samples` (interleaved, -1 .. 1) at `bits` 8 or 16.
std::string wavBytes(int rate, int channels, int bits, const std::vector<double>& samples);
/// A WAV file of `frames` frames, every sample of every channel at `level`.
std::string constantWav(int rate, int channels, int bits, int frames, double level);
/// The whole file at `path` (empty when it cannot be read).
std::string readFileBytes(const std::string& path);
/// A platform sound of `ms` milliseconds of mono 44.1 kHz at one level, made without a file.
std::shared_ptr<kit::Sound> constantSound(int ms, double level);

} // namespace kittest
