#pragma once

#include "kestrel/animation/KrBaseAnimation.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

/// A timed list of sprite frame indices, looped or played once.
///
/// A new animation is paused and finished until it is played. Frame changes go through
/// `set_curFrame`, which hands the frame index on to the controller.
class KrAnimation : public KrBaseAnimation {
public:
    using FrameList = std::vector<std::int32_t>;

    KrAnimation() = default;
    ~KrAnimation() override = default;
    /// Holds `Frames` itself, not a copy: the controller trims the caller's list in `add`.
    void construct(KrAnimationController* Parent, std::string Name, std::shared_ptr<FrameList> Frames,
                   std::int32_t FrameRate = 0, bool Looped = true);

    /// Frames per second. Write through `set_frameRate`.
    std::int32_t frameRate = 0;
    /// Position within `_frames` of the frame shown. Write through `set_curFrame`.
    std::int32_t curFrame = 0;
    /// Seconds per frame; 0 when the frame rate is not positive (the animation never advances).
    double delay = 0;
    bool finished = true;
    bool paused = true;
    bool looped = true;
    std::shared_ptr<FrameList> _frames;
    /// Seconds gathered toward the next frame.
    double _frameTimer = 0;

    void destroy() override;
    /// Advances by `KrG::elapsed`, passing as many frames as the time covers. A looped animation
    /// at or past its last position goes on from its first.
    void update() override;
    std::shared_ptr<KrBaseAnimation> clone(KrAnimationController* Parent) override;
    /// Without Force a looped or unfinished animation runs on from where it is; otherwise it
    /// starts again at Frame (a random frame when negative, the first when past the end).
    virtual void play(bool Force = false, std::int32_t Frame = 0);
    virtual void restart();
    virtual void stop();
    virtual std::int32_t set_frameRate(std::int32_t Value);
    virtual std::int32_t set_curFrame(std::int32_t Value);
    virtual std::int32_t get_numFrames() const;

private:
    // Whether a step advances it: a positive rate, looped or not yet finished, and not paused.
    bool isRunning() const;
    // Passes the frames the gathered time covers; ends the step once the controller is gone.
    void advance();
    // `advance` with this animation and its sprite's controller kept alive, for a controller
    // whose callback may let them go.
    void advanceKeptAlive();
};

} // namespace kestrel
