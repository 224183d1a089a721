// Writes the engine's own sounds, assets/sounds/beep.ogg and assets/sounds/kestrel.ogg, from
// nothing but arithmetic: sine partials under simple envelopes, encoded with libvorbisenc.
//
// The output is the same byte for byte on every run: the synthesis has no randomness, the Ogg
// stream serial number is fixed, and the encoder is deterministic for the same input and library
// version. Build and run it with tools/make-engine-sounds.sh.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr double PI = 3.14159265358979323846;

// A tone with a quick attack and an exponential decay; a little second harmonic brightens it.
void addTone(std::vector<float>& samples, double start, double frequency, double length, double level) {
    const auto first = static_cast<std::size_t>(start * RATE);
    const auto count = static_cast<std::size_t>(length * RATE);
    if (samples.size() < first + count)
        samples.resize(first + count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double attack = std::min(1.0, t / 0.006);
        const double release = std::min(1.0, (length - t) / 0.02);
        const double decay = std::exp(-t * 3.0 / length);
        const double wave = std::sin(2 * PI * frequency * t) + 0.25 * std::sin(4 * PI * frequency * t);
        samples[first + i] += static_cast<float>(level * attack * release * decay * wave);
    }
}

bool writeOgg(const std::string& path, const std::vector<float>& samples, const char* title,
              const char* artist) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, RATE, 0.3f) != 0) {
        std::fprintf(stderr, "%s: the encoder refused its settings\n", path.c_str());
        std::fclose(file);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (title)
        vorbis_comment_add_tag(&comment, "TITLE", title);
    if (artist)
        vorbis_comment_add_tag(&comment, "ARTIST", artist);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4B455354); // a fixed serial number keeps the file reproducible
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file);
        std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file);
    }
    std::size_t at = 0;
    bool end = false;
    while (!end) {
        const std::size_t count = std::min<std::size_t>(1024, samples.size() - at);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (std::size_t i = 0; i < count; ++i)
                buffer[0][i] = samples[at + i];
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        at += count;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file);
                    std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file);
                    end = ogg_page_eos(&page) != 0;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "assets/sounds";

    // The tray's beep: one short bright blip.
    std::vector<float> beep;
    addTone(beep, 0.0, 1318.5, 0.09, 0.5);

    // The start-up sound: five rising notes, one as each part of the logo appears, then the
    // chord they make ringing out under the fade.
    std::vector<float> kestrel;
    const double times[5] = {0.041, 0.184, 0.334, 0.495, 0.636};
    const double notes[5] = {523.25, 659.25, 783.99, 1046.5, 1318.5};
    for (int i = 0; i < 5; ++i)
        addTone(kestrel, times[i], notes[i], 0.5, 0.22);
    for (int i = 0; i < 4; ++i)
        addTone(kestrel, 0.78, notes[i], 1.6, 0.12);

    const bool ok = writeOgg(folder + "/beep.ogg", beep, nullptr, nullptr) &&
                    writeOgg(folder + "/kestrel.ogg", kestrel, "Kestrel", "Grovetide");
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
