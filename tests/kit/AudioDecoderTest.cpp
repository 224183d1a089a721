/*
 * Feeds WAV and Ogg Vorbis bytes to AudioDecoder::decode at a 44100 Hz mixer rate. The tests check
 * the decoded channels, frame count, interleaved sample values and tags, the bounds on decoded
 * length, and that broken input raises kit::Error prefixed with the given file name. Good WAVs
 * come from fixtures that generate a constant level, and Ogg input comes from bundled files. Some
 * Ogg cases patch a file in place: oggPages locates each page, and putLittleEndian writes a field.
 * Every patch must be followed by resealOggPage, so the page's stored checksum again matches its
 * bytes.
 */
#include "kit/AudioDecoder.hpp"

#include "kit/Error.hpp"
#include "support/AllocationCounter.hpp"
#include "support/SoundFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kit::AudioDecoder;

// Wraps a byte string as decoder input, with 44100 as the rate the result is resampled to.
AudioDecoder::Result decodeText(const std::string& bytes, const std::string& name = "test.snd") {
    return AudioDecoder::decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), name,
                                44100);
}

struct GoodWav {
    // Used as the test name suffix by the instantiation below.
    const char* label;
    int rate;
    int channels;
    int bits;
    double level;
};

class AudioDecoderWav : public testing::TestWithParam<GoodWav> {};

TEST_P(AudioDecoderWav, DecodesToTheMixerRateKeepingLevelAndLength) {
    const GoodWav& c = GetParam();
    // Half a second of one level: after resampling the length is half a second at 44.1 kHz and
    // the middle keeps the level (within 8-bit quantisation).
    const auto decoded = decodeText(kittest::constantWav(c.rate, c.channels, c.bits, c.rate / 2, c.level));
    ASSERT_TRUE(decoded.data);
    EXPECT_FALSE(decoded.hasTags);
    EXPECT_EQ(decoded.data->channels, c.channels);
    EXPECT_EQ(decoded.data->rate, 44100);
    EXPECT_NEAR(static_cast<double>(decoded.data->frames), 22050, 4);
    // Samples are interleaved, so the middle frame's first sample sits at the frame index times
    // the channel count.
    const std::size_t middle = static_cast<std::size_t>(decoded.data->frames / 2 * c.channels);
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR(decoded.data->samples[middle + static_cast<std::size_t>(ch)], c.level, 0.01) << ch;
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioDecoderWav,
                         testing::Values(GoodWav{"mono8at22050", 22050, 1, 8, 0.5},
                                         GoodWav{"stereo16at44100", 44100, 2, 16, -0.25},
                                         GoodWav{"mono16at11025", 11025, 1, 16, 0.75},
                                         GoodWav{"stereo8at48000", 48000, 2, 8, -0.5},
                                         GoodWav{"mono16at32000", 32000, 1, 16, 0.125}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(AudioDecoderTest, StereoKeepsItsSidesApart) {
    std::vector<double> samples;
    for (int i = 0; i < 4410; ++i) {
        samples.push_back(0.5);
        samples.push_back(-0.25);
    }
    // At the mixer rate the 4410 frames are kept exactly. Indices 200 and 201 are the left and
    // right samples of frame 100.
    const auto decoded = decodeText(kittest::wavBytes(44100, 2, 16, samples));
    ASSERT_EQ(decoded.data->frames, 4410);
    EXPECT_NEAR(decoded.data->samples[200], 0.5, 1e-4);
    EXPECT_NEAR(decoded.data->samples[201], -0.25, 1e-4);
}

TEST(AudioDecoderTest, OggVorbisCarriesItsTitleAndArtist) {
    const std::string kestrel = kittest::readFileBytes("assets/sounds/kestrel.ogg");
    ASSERT_FALSE(kestrel.empty());
    const auto decoded = decodeText(kestrel, "kestrel.ogg");
    EXPECT_TRUE(decoded.hasTags);
    EXPECT_EQ(decoded.tags.songName, "Kestrel");
    EXPECT_EQ(decoded.tags.artist, "Grovetide");
    EXPECT_EQ(decoded.data->channels, 1);
    EXPECT_GT(decoded.data->frames, 44100);

    const auto beep = decodeText(kittest::readFileBytes("assets/sounds/beep.ogg"), "beep.ogg");
    // A file without comment tags leaves hasTags false and the tag strings empty.
    EXPECT_FALSE(beep.hasTags);
    EXPECT_TRUE(beep.tags.songName.empty());
    EXPECT_GT(beep.data->frames, 3000);
}

// ---- Ogg pages patched in place ---------------------------------------------------------------

std::vector<std::size_t> oggPages(const std::string& bytes) {
    // Each page is a 27-byte header whose byte 26 counts the segment-table entries that follow.
    // Those entries sum to the body length, so the next page starts 27 + segments + body bytes
    // later. The walk stops when fewer than 27 bytes remain.
    std::vector<std::size_t> pages;
    for (std::size_t at = 0; at + 27 <= bytes.size();) {
        pages.push_back(at);
        const std::size_t segments = static_cast<std::uint8_t>(bytes[at + 26]);
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += static_cast<std::uint8_t>(bytes[at + 27 + i]);
        at += 27 + segments + body;
    }
    return pages;
}

// A page carries the CRC of its bytes, the CRC field counted as zero: a patched page needs a new one.
void resealOggPage(std::string& bytes, std::size_t page) {
    // The page length is found the same way as in oggPages.
    const std::size_t segments = static_cast<std::uint8_t>(bytes[page + 26]);
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        size += static_cast<std::uint8_t>(bytes[page + 27 + i]);
    // Bytes 22 to 25 hold the checksum and are zeroed before summing.
    for (std::size_t i = 22; i < 26; ++i)
        bytes[page + i] = '\0';
    std::uint32_t crc = 0;
    // MSB-first CRC with initial value 0 and no final inversion, run over the header, segment
    // table and body. The result is stored little-endian in bytes 22 to 25.
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint32_t(static_cast<std::uint8_t>(bytes[page + i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (std::size_t i = 0; i < 4; ++i)
        bytes[page + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
}

// Overwrites existing bytes with the low size bytes of value, least significant first; the string
// must already reach at + size.
void putLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The Ogg Vorbis file with its rate and the length its last page claims replaced.
std::string oggClaiming(const std::string& ogg, std::uint32_t rate, std::uint64_t frames) {
    std::string bytes = ogg;
    const std::vector<std::size_t> pages = oggPages(bytes);
    // The identification header opens the first page's body: type, "vorbis", version, channels, rate.
    const std::size_t header = pages.front() + 27 + static_cast<std::uint8_t>(bytes[pages.front() + 26]);
    // 1 type byte + 6 bytes of "vorbis" + 4 version bytes + 1 channel byte put the 4-byte rate at
    // offset 12.
    putLittleEndian(bytes, header + 12, rate, 4);
    resealOggPage(bytes, pages.front());
    // The 8-byte granule position at offset 6 of the last page is the length the stream claims, in
    // frames.
    putLittleEndian(bytes, pages.back() + 6, frames, 8);
    resealOggPage(bytes, pages.back());
    return bytes;
}

TEST(AudioDecoderTest, LengthIsBoundedAfterResamplingAndByWhatTheFileHolds) {
    const std::string ogg = kittest::readFileBytes("assets/sounds/kestrel.ogg");
    ASSERT_FALSE(ogg.empty());
    // Writing back the file's own values must reproduce it byte for byte, which checks both the
    // offsets and the checksum code.
    ASSERT_EQ(oggClaiming(ogg, 44100, 104958), ogg) << "the file's own rate and length give the file back";
    struct Case {
        const char* label;
        std::string bytes;
        const char* problem;
    } cases[] = {
        // 4 MB of 8-bit sound at 1 kHz: 67 minutes, 176 million frames at 44.1 kHz.
        {"a long WAV at a low rate", kittest::constantWav(1000, 1, 8, 4000000, 0.25), "too long to decode"},
        {"a long Ogg at a low rate", oggClaiming(ogg, 1000, 4000000), "too long to decode"},
        // 11 KB whose last page claims an hour: refused as cut short, without room for the hour.
        {"an Ogg claiming an hour", oggClaiming(ogg, 44100, AudioDecoder::MAX_FRAMES), "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Tracks allocations during the decode. The largest must stay under 16 MB, showing the
        // length is refused before a buffer of the claimed size is made.
        kittest::AllocationCounter counter;
        try {
            decodeText(c.bytes, "sounds/long.snd");
            ADD_FAILURE() << "decoded";
        } catch (const kit::Error& error) {
            const std::string message = error.what();
            // rfind at position 0 checks that the message starts with the name.
            EXPECT_EQ(message.rfind("sounds/long.snd: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
        // Where allocation counting is unavailable, only the message is checked.
        if (kittest::AllocationCounter::available()) {
            EXPECT_LT(counter.largest(), std::size_t(16) << 20);
        }
    }
}

struct BrokenFile {
    const char* label;
    std::string (*make)();
    const char* problem;
};

std::string goodWav() {
    // 2205 frames of mono 16-bit sound at 22050 Hz, which is 4410 data bytes; the WAV cases cut or
    // patch this file.
    return kittest::constantWav(22050, 1, 16, 2205, 0.5);
}

std::string kestrelOgg() {
    return kittest::readFileBytes("assets/sounds/kestrel.ogg");
}

// An empty problem string is found in any message, so those cases check only the file-name prefix.
const BrokenFile BROKEN[] = {
    {"Empty", [] { return std::string(); }, "too short"},
    {"Garbage", [] { return std::string("not a sound at all, just text"); }, "not a WAV or Ogg Vorbis"},
    {"RiffHeaderOnly", [] { return std::string("RIFF"); }, "WAV"},
    {"WavWithoutData", [] { return goodWav().substr(0, 36); }, "WAV"},
    {"WavTruncatedData", [] { return goodWav().substr(0, 44 + 1000); }, "WAV"},
    {"WavNotWave",
     [] {
         std::string bytes = goodWav();
         // Bytes 8 to 11 hold the RIFF form type, so the file is no longer WAVE.
         bytes.replace(8, 4, "AVI ");
         return bytes;
     },
     "WAV"},
    {"WavThreeChannels", [] { return kittest::constantWav(22050, 3, 16, 100, 0.1); }, "channel"},
    {"WavZeroRate",
     [] {
         std::string bytes = goodWav();
         // Zeroes the 4-byte sample rate in the fmt chunk.
         bytes.replace(24, 4, std::string(4, '\0'));
         return bytes;
     },
     "WAV"},
    {"OggHeaderOnly", [] { return kestrelOgg().substr(0, 58); }, ""},
    {"OggCutInTheHeaders", [] { return kestrelOgg().substr(0, 200); }, ""},
    {"OggTruncated", [] { return kestrelOgg().substr(0, kestrelOgg().size() / 2); }, "truncated"},
    {"OggGarbageAfterCapture", [] { return std::string("OggS") + std::string(400, 'x'); }, ""},
    {"OggCorruptMiddle",
     [] {
         std::string bytes = kestrelOgg();
         // Flips bits in 300 bytes from the middle on, leaving the length and the opening pages as
         // they were.
         for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 300; ++i)
             bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
         return bytes;
     },
     ""},
};

class AudioDecoderBroken : public testing::TestWithParam<BrokenFile> {};

TEST_P(AudioDecoderBroken, RaisesAnErrorNamingTheFile) {
    const BrokenFile& c = GetParam();
    try {
        decodeText(c.make(), "sounds/broken.snd");
        FAIL() << "decoded a broken file";
    } catch (const kit::Error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("sounds/broken.snd: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AudioDecoderBroken, testing::ValuesIn(BROKEN),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
