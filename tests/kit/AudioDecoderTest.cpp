#include "kit/AudioDecoder.hpp"

#include "kit/Error.hpp"
#include "support/SoundFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using kit::AudioDecoder;

AudioDecoder::Result decodeText(const std::string& bytes, const std::string& name = "test.snd") {
    return AudioDecoder::decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), name,
                                44100);
}

struct GoodWav {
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
    EXPECT_FALSE(beep.hasTags);
    EXPECT_TRUE(beep.tags.songName.empty());
    EXPECT_GT(beep.data->frames, 3000);
}

struct BrokenFile {
    const char* label;
    std::string (*make)();
    const char* problem;
};

std::string goodWav() {
    return kittest::constantWav(22050, 1, 16, 2205, 0.5);
}

std::string kestrelOgg() {
    return kittest::readFileBytes("assets/sounds/kestrel.ogg");
}

const BrokenFile BROKEN[] = {
    {"Empty", [] { return std::string(); }, "too short"},
    {"Garbage", [] { return std::string("not a sound at all, just text"); }, "not a WAV or Ogg Vorbis"},
    {"RiffHeaderOnly", [] { return std::string("RIFF"); }, "WAV"},
    {"WavWithoutData", [] { return goodWav().substr(0, 36); }, "WAV"},
    {"WavTruncatedData", [] { return goodWav().substr(0, 44 + 1000); }, "WAV"},
    {"WavNotWave",
     [] {
         std::string bytes = goodWav();
         bytes.replace(8, 4, "AVI ");
         return bytes;
     },
     "WAV"},
    {"WavThreeChannels", [] { return kittest::constantWav(22050, 3, 16, 100, 0.1); }, "channel"},
    {"WavZeroRate",
     [] {
         std::string bytes = goodWav();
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
