/*
 * Builds PCM WAV files in memory for sound tests. wavBytes writes a 44-byte RIFF header followed
 * by little-endian samples; constantWav fills every sample with one level; constantSound loads
 * such a file into a Sound.
 */
#include "support/SoundFixtures.hpp"

#include "kit/ByteArray.hpp"
#include "kit/Sound.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace kittest {

namespace {

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

std::string wavBytes(int rate, int channels, int bits, const std::vector<double>& samples) {
    const auto bytesPerSample = static_cast<std::uint32_t>(bits / 8);
    // samples holds every channel's samples interleaved, so its size is frames times channels.
    const auto dataSize = static_cast<std::uint32_t>(samples.size()) * bytesPerSample;
    std::string out = "RIFF";
    // The RIFF size counts everything after its own 8 bytes: "WAVE" (4), the fmt chunk (24) and
    // the data chunk header (8), which make 36, plus the data.
    put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    // Byte rate: mono 16-bit at 44100 Hz gives 44100 * 1 * 2 = 88200.
    put32(out, static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(channels) * bytesPerSample);
    put16(out, static_cast<std::uint32_t>(channels) * bytesPerSample);
    put16(out, static_cast<std::uint32_t>(bits));
    out += "data";
    put32(out, dataSize);
    for (double sample : samples) {
        const double clamped = std::clamp(sample, -1.0, 1.0);
        if (bits == 8) {
            // 8-bit samples are unsigned and centred on 128: 1.0 gives 255, 0 gives 128, -1.0
            // gives 1.
            out.push_back(static_cast<char>(static_cast<std::uint8_t>(std::lround(128 + clamped * 127))));
        } else {
            // 16-bit samples are signed: 1.0 gives 32767, and 0.5 gives 16383.5, which rounds to
            // 16384.
            const auto value = static_cast<std::int16_t>(std::lround(clamped * 32767));
            put16(out, static_cast<std::uint16_t>(value));
        }
    }
    return out;
}

std::string constantWav(int rate, int channels, int bits, int frames, double level) {
    return wavBytes(
        rate, channels, bits,
        std::vector<double>(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), level));
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream yields no characters and the result is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace kittest

namespace kittest {

std::shared_ptr<kit::Sound> constantSound(int ms, double level) {
    // The multiplication comes before the integer division: 100 ms gives 4410 frames, and 1 ms
    // gives 44.
    const std::string bytes = constantWav(44100, 1, 16, 44100 * ms / 1000, level);
    auto sound = std::make_shared<kit::Sound>();
    sound->loadCompressedDataFromByteArray(kit::ByteArray({bytes.begin(), bytes.end()}), bytes.size());
    return sound;
}

} // namespace kittest
