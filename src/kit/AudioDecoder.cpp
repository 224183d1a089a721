/*
 * Decodes WAV or Ogg Vorbis bytes held in memory into interleaved float samples at a requested
 * rate, and raises kit::Error with the file's name in front for any problem. decode picks the path
 * from the first four bytes. The WAV path lets SDL parse the file and convert it to float. The
 * Vorbis path first walks the Ogg pages to refuse truncation, then reads through vorbisfile with
 * in-memory callbacks. Both paths check the length against MAX_FRAMES before allocating, and both
 * end in resample, which converts the rate through an SDL audio stream in slices; the Vorbis path
 * also fills the tags from the TITLE and ARTIST comments.
 */
#include "kit/AudioDecoder.hpp"

#include "kit/Error.hpp"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kit {

namespace {

// Every error goes through here, so its text starts with the file's name as decode promises;
// noreturn lets callers end a path with it and no return.
[[noreturn]] void fail(const std::string& name, const std::string& problem) {
    throw Error(name + ": " + problem);
}

// vorbisfile reads through these callbacks, from the bytes in memory.
struct MemoryReader {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position;
};

// Copies whole items only, as fread does: with 10 bytes left and a size of 4 it copies 2 items (8
// bytes) and returns 2, and a return of 0 tells vorbisfile the data is over.
std::size_t memoryRead(void* destination, std::size_t size, std::size_t count, void* source) {
    auto& reader = *static_cast<MemoryReader*>(source);
    if (size == 0)
        return 0;
    // Integer division keeps a partial item out; a size of 0 is handled above because it would
    // divide here.
    const std::size_t wanted = std::min(count, (reader.size - reader.position) / size);
    std::memcpy(destination, reader.bytes + reader.position, wanted * size);
    reader.position += wanted * size;
    return wanted;
}

// Follows fseek's rules: whence picks the base (the start for SEEK_SET), a target before the start
// or past the end fails with -1 and leaves the position unchanged, and seeking exactly to the end
// is allowed.
int memorySeek(void* source, ogg_int64_t offset, int whence) {
    auto& reader = *static_cast<MemoryReader*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(reader.position);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(reader.size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(reader.size))
        return -1;
    reader.position = static_cast<std::size_t>(target);
    return 0;
}

long memoryTell(void* source) {
    return static_cast<long>(static_cast<MemoryReader*>(source)->position);
}

// Turns vorbisfile's negative result codes into readable text; any other code is shown by its
// number.
std::string vorbisProblem(long code) {
    switch (code) {
    case OV_ENOTVORBIS:
        return "not an Ogg Vorbis file";
    case OV_EBADHEADER:
        return "broken Vorbis header";
    case OV_EVERSION:
        return "unsupported Vorbis version";
    case OV_EREAD:
    case OV_EFAULT:
        return "the file could not be read";
    case OV_HOLE:
        return "data missing or corrupt in the middle of the file";
    case OV_EBADLINK:
        return "broken link between Ogg streams";
    default:
        return "not a readable Ogg Vorbis file (code " + std::to_string(code) + ")";
    }
}

// The first value of a Vorbis comment field, matched without regard to case.
std::string commentValue(vorbis_comment* comment, const char* field) {
    // A null comment block gives an empty string, the same as a missing field.
    if (!comment)
        return {};
    const std::size_t length = std::strlen(field);
    for (int i = 0; i < comment->comments; ++i) {
        const char* entry = comment->user_comments[i];
        const int entryLength = comment->comment_lengths[i];
        // The entry must be longer than the field name and have '=' right after it, so "TITLE=x"
        // matches "title" while "TITLES=x" and a bare "TITLE" do not.
        if (!entry || entryLength <= static_cast<int>(length) || entry[length] != '=')
            continue;
        if (SDL_strncasecmp(entry, field, length) == 0)
            return std::string(entry + length + 1, static_cast<std::size_t>(entryLength) - length - 1);
    }
    return {};
}

// Walks the Ogg pages: a file must end exactly at the end of a page that closes its stream.
// vorbisfile takes a file cut at a page boundary for a shorter sound; this is what tells them apart.
void checkOggPages(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
    std::size_t at = 0;
    bool lastEnds = false;
    while (at < size) {
        // 27 bytes is the fixed Ogg page header, so fewer bytes left means the last page was cut.
        if (size - at < 27)
            fail(name, "truncated: the last Ogg page is cut short");
        if (std::memcmp(bytes + at, "OggS", 4) != 0)
            fail(name, "corrupt: bytes that are not an Ogg page at offset " + std::to_string(at));
        // Byte 26 of an Ogg page header is its segment count; a table of that many length bytes
        // follows the header, and their sum is the size of the body.
        const std::size_t segments = bytes[at + 26];
        if (size - at - 27 < segments)
            fail(name, "truncated: the last Ogg page is cut short");
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += bytes[at + 27 + i];
        // Example: a page with two segments of 255 and 10 bytes spans 27 + 2 + 265 = 294 bytes.
        const std::size_t pageSize = 27 + segments + body;
        if (size - at < pageSize)
            fail(name, "truncated: the last Ogg page is cut short");
        // In an Ogg header-type byte, bit 0x04 marks the page that ends a logical stream. Only the
        // last page's flag is kept, so a file cut after a middle page is refused below.
        lastEnds = (bytes[at + 5] & 0x04) != 0;
        at += pageSize;
    }
    if (!lastEnds)
        fail(name, "truncated: the Ogg stream has no end page");
}

// The frames `frames` source frames resample to, as `resample` sizes its output.
std::int64_t resampledFrames(std::int64_t frames, int fromRate, int toRate) {
    // Truncates toward zero: 44100 frames taken from 22050 Hz to 48000 Hz give 96000. resample
    // sizes its output with this same formula, so the check and the buffer agree.
    return static_cast<std::int64_t>(static_cast<double>(frames) * toRate / fromRate);
}

// Both sides are checked because a low source rate grows when resampled: two hours at 24000 Hz is
// exactly MAX_FRAMES and passes the first test, but becomes 345.6 million frames at 48000 Hz and
// is refused.
void checkLength(std::int64_t frames, int fromRate, int toRate, const std::string& name) {
    if (frames > AudioDecoder::MAX_FRAMES ||
        resampledFrames(frames, fromRate, toRate) > AudioDecoder::MAX_FRAMES)
        fail(name, "too long to decode (more than an hour at " + std::to_string(toRate) + " Hz)");
}

} // namespace

AudioDecoder::Result AudioDecoder::decode(const std::uint8_t* bytes, std::size_t size,
                                          const std::string& name, int rate) {
    // Fewer than four bytes cannot hold either signature, so they are refused before memcmp reads
    // them.
    if (!bytes || size < 4)
        fail(name, "too short to be a sound file");
    if (std::memcmp(bytes, "RIFF", 4) == 0)
        return decodeWav(bytes, size, name, rate);
    if (std::memcmp(bytes, "OggS", 4) == 0)
        return decodeVorbis(bytes, size, name, rate);
    fail(name, "not a WAV or Ogg Vorbis file");
}

AudioDecoder::Result AudioDecoder::decodeWav(const std::uint8_t* bytes, std::size_t size,
                                             const std::string& name, int rate) {
    // SDL's reader is strict about truncation only when asked: a cut-off file must be an error,
    // never a shorter sound.
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict");
    SDL_SetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "force");
    // SDL takes an int length, so the size is capped at the largest int.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF)));
    if (!stream)
        fail(name, std::string("cannot be read (") + SDL_GetError() + ")");
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // A freesrc of 1 hands closing the stream to SDL, so it is not closed here.
    if (!SDL_LoadWAV_RW(stream, 1, &wav, &buffer, &length))
        fail(name, std::string("not a readable WAV file (") + SDL_GetError() + ")");
    // Frees SDL's sample buffer on every way out of this function, including the fail() throws
    // below.
    struct Free {
        Uint8* buffer;
        ~Free() { SDL_FreeWAV(buffer); }
    } release{buffer};

    if (wav.channels != 1 && wav.channels != 2)
        fail(name, "unsupported channel count " + std::to_string(wav.channels) + " (mono or stereo only)");
    if (wav.freq < 1000 || wav.freq > 192000)
        fail(name, "unsupported sample rate " + std::to_string(wav.freq));
    // Bytes per frame come from the sample bit size and the channel count: 16-bit stereo gives 2 *
    // 2 = 4, so 40000 bytes hold 10000 frames.
    const int frameBytes = SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels;
    if (frameBytes <= 0)
        fail(name, "unsupported sample format");
    // A trailing partial frame is dropped by the integer division.
    const std::int64_t frames = length / static_cast<Uint32>(frameBytes);
    checkLength(frames, wav.freq, rate, name);

    // To float at the source rate first; resampling is shared with the Vorbis path.
    SDL_AudioStream* convert =
        SDL_NewAudioStream(wav.format, wav.channels, wav.freq, AUDIO_F32SYS, wav.channels, wav.freq);
    if (!convert)
        fail(name, std::string("cannot convert its samples (") + SDL_GetError() + ")");
    // Sized for exactly the whole frames; the Get below writes at most wantedBytes into it.
    std::vector<float> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(wav.channels));
    const int wantedBytes = static_cast<int>(samples.size() * sizeof(float));
    int got = 0;
    // Put the samples, Flush so the stream releases everything it holds, then take all of it with
    // one Get.
    if (SDL_AudioStreamPut(convert, buffer, static_cast<int>(frames * frameBytes)) == 0 &&
        SDL_AudioStreamFlush(convert) == 0)
        got = SDL_AudioStreamGet(convert, samples.data(), wantedBytes);
    SDL_FreeAudioStream(convert);
    if (got < 0)
        fail(name, std::string("cannot convert its samples (") + SDL_GetError() + ")");
    // The frames actually converted; resample uses this count and not the size of the buffer.
    const std::int64_t converted = got / static_cast<int>(sizeof(float)) / wav.channels;

    Result result;
    result.data = resample(samples.data(), converted, wav.channels, wav.freq, rate, name);
    return result;
}

AudioDecoder::Result AudioDecoder::decodeVorbis(const std::uint8_t* bytes, std::size_t size,
                                                const std::string& name, int rate) {
    // Truncation is judged on the raw pages first, so from here on every page is whole and the
    // last one closes its stream.
    checkOggPages(bytes, size, name);
    MemoryReader reader{bytes, size, 0};
    // The close slot is null because the reader only points into the caller's bytes, which the
    // caller still owns.
    const ov_callbacks callbacks{memoryRead, memorySeek, nullptr, memoryTell};
    OggVorbis_File file;
    const int opened = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks);
    if (opened != 0)
        fail(name, vorbisProblem(opened));
    // Set up only after a successful open, so ov_clear runs on every way out from here, including
    // the fail() throws below.
    struct Close {
        OggVorbis_File* file;
        ~Close() { ov_clear(file); }
    } close{&file};

    vorbis_info* info = ov_info(&file, -1);
    if (!info || (info->channels != 1 && info->channels != 2))
        fail(name, "unsupported channel count (mono or stereo only)");
    if (info->rate < 1000 || info->rate > 192000)
        fail(name, "unsupported sample rate " + std::to_string(info->rate));
    const int channels = info->channels;
    const int sourceRate = static_cast<int>(info->rate);
    // With -1, ov_pcm_total counts the samples of all logical streams in the file.
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    if (total < 0)
        fail(name, "the length of the sound cannot be read");
    checkLength(total, sourceRate, rate, name);

    // The length is the last page's claim: room grows with what is decoded, never past the claim,
    // so a cut file claiming hours costs no more than the sound it holds.
    const std::size_t claimed = static_cast<std::size_t>(total) * static_cast<std::size_t>(channels);
    std::vector<float> samples;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // Up to 4096 frames per call, as one float array per channel; 0 means the end and a
        // negative value means an error.
        const long got = ov_read_float(&file, &pcm, 4096, &section);
        if (got == 0)
            break;
        if (got < 0)
            fail(name, vorbisProblem(got));
        // section names the logical stream the block came from; a chained stream that changes its
        // channels or rate would not fit one interleaved buffer at one rate.
        const vorbis_info* now = ov_info(&file, section);
        if (!now || now->channels != channels || now->rate != info->rate)
            fail(name, "chained streams of different formats are not supported");
        // Refuses a block that would push the count past the header's total, so the buffer can
        // never grow beyond claimed.
        if (static_cast<ogg_int64_t>(samples.size() / static_cast<std::size_t>(channels)) + got > total)
            fail(name, "more audio data than its header announces");
        const std::size_t needed =
            samples.size() + static_cast<std::size_t>(got) * static_cast<std::size_t>(channels);
        // Capacity doubles as data arrives, capped at the claim: with claimed at 1000000 and 8192
        // samples held, the next reserve asks for 16384.
        if (needed > samples.capacity())
            samples.reserve(std::min(claimed, std::max(needed, samples.capacity() * 2)));
        // Interleaves the per-channel arrays, left then right for each stereo frame.
        for (long i = 0; i < got; ++i) {
            for (int c = 0; c < channels; ++c)
                samples.push_back(pcm[c][i]);
        }
    }
    const std::int64_t frames = static_cast<std::int64_t>(samples.size()) / channels;
    // Fewer frames than the last page claims means the data ended early.
    if (frames < total)
        fail(name,
             "truncated: " + std::to_string(frames) + " of " + std::to_string(total) + " samples decoded");

    Result result;
    result.data = resample(samples.data(), frames, channels, sourceRate, rate, name);
    vorbis_comment* comment = ov_comment(&file, -1);
    result.tags.songName = commentValue(comment, "TITLE");
    result.tags.artist = commentValue(comment, "ARTIST");
    // hasTags is set only when at least one field has text; an empty "TITLE=" counts as absent.
    result.hasTags = !result.tags.songName.empty() || !result.tags.artist.empty();
    return result;
}

std::shared_ptr<SoundData> AudioDecoder::resample(const float* samples, std::int64_t frames, int channels,
                                                  int fromRate, int toRate, const std::string& name) {
    // Always carries the target rate and channel count; empty input returns an empty sound without
    // calling SDL.
    auto data = std::make_shared<SoundData>();
    data->channels = channels;
    data->rate = toRate;
    if (frames <= 0)
        return data;
    // Checked here too because resample is public and callers may pass any length.
    checkLength(frames, fromRate, toRate, name);
    const std::size_t inputCount = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    // Equal rates need only a copy.
    if (fromRate == toRate) {
        data->samples.assign(samples, samples + inputCount);
        data->frames = frames;
        return data;
    }
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), fromRate,
                                                 AUDIO_F32SYS, static_cast<Uint8>(channels), toRate);
    if (!stream)
        fail(name, std::string("cannot be resampled (") + SDL_GetError() + ")");
    const std::int64_t expected = resampledFrames(frames, fromRate, toRate);
    // The output is sized to the expected length up front; the final resize trims it to what was
    // actually written.
    data->samples.resize(static_cast<std::size_t>(expected) * static_cast<std::size_t>(channels));
    // In slices, so no single call's byte count overflows an int; each slice's output is taken
    // at once, so the stream never queues a second copy of the whole sound. A slice's input is
    // cut so that its output, the input times the rates' ratio, stays near SLICE samples too.
    constexpr std::size_t SLICE = 1 << 20;
    const std::size_t frameSamples = static_cast<std::size_t>(channels);
    // Example: SLICE samples from 22050 Hz to 48000 Hz give 481689 input samples, 481688 for
    // stereo after rounding down to a whole frame, which come out near SLICE again. The clamp
    // keeps the slice between 256 frames and SLICE.
    const std::size_t inputSlice =
        std::clamp<std::size_t>(static_cast<std::size_t>(static_cast<double>(SLICE) * fromRate / toRate) /
                                    frameSamples * frameSamples,
                                frameSamples * 256, SLICE);
    std::size_t written = 0;
    // Drains the stream into the presized buffer until the buffer is full or the stream has
    // nothing ready. A Get that returns 0 counts as success and a negative one as failure.
    const auto take = [&]() {
        while (written < data->samples.size()) {
            const std::size_t room = std::min(data->samples.size() - written, SLICE);
            const int got = SDL_AudioStreamGet(stream, data->samples.data() + written,
                                               static_cast<int>(room * sizeof(float)));
            if (got <= 0)
                return got == 0;
            written += static_cast<std::size_t>(got) / sizeof(float);
        }
        return true;
    };
    bool ok = true;
    // Each slice is put and then drained at once; the loop stops at the first failure, with ok
    // false.
    for (std::size_t at = 0; at < inputCount && ok; at += inputSlice) {
        const std::size_t count = std::min(inputSlice, inputCount - at);
        ok = SDL_AudioStreamPut(stream, samples + at, static_cast<int>(count * sizeof(float))) == 0 && take();
    }
    // SDL's flush keeps back the resampler's last window; silence after the sound pushes the
    // true end out, and the output is cut to the converted length.
    const std::vector<float> padding(
        static_cast<std::size_t>(fromRate / 10 + 2048) * static_cast<std::size_t>(channels), 0.0f);
    // The silence is a tenth of a second plus 2048 frames: 4410 + 2048 = 6458 frames at 44100 Hz.
    ok = ok &&
         SDL_AudioStreamPut(stream, padding.data(), static_cast<int>(padding.size() * sizeof(float))) == 0;
    ok = ok && SDL_AudioStreamFlush(stream) == 0 && take();
    SDL_FreeAudioStream(stream);
    if (!ok)
        fail(name, std::string("cannot be resampled (") + SDL_GetError() + ")");
    // written never exceeds the presized expected length, so the padding's silence cannot make the
    // sound longer.
    data->frames = static_cast<std::int64_t>(written) / channels;
    data->samples.resize(static_cast<std::size_t>(data->frames) * static_cast<std::size_t>(channels));
    return data;
}

} // namespace kit
