#pragma once

#include "kit/SoundData.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

class SoundChannel;

// The kit's own mixer: a fixed set of voices added together into 32-bit float stereo.
//
// It runs in one of two ways. With an audio device (SDL), the device's thread calls `render`
// for every buffer; without one (the headless back end, a machine without sound, a device that
// fails to open) the game thread mixes on demand in `pump`, up to the application's clock, and
// the output is dropped. Either way a sound's position, loops, peaks and completion behave the
// same, which is what lets tests check them without a sound card.
//
// Threads. The game thread owns starting, changing and stopping voices; the audio thread owns a
// playing voice's read position. They meet only through atomics: the audio thread never
// allocates, takes no lock and calls no game code. It marks a voice ended; the game thread
// notices in `deliver` (called from `pump`, once per frame) and sends "soundComplete" there.
class AudioMixer {
public:
    static constexpr int MAX_VOICES = 64;
    static constexpr int OUTPUT_RATE = 44100;
    // The device buffer: 1024 frames are 23 ms at 44.1 kHz, well inside the 50 ms budget.
    static constexpr int DEVICE_FRAMES = 1024;
    // The on-demand mixer works in blocks of this many frames.
    static constexpr int BLOCK_FRAMES = 1024;

    // The process's mixer, made on first use: on a device when the active application has a
    // real window back end, else on demand.
    static AudioMixer& instance();
    static bool exists();
    // Closes the device and forgets every voice (the application's end; tests between cases).
    static void shutdown();

    // withDevice: try to open the default audio device; on failure the mixer falls back to
    // on-demand mixing, silently.
    explicit AudioMixer(bool withDevice);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int rate() const { return _rate; }
    bool hasDevice() const { return _device != 0; }
    // Different for every mixer made in the process, so a channel of a mixer that was shut down
    // never reaches a voice of the next one.
    std::uint64_t generation() const { return _generation; }

    // Game thread. Starts a voice reading `data` from startFrame; after the end it goes back to
    // startFrame `loops` more times. Returns the voice, or -1 when every voice is busy.
    int start(std::shared_ptr<const SoundData> data, std::int64_t startFrame, int loops, float leftGain,
              float rightGain, std::weak_ptr<SoundChannel> owner);
    void setGains(int voice, float leftGain, float rightGain);
    // Silences the voice at once; its owner gets no completion.
    void stop(int voice);
    // The voice's read position in frames, and its peak levels over the last block (0 .. 1 and
    // above when the output clips).
    std::int64_t position(int voice) const;
    float leftPeak(int voice) const;
    float rightPeak(int voice) const;
    // Voices started and not yet handed back by `deliver`.
    int busyVoices() const;

    // Game thread, once per frame with the application's clock (milliseconds). On demand it mixes
    // the frames due since the first call; then it delivers completions.
    void pump(double nowMilliseconds);
    // On demand: mixes `milliseconds` worth of frames now, then delivers completions.
    void advance(double milliseconds);
    // Hands ended voices back and sends "soundComplete" to their channels.
    void deliver();

    // Adds every playing voice into `out` (frames x 2 floats, overwritten) and clamps it to
    // -1 .. 1. The audio thread's entry; on demand the game thread's. Allocates nothing.
    void render(float* out, int frames);

private:
    enum State : int { FREE = 0, PLAYING = 1, ENDED = 2, STOPPED = 3 };

    // Fields read by the audio thread. Plain fields are written by the game thread only while
    // the voice is FREE, and published by the release store of PLAYING.
    struct Voice {
        std::atomic<int> state{FREE};
        std::atomic<bool> stopRequested{false};
        std::atomic<float> leftGain{0};
        std::atomic<float> rightGain{0};
        std::atomic<std::int64_t> position{0};
        std::atomic<float> leftPeak{0};
        std::atomic<float> rightPeak{0};
        const SoundData* data = nullptr;
        std::int64_t frame = 0;
        std::int64_t startFrame = 0;
        int loopsLeft = 0;
    };

    // The game thread's side of a voice.
    struct Slot {
        bool busy = false;
        std::shared_ptr<const SoundData> data;
        std::weak_ptr<SoundChannel> owner;
    };

    void renderVoice(Voice& voice, float* out, int frames);
    static void deviceCallback(void* self, std::uint8_t* stream, int length);

    std::array<Voice, MAX_VOICES> _voices;
    std::array<Slot, MAX_VOICES> _slots;
    std::uint64_t _generation = 0;
    std::uint32_t _device = 0;
    int _rate = OUTPUT_RATE;
    bool _audioInitialised = false;
    // On demand: the clock at the first pump and the frames mixed since.
    bool _clockStarted = false;
    double _clockOrigin = 0;
    std::int64_t _mixedFrames = 0;
    std::vector<float> _scratch;
};

} // namespace kit
