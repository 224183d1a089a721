/*
 * Follows one mixer voice by its index and the mixer generation it started in. Every query goes
 * through live(), which returns the mixer only while a voice is held, a mixer exists and its
 * generation still matches. Otherwise the channel answers its kept final position and zero peaks.
 * stop and voiceEnded release the voice and record where it ended.
 */
#include "kit/SoundChannel.hpp"

#include "kit/AudioMixer.hpp"

namespace kit {

// A rate of zero or less falls back to the output rate, so position never divides by zero.
SoundChannel::SoundChannel(int voice, std::uint64_t generation, int rate, const SoundTransform& transform)
    : _voice(voice), _generation(generation), _rate(rate > 0 ? rate : AudioMixer::OUTPUT_RATE),
      _transform(transform) {}

SoundChannel::~SoundChannel() = default;

AudioMixer* SoundChannel::live() const {
    if (_voice < 0 || !AudioMixer::exists())
        return nullptr;
    AudioMixer& mixer = AudioMixer::instance();
    return mixer.generation() == _generation ? &mixer : nullptr;
}

double SoundChannel::position() const {
    AudioMixer* mixer = live();
    if (!mixer)
        return _finalPosition;
    return static_cast<double>(mixer->position(_voice)) * 1000.0 / _rate;
}

double SoundChannel::leftPeak() const {
    AudioMixer* mixer = live();
    return mixer ? mixer->leftPeak(_voice) : 0.0;
}

double SoundChannel::rightPeak() const {
    AudioMixer* mixer = live();
    return mixer ? mixer->rightPeak(_voice) : 0.0;
}

void SoundChannel::stop() {
    if (_voice < 0)
        return;
    // The position must be read before _voice is cleared, since live() needs the voice.
    _finalPosition = position();
    if (AudioMixer* mixer = live())
        mixer->stop(_voice);
    _voice = -1;
}

void SoundChannel::setSoundTransform(const SoundTransform& transform) {
    _transform = transform;
    if (AudioMixer* mixer = live())
        mixer->setGains(_voice, _transform.leftGain(), _transform.rightGain());
}

void SoundChannel::voiceEnded(int voice, std::int64_t finalFrame) {
    // A callback for a voice this channel no longer holds, such as after stop, sends no event.
    if (voice != _voice)
        return;
    _voice = -1;
    _finalPosition = static_cast<double>(finalFrame) * 1000.0 / _rate;
    Event complete(Event::SOUND_COMPLETE);
    dispatchEvent(complete);
}

} // namespace kit
