#pragma once

#include "kit/EventDispatcher.hpp"
#include "kit/SoundTransform.hpp"

#include <cstdint>
#include <memory>

namespace kit {

class AudioMixer;

// One playing of a sound, made by Sound::play. It sends "soundComplete" (an Event of type
// Event::SOUND_COMPLETE) on the game thread when the sound has played to its end, loops
// included; never after `stop`.
class SoundChannel : public EventDispatcher, public std::enable_shared_from_this<SoundChannel> {
public:
    SoundChannel(int voice, std::uint64_t generation, int rate, const SoundTransform& transform);
    ~SoundChannel() override;

    // The read position within the sound, in milliseconds (back at the start position at each
    // loop); kept where it was once the channel has stopped or completed.
    double position() const;
    // The peak output level of each side over the last mixed block, volume and pan included
    // (0 .. 1); 0 once stopped.
    double leftPeak() const;
    double rightPeak() const;
    void stop();
    bool playing() const { return _voice >= 0; }

    const SoundTransform& soundTransform() const { return _transform; }
    void setSoundTransform(const SoundTransform& transform);

    // The channel learns its voice once the mixer has taken it (Sound::play).
    void bindVoice(int voice) { _voice = voice; }
    // Called by the mixer on the game thread when the voice has played to its end.
    void voiceEnded(int voice, std::int64_t finalFrame);

private:
    // The mixer, while this channel's voice is playing in it.
    AudioMixer* live() const;

    int _voice = -1;
    std::uint64_t _generation = 0;
    int _rate = 44100;
    double _finalPosition = 0;
    SoundTransform _transform;
};

} // namespace kit
