// Mixing 32 playing channels into 44,100 Hz stereo, one core: 16 sources of 22,050 Hz mono and 16
// of 44,100 Hz stereo, each channel with its own volume and pan. The figure is the CPU time
// spent per second of mixed audio.
//
// The kit's mixer is called directly, block by block, as the audio device's thread calls it.
// SDL2_mixer has no public mixing call, so it runs as it does in a game, on SDL's audio thread,
// with the same sounds loaded through Mix_LoadWAV_RW (converted to the device format at load,
// as the kit converts at load), the volume set with Mix_Volume and the pan with Mix_SetPanning.
// Its device is SDL's "disk" driver writing to /dev/null with no delay, so the thread mixes
// as fast as it can; its CPU time is read on that thread (CLOCK_THREAD_CPUTIME_ID) in the
// post-mix hook, which includes SDL's small per-buffer overhead around the mixing.
//
// The bare call leaves out what SDL2_mixer's figure includes: its audio thread, the device's
// sample format and SDL's per-buffer work. So the kit is also measured like for like: its mixer
// called from SDL's audio thread on the same disk driver, with a device of the same format
// (44,100 Hz signed 16-bit stereo, 1,024 frames), its float mix converted to that format in the
// callback, and its CPU time read on that thread in the same way. Both then pay the thread, the
// conversion and the write to /dev/null; each pans in its own way (the kit in the mixing pass,
// SDL2_mixer in a separate effect pass per channel), which is part of what is compared.
//
// BM_MixComparison mixes one second with each in turn per iteration and reports the figures and
// the ratios (SDL2_mixer time / kit time: above 1 means the kit's mixer is faster);
// "ratio_like_for_like" is SDL2_mixer over the kit on the audio thread. Figures are in
// bench/RESULTS.md.
//
// The kit adds each voice into float stereo with SSE2 (mono sources widened on the fly) and takes
// the peak levels in the same pass; SDL2_mixer mixes 16-bit samples and pans in a separate
// effect pass per channel.
#include "kit/AudioMixer.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Sound.hpp"
#include "kit/SoundChannel.hpp"
#include "kit/SoundTransform.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int CHANNELS = 32;
constexpr int RATE = 44100;
constexpr int BLOCK = 1024;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Ten seconds of a two-partial tone, as a 16-bit PCM WAV file.
std::string toneWav(int rate, int channels, double frequency) {
    const int frames = rate * 10;
    std::string out = "RIFF";
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const auto dataSize = static_cast<std::uint32_t>(frames * channels * 2);
    put(36 + dataSize, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * channels * 2), 4);
    put(static_cast<std::uint32_t>(channels * 2), 2);
    put(16, 2);
    out += "data";
    put(dataSize, 4);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            const double value = 0.2 * std::sin(2 * M_PI * frequency * (1 + 0.01 * c) * t) +
                                 0.05 * std::sin(2 * M_PI * 3 * frequency * t);
            put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))), 2);
        }
    }
    return out;
}

struct Source {
    std::string wav;
    double volume;
    double pan;
};

const std::vector<Source>& sources() {
    static const std::vector<Source> list = [] {
        std::vector<Source> made;
        for (int i = 0; i < CHANNELS; ++i) {
            const bool mono = i % 2 == 0;
            made.push_back({toneWav(mono ? 22050 : 44100, mono ? 1 : 2, 110.0 * (1 + i % 7)), 0.3 + 0.02 * i,
                            -0.9 + 1.8 * i / (CHANNELS - 1)});
        }
        return made;
    }();
    return list;
}

// The kit's mixer with the 32 channels playing, looped.
struct KitMix {
    std::vector<std::shared_ptr<kit::Sound>> sounds;
    std::vector<std::shared_ptr<kit::SoundChannel>> channels;
    std::vector<float> out = std::vector<float>(2 * BLOCK);

    KitMix() {
        kit::AudioMixer::shutdown();
        for (const Source& source : sources()) {
            auto sound = std::make_shared<kit::Sound>();
            sound->loadCompressedDataFromByteArray(kit::ByteArray({source.wav.begin(), source.wav.end()}),
                                                   source.wav.size());
            const kit::SoundTransform transform(source.volume, source.pan);
            channels.push_back(sound->play(0, 1000000, &transform));
            sounds.push_back(sound);
        }
    }

    // CPU seconds to mix `frames` frames.
    double mix(int frames) {
        kit::AudioMixer& mixer = kit::AudioMixer::instance();
        const double start = threadCpuSeconds();
        for (int done = 0; done < frames; done += BLOCK) {
            mixer.render(out.data(), BLOCK);
            benchmark::DoNotOptimize(out.data());
        }
        return threadCpuSeconds() - start;
    }
};

// CPU seconds of an audio thread while it mixes at least `frames` frames: the thread stores its
// CPU clock and counts its frames after every buffer; resume and pause start and stop it.
template <class Resume, class Pause>
double audioThreadSeconds(std::atomic<long long>& framesMixed, std::atomic<double>& cpuSeconds, int frames,
                          Resume resume, Pause pause) {
    resume();
    // Start at a buffer boundary, so the measured span is whole buffers.
    const long long first = framesMixed.load(std::memory_order_acquire);
    while (framesMixed.load(std::memory_order_acquire) == first)
        std::this_thread::yield();
    const long long from = framesMixed.load(std::memory_order_acquire);
    const double start = cpuSeconds.load(std::memory_order_relaxed);
    while (framesMixed.load(std::memory_order_acquire) - from < frames)
        std::this_thread::yield();
    const long long to = framesMixed.load(std::memory_order_acquire);
    const double end = cpuSeconds.load(std::memory_order_relaxed);
    pause();
    return (end - start) * static_cast<double>(frames) / static_cast<double>(to - from);
}

void useDiskDriver() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
}

// The kit's mixer (the channels of a KitMix) driven by an SDL device of SDL2_mixer's format.
struct KitDeviceMix {
    SDL_AudioDeviceID device = 0;
    std::vector<float> scratch = std::vector<float>(2 * BLOCK);
    std::atomic<long long> framesMixed{0};
    std::atomic<double> cpuSeconds{0};

    static void callback(void* self, Uint8* stream, int length) {
        auto& mix = *static_cast<KitDeviceMix*>(self);
        auto* out = reinterpret_cast<Sint16*>(stream);
        const int frames = length / 4;
        kit::AudioMixer& mixer = kit::AudioMixer::instance();
        for (int done = 0; done < frames; done += BLOCK) {
            const int block = std::min(BLOCK, frames - done);
            mixer.render(mix.scratch.data(), block);
            for (int i = 0; i < 2 * block; ++i) {
                const float sample = std::clamp(mix.scratch[static_cast<std::size_t>(i)], -1.0f, 1.0f);
                out[2 * done + i] = static_cast<Sint16>(std::lrint(sample * 32767.0f));
            }
        }
        mix.cpuSeconds.store(threadCpuSeconds(), std::memory_order_relaxed);
        mix.framesMixed.fetch_add(frames, std::memory_order_release);
    }

    KitDeviceMix() {
        useDiskDriver();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
        SDL_AudioSpec want{};
        want.freq = RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = BLOCK;
        want.callback = &KitDeviceMix::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }

    ~KitDeviceMix() {
        if (device != 0)
            SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    double mix(int frames) {
        return audioThreadSeconds(
            framesMixed, cpuSeconds, frames, [this] { SDL_PauseAudioDevice(device, 0); },
            [this] { SDL_PauseAudioDevice(device, 1); });
    }
};

// SDL2_mixer on SDL's disk driver: the audio thread reports its CPU time after every buffer.
struct SdlMix {
    std::vector<Mix_Chunk*> chunks;
    std::atomic<long long> framesMixed{0};
    std::atomic<double> cpuSeconds{0};
    bool ok = false;

    static void postMix(void* self, Uint8*, int length) {
        auto& mix = *static_cast<SdlMix*>(self);
        mix.cpuSeconds.store(threadCpuSeconds(), std::memory_order_relaxed);
        mix.framesMixed.fetch_add(length / 4, std::memory_order_release);
    }

    SdlMix() {
        useDiskDriver();
        if (SDL_Init(SDL_INIT_AUDIO) != 0)
            return;
        if (Mix_OpenAudio(RATE, AUDIO_S16SYS, 2, BLOCK) != 0)
            return;
        Mix_AllocateChannels(CHANNELS);
        Mix_Pause(-1);
        for (int i = 0; i < CHANNELS; ++i) {
            const Source& source = sources()[static_cast<std::size_t>(i)];
            Mix_Chunk* chunk =
                Mix_LoadWAV_RW(SDL_RWFromConstMem(source.wav.data(), static_cast<int>(source.wav.size())), 1);
            if (!chunk)
                return;
            chunks.push_back(chunk);
            Mix_PlayChannel(i, chunk, -1);
            Mix_Volume(i, static_cast<int>(std::lround(source.volume * MIX_MAX_VOLUME)));
            // The kit's balance law in SDL_mixer's 0 .. 255 side levels.
            const double left = source.pan > 0 ? 1 - source.pan : 1.0;
            const double right = source.pan < 0 ? 1 + source.pan : 1.0;
            Mix_SetPanning(i, static_cast<Uint8>(std::lround(left * 255)),
                           static_cast<Uint8>(std::lround(right * 255)));
        }
        Mix_SetPostMix(&SdlMix::postMix, this);
        ok = true;
    }

    ~SdlMix() {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        for (Mix_Chunk* chunk : chunks)
            Mix_FreeChunk(chunk);
        SDL_Quit();
    }

    // CPU seconds of SDL's audio thread while it mixes at least `frames` frames.
    double mix(int frames) {
        return audioThreadSeconds(
            framesMixed, cpuSeconds, frames, [] { Mix_Resume(-1); }, [] { Mix_Pause(-1); });
    }
};

void BM_KitMixer32Channels(benchmark::State& state) {
    KitMix mix;
    double cpu = 0;
    for (auto _ : state) {
        const double seconds = mix.mix(RATE);
        state.SetIterationTime(seconds);
        cpu += seconds;
    }
    state.counters["cpu_ms_per_audio_s"] = 1000 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KitMixer32Channels)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MixComparison(benchmark::State& state) {
    KitMix kitMix;
    SdlMix sdlMix;
    if (!sdlMix.ok) {
        state.SkipWithError((std::string("SDL2_mixer could not start: ") + SDL_GetError()).c_str());
        return;
    }
    KitDeviceMix kitDevice;
    if (kitDevice.device == 0) {
        state.SkipWithError((std::string("the kit's device could not open: ") + SDL_GetError()).c_str());
        return;
    }
    double kitCpu = 0;
    double kitDeviceCpu = 0;
    double sdlCpu = 0;
    for (auto _ : state) {
        const double kitSeconds = kitMix.mix(RATE);
        const double kitDeviceSeconds = kitDevice.mix(RATE);
        const double sdlSeconds = sdlMix.mix(RATE);
        state.SetIterationTime(kitSeconds);
        kitCpu += kitSeconds;
        kitDeviceCpu += kitDeviceSeconds;
        sdlCpu += sdlSeconds;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["kit_ms_per_audio_s"] = 1000 * kitCpu / n;
    state.counters["kit_on_audio_thread_ms_per_audio_s"] = 1000 * kitDeviceCpu / n;
    state.counters["sdl_mixer_ms_per_audio_s"] = 1000 * sdlCpu / n;
    state.counters["ratio_sdl_over_kit"] = sdlCpu / kitCpu;
    state.counters["ratio_like_for_like"] = sdlCpu / kitDeviceCpu;
}
BENCHMARK(BM_MixComparison)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
