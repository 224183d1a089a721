#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/tweens/TweenSettings.hpp"
#include "kit/Object.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrel {

class ColorTween;
class KrSprite;
class TweenManager;

/// A change over a stretch of game time. `update` turns the time since the start into `scale`,
/// 0 to 1 (reshaped by `ease`); subclasses turn `scale` into an effect. Running tweens are held
/// by `KrTween::manager`, which advances them once per update step by `KrG::elapsed` and ends
/// their runs.
///
/// The static factories make a tween, set it up, register it and start it in one call.
class KrTween : public kit::Object, public IKrDestroyable {
    KIT_CLASS(KrTween, kit::Object)

public:
    /// What happens when a run is complete.
    static constexpr std::int32_t PERSIST = 1;
    static constexpr std::int32_t LOOPING = 2;
    static constexpr std::int32_t PINGPONG = 4;
    static constexpr std::int32_t ONESHOT = 8;
    static constexpr std::int32_t BACKWARD = 16;

    /// The factories register tweens here; set by the plugin front end at start-up.
    static std::shared_ptr<TweenManager> manager;

    /// Tints `Sprite` from one colour to another (their alpha bytes are ignored) and takes its
    /// `alpha` from FromAlpha to ToAlpha over `Duration` seconds. The sprite may be null: the
    /// values are still computed.
    static std::shared_ptr<ColorTween> color(const std::shared_ptr<KrSprite>& Sprite, double Duration,
                                             std::uint32_t FromColor, std::uint32_t ToColor,
                                             double FromAlpha = 1, double ToAlpha = 1,
                                             const TweenSettings* Options = nullptr);

    KrTween() = default;
    ~KrTween() override = default;
    /// Takes the options' entries; the tween is neither registered nor started.
    void construct(const TweenSettings* Options = nullptr);

    /// The manager updates the tween only while this is set.
    bool active = true;
    /// Seconds per run.
    double duration = 0;
    std::function<double(double)> ease;
    std::function<void(KrTween*)> complete;
    std::int32_t type = ONESHOT;
    /// Set when a run reaches its end, and by `cancel`.
    bool finished = false;
    /// The eased ratio of the current run.
    double scale = 0;
    /// Completed runs.
    std::int32_t executions = 0;
    double _secondsSinceStart = 0;

    /// Drops the callback and the easing; subclasses drop their own references too.
    void destroy() override;
    /// One step of the current run.
    virtual void update();
    /// Runs from the beginning. A tween of duration 0 is left inactive and never runs.
    virtual KrTween* start();
    /// Stops the tween and removes (and so destroys) it without calling `complete`.
    virtual void cancel();
    /// Ends a run: counts it, calls `complete`, then stops the tween, and a one-shot tween also
    /// leaves the manager. Called by the manager only.
    virtual void finish();

protected:
    std::shared_ptr<KrTween> self();
};

} // namespace kestrel
