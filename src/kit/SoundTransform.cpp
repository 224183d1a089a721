/*
 * Turns a volume and pan into the gain of each side. The volume is clamped first, then the side
 * opposite the pan is scaled down linearly: volume 0.8 with pan 0.25 gives left 0.6 and right 0.8.
 */
#include "kit/SoundTransform.hpp"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

double cleanVolume(double volume) {
    return std::isfinite(volume) && volume > 0 ? volume : 0.0;
}

double cleanPan(double pan) {
    return std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
}

} // namespace

float SoundTransform::leftGain() const {
    const double p = cleanPan(pan);
    return static_cast<float>(cleanVolume(volume) * (p > 0 ? 1 - p : 1.0));
}

float SoundTransform::rightGain() const {
    const double p = cleanPan(pan);
    return static_cast<float>(cleanVolume(volume) * (p < 0 ? 1 + p : 1.0));
}

} // namespace kit
