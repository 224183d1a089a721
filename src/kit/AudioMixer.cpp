/*
 * Mixes up to MAX_VOICES playing sounds into interleaved stereo float output. With a device this
 * happens in SDL's callback on the audio thread; without one, the game thread pumps blocks against
 * its clock. Each voice index pairs a Slot with a Voice. The Slot holds the sound data and the
 * weak owner, and render never reads it. The Voice's atomic state hands the voice between threads:
 * start sets PLAYING, render sets STOPPED or ENDED, and deliver frees the slot and tells the
 * owner. Gains, positions and peaks cross threads as relaxed atomics, and one mixer per process is
 * built on first use and dropped by shutdown.
 */
#include "kit/AudioMixer.hpp"

#include "kit/Application.hpp"
#include "kit/SoundChannel.hpp"

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Holds the single mixer: instance creates it and shutdown resets it.
std::unique_ptr<AudioMixer>& theMixer() {
    static std::unique_ptr<AudioMixer> mixer;
    return mixer;
}

// out[2i], out[2i+1] += s[i] * (left, right); returns the largest |s[i]|.
float mixMono(const float* source, float* out, std::int64_t count, float left, float right) {
    float peak = 0;
    std::int64_t i = 0;
#if defined(__SSE2__)
    // Each mono sample is doubled into a left/right pair and scaled by (left, right), so four
    // source samples fill eight output floats per step.
    const __m128 gains = _mm_setr_ps(left, right, left, right);
    // Clearing the sign bit gives each float's absolute value for the peak.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peaks = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const __m128 s = _mm_loadu_ps(source + i);
        peaks = _mm_max_ps(peaks, _mm_and_ps(s, absMask));
        float* o = out + 2 * i;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_unpacklo_ps(s, s), gains)));
        _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), gains)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peaks);
    // The four lane peaks are folded into one, and the scalar loop below continues from it for the
    // last count % 4 samples.
    peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
    for (; i < count; ++i) {
        const float s = source[i];
        peak = std::max(peak, std::fabs(s));
        out[2 * i] += s * left;
        out[2 * i + 1] += s * right;
    }
    return peak;
}

// Interleaved stereo: out += s * (left, right); the largest |left| and |right| samples.
void mixStereo(const float* source, float* out, std::int64_t count, float left, float right, float& peakLeft,
               float& peakRight) {
    float pl = 0;
    float pr = 0;
    std::int64_t i = 0;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(left, right, left, right);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peaks = _mm_setzero_ps();
    // Two frames per step: lanes 0 and 2 hold left samples and lanes 1 and 3 hold right ones,
    // which is why the peaks are split that way below.
    for (; i + 2 <= count; i += 2) {
        const __m128 s = _mm_loadu_ps(source + 2 * i);
        peaks = _mm_max_ps(peaks, _mm_and_ps(s, absMask));
        float* o = out + 2 * i;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(s, gains)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peaks);
    pl = std::max(lanes[0], lanes[2]);
    pr = std::max(lanes[1], lanes[3]);
#endif
    for (; i < count; ++i) {
        const float l = source[2 * i];
        const float r = source[2 * i + 1];
        pl = std::max(pl, std::fabs(l));
        pr = std::max(pr, std::fabs(r));
        out[2 * i] += l * left;
        out[2 * i + 1] += r * right;
    }
    peakLeft = pl;
    peakRight = pr;
}

} // namespace

AudioMixer& AudioMixer::instance() {
    auto& mixer = theMixer();
    if (!mixer) {
        Application* application = Application::active();
        // Only an application that is not headless gets a device; with no application, or a
        // headless one, the game thread pumps the mixing.
        const bool withDevice = application && !application->headless();
        mixer = std::make_unique<AudioMixer>(withDevice);
        // On demand, a sound started now is due from now on, not from the next frame.
        if (application && !mixer->hasDevice()) {
            mixer->_clockStarted = true;
            mixer->_clockOrigin = application->backend().timeMilliseconds();
        }
    }
    return *mixer;
}

bool AudioMixer::exists() {
    return theMixer() != nullptr;
}

void AudioMixer::shutdown() {
    theMixer().reset();
}

// _scratch holds one block of stereo output, used when mixing without a device. Each construction
// takes the next generation number, counting from 1 across the process.
AudioMixer::AudioMixer(bool withDevice) : _scratch(static_cast<std::size_t>(BLOCK_FRAMES) * 2) {
    static std::uint64_t made = 0;
    _generation = ++made;
    if (!withDevice)
        return;
    // If SDL audio fails to start or no device opens, _device stays 0 and the mixer runs without
    // one.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    _audioInitialised = true;
    SDL_AudioSpec want{};
    want.freq = OUTPUT_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DEVICE_FRAMES;
    want.callback = &AudioMixer::deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts format and channels for a device that wants others; only the rate follows the
    // device, so sounds are resampled once, at load, to what it plays.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (_device == 0)
        return;
    // A rate outside 8000 to 192000 Hz leaves _rate as it was.
    if (have.freq >= 8000 && have.freq <= 192000)
        _rate = have.freq;
    SDL_PauseAudioDevice(_device, 0);
}

// Closes the device before releasing the audio subsystem, and each only if this mixer opened it.
AudioMixer::~AudioMixer() {
    if (_device != 0)
        SDL_CloseAudioDevice(_device);
    _device = 0;
    if (_audioInitialised)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Runs on SDL's audio thread; the byte length becomes stereo float frames, so 4096 bytes is 512
// frames.
void AudioMixer::deviceCallback(void* self, std::uint8_t* stream, int length) {
    static_cast<AudioMixer*>(self)->render(reinterpret_cast<float*>(stream),
                                           length / static_cast<int>(2 * sizeof(float)));
}

// Takes the lowest free slot and returns its index as the voice id, or -1 when the data is null or
// all MAX_VOICES are busy.
int AudioMixer::start(std::shared_ptr<const SoundData> data, std::int64_t startFrame, int loops,
                      float leftGain, float rightGain, std::weak_ptr<SoundChannel> owner) {
    if (!data)
        return -1;
    for (int i = 0; i < MAX_VOICES; ++i) {
        Slot& slot = _slots[static_cast<std::size_t>(i)];
        if (slot.busy)
            continue;
        Voice& voice = _voices[static_cast<std::size_t>(i)];
        slot.busy = true;
        slot.data = std::move(data);
        slot.owner = std::move(owner);
        voice.data = slot.data.get();
        // The start frame is clamped into the sound, so a start at or past the end mixes nothing
        // and ends at the first render.
        voice.startFrame = std::clamp<std::int64_t>(startFrame, 0, voice.data->frames);
        voice.frame = voice.startFrame;
        voice.loopsLeft = std::max(loops, 0);
        voice.stopRequested.store(false, std::memory_order_relaxed);
        voice.leftGain.store(leftGain, std::memory_order_relaxed);
        voice.rightGain.store(rightGain, std::memory_order_relaxed);
        voice.position.store(voice.startFrame, std::memory_order_relaxed);
        voice.leftPeak.store(0, std::memory_order_relaxed);
        voice.rightPeak.store(0, std::memory_order_relaxed);
        // Every field is written before this release store of PLAYING, so the acquire load in
        // render sees them complete.
        voice.state.store(PLAYING, std::memory_order_release);
        return i;
    }
    return -1;
}

// Ids out of range are ignored; the new gains apply from the next block that render mixes.
void AudioMixer::setGains(int voice, float leftGain, float rightGain) {
    if (voice < 0 || voice >= MAX_VOICES)
        return;
    _voices[static_cast<std::size_t>(voice)].leftGain.store(leftGain, std::memory_order_relaxed);
    _voices[static_cast<std::size_t>(voice)].rightGain.store(rightGain, std::memory_order_relaxed);
}

void AudioMixer::stop(int voice) {
    if (voice < 0 || voice >= MAX_VOICES)
        return;
    // Dropping the owner first means no completion is sent, even for a voice that render marked
    // ENDED just before. With a device, render turns the request into STOPPED on its next pass.
    _slots[static_cast<std::size_t>(voice)].owner.reset();
    _voices[static_cast<std::size_t>(voice)].stopRequested.store(true, std::memory_order_relaxed);
    // Without a device nothing else reads the voice: hand it back at once.
    if (_device == 0)
        _voices[static_cast<std::size_t>(voice)].state.store(STOPPED, std::memory_order_release);
}

// The frame reached at the end of the last rendered block, or 0 for an id out of range.
std::int64_t AudioMixer::position(int voice) const {
    if (voice < 0 || voice >= MAX_VOICES)
        return 0;
    return _voices[static_cast<std::size_t>(voice)].position.load(std::memory_order_relaxed);
}

// The last rendered block's peak scaled by the gain, or 0 for an id out of range.
float AudioMixer::leftPeak(int voice) const {
    if (voice < 0 || voice >= MAX_VOICES)
        return 0;
    return _voices[static_cast<std::size_t>(voice)].leftPeak.load(std::memory_order_relaxed);
}

float AudioMixer::rightPeak(int voice) const {
    if (voice < 0 || voice >= MAX_VOICES)
        return 0;
    return _voices[static_cast<std::size_t>(voice)].rightPeak.load(std::memory_order_relaxed);
}

// Counts slots, so a voice that ended but is not yet delivered still counts as busy.
int AudioMixer::busyVoices() const {
    return static_cast<int>(
        std::count_if(_slots.begin(), _slots.end(), [](const Slot& s) { return s.busy; }));
}

// Without a device, mixes into _scratch exactly the frames due since the clock origin, so
// positions and endings move in real time: 250 ms at 48000 Hz makes 12000 frames due. With a
// device it only delivers.
void AudioMixer::pump(double nowMilliseconds) {
    if (_device == 0) {
        // A first call, or a clock that runs backwards, restarts the count from now.
        if (!_clockStarted || nowMilliseconds < _clockOrigin) {
            _clockStarted = true;
            _clockOrigin = nowMilliseconds;
            _mixedFrames = 0;
        }
        const auto due =
            static_cast<std::int64_t>(std::floor((nowMilliseconds - _clockOrigin) * _rate / 1000.0));
        while (_mixedFrames < due) {
            const int count = static_cast<int>(std::min<std::int64_t>(BLOCK_FRAMES, due - _mixedFrames));
            render(_scratch.data(), count);
            _mixedFrames += count;
        }
    }
    deliver();
}

void AudioMixer::advance(double milliseconds) {
    if (_device == 0) {
        // Mixes the whole span at once, rounded to the nearest frame: 10 ms at 44100 Hz is 441
        // frames.
        auto due = static_cast<std::int64_t>(std::llround(milliseconds * _rate / 1000.0));
        while (due > 0) {
            const int count = static_cast<int>(std::min<std::int64_t>(BLOCK_FRAMES, due));
            render(_scratch.data(), count);
            due -= count;
        }
        // Keep the clock of `pump` in step, so the frames are not mixed twice.
        _clockOrigin -= milliseconds;
    }
    deliver();
}

// Frees each busy slot whose voice has ENDED or STOPPED, keeping its final frame, and calls
// voiceEnded only for an ENDED voice whose owner still exists.
void AudioMixer::deliver() {
    for (int i = 0; i < MAX_VOICES; ++i) {
        Slot& slot = _slots[static_cast<std::size_t>(i)];
        if (!slot.busy)
            continue;
        Voice& voice = _voices[static_cast<std::size_t>(i)];
        const int state = voice.state.load(std::memory_order_acquire);
        if (state != ENDED && state != STOPPED)
            continue;
        const std::int64_t finalFrame = voice.position.load(std::memory_order_relaxed);
        std::shared_ptr<SoundChannel> owner = state == ENDED ? slot.owner.lock() : nullptr;
        voice.data = nullptr;
        voice.state.store(FREE, std::memory_order_relaxed);
        slot.busy = false;
        slot.owner.reset();
        slot.data.reset();
        // The slot is free before the handler runs, so it may start the next sound at once.
        if (owner)
            owner->voiceEnded(i, finalFrame);
    }
}

// Clears the block, adds each PLAYING voice, then clamps every sample to -1..1 so that loud voices
// together clip instead of going past full scale.
void AudioMixer::render(float* out, int frames) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    for (Voice& voice : _voices) {
        if (voice.state.load(std::memory_order_acquire) != PLAYING)
            continue;
        // A stop request takes effect here, on the thread that mixes, and the peaks are zeroed so
        // readers see silence.
        if (voice.stopRequested.load(std::memory_order_relaxed)) {
            voice.leftPeak.store(0, std::memory_order_relaxed);
            voice.rightPeak.store(0, std::memory_order_relaxed);
            voice.state.store(STOPPED, std::memory_order_release);
            continue;
        }
        renderVoice(voice, out, frames);
    }
    for (std::ptrdiff_t i = 0, n = static_cast<std::ptrdiff_t>(frames) * 2; i < n; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// Fills the block from the voice's frame and wraps to startFrame while loops remain; the peaks
// cover every frame mixed in this block. Example: with 300 frames left, a block of 512 and one
// loop left, 300 frames are mixed, the frame goes back to startFrame and 212 more follow.
void AudioMixer::renderVoice(Voice& voice, float* out, int frames) {
    const SoundData& data = *voice.data;
    const float left = voice.leftGain.load(std::memory_order_relaxed);
    const float right = voice.rightGain.load(std::memory_order_relaxed);
    float peakLeft = 0;
    float peakRight = 0;
    bool ended = false;
    std::int64_t done = 0;
    while (done < frames) {
        // Zero when the voice already sits at the end, which goes straight to the loop-or-end
        // decision below.
        const std::int64_t count = std::min<std::int64_t>(frames - done, data.frames - voice.frame);
        if (count > 0) {
            float* target = out + 2 * done;
            if (data.channels == 1) {
                const float peak = mixMono(data.samples.data() + voice.frame, target, count, left, right);
                peakLeft = std::max(peakLeft, peak);
                peakRight = std::max(peakRight, peak);
            } else {
                float pl = 0;
                float pr = 0;
                mixStereo(data.samples.data() + 2 * voice.frame, target, count, left, right, pl, pr);
                peakLeft = std::max(peakLeft, pl);
                peakRight = std::max(peakRight, pr);
            }
            voice.frame += count;
            done += count;
        }
        if (voice.frame < data.frames)
            continue;
        // A loop of no length would never end the block.
        if (voice.loopsLeft > 0 && voice.startFrame < data.frames) {
            --voice.loopsLeft;
            voice.frame = voice.startFrame;
            continue;
        }
        ended = true;
        break;
    }
    voice.position.store(voice.frame, std::memory_order_relaxed);
    voice.leftPeak.store(ended && done == 0 ? 0.0f : peakLeft * left, std::memory_order_relaxed);
    voice.rightPeak.store(ended && done == 0 ? 0.0f : peakRight * right, std::memory_order_relaxed);
    // ENDED is stored with release after the position, so the acquire load in deliver reads the
    // final frame.
    if (ended)
        voice.state.store(ENDED, std::memory_order_release);
}

} // namespace kit
