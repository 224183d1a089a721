#pragma once

#include "kestrel/KrSprite.hpp"
#include "kestrel/animation/KrAnimationController.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kittest {

/// One call of an animation controller's callback; a call without an animation name is
/// recorded under the name "<none>".
struct AnimationCall {
    std::string name;
    std::int32_t frameNumber;
    std::int32_t frameIndex;
    bool operator==(const AnimationCall&) const = default;
};

/// Makes the controller's callback append each call to `calls`, which must outlive it.
void recordAnimationCalls(kestrel::KrAnimationController& controller, std::vector<AnimationCall>& calls);

/// Updates the sprite `n` times, each with `elapsed` seconds as the frame time.
void updateSprite(kestrel::KrSprite& sprite, int n, double elapsed);

} // namespace kittest
