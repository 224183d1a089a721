#pragma once

namespace kit {

// Volume and pan of a playing sound. The pan is a balance: at 0 both sides play at full volume;
// towards -1 the right side fades out, towards 1 the left side does.
class SoundTransform {
public:
    explicit SoundTransform(double vol = 1, double panning = 0) : volume(vol), pan(panning) {}

    double volume = 1;
    double pan = 0;

    // The gains of the left and right output for this volume and pan (volume clamped to 0 and
    // above, pan to -1 .. 1; NaN counts as 0).
    float leftGain() const;
    float rightGain() const;
};

} // namespace kit
