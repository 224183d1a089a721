#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/plugin/KrManagerSlot.hpp"
#include "kestrel/tweens/TweenSettings.hpp"
#include "kit/Object.hpp"
#include "kit/Value.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

class AngleTween;
class CircularMotion;
class ColorTween;
class CubicMotion;
class KrObject;
class KrPoint;
class KrSprite;
class LinearMotion;
class LinearPath;
class NumTween;
class QuadMotion;
class QuadPath;
class TweenManager;
class VarTween;
template <class Item>
class KrManagerList;

/// A change over a stretch of game time. `update` turns the time since the start into `scale`,
/// 0 to 1 (reshaped by `ease`, mirrored while `backward`); subclasses turn `scale` into an
/// effect. Registered tweens are held by `KrTween::manager`, which advances the active ones
/// once per update step by `KrG::elapsed` and ends their runs.
///
/// The static factories make a tween, set it up, start it and register it in one call.
///
/// Durations: 0, and NaN, leave a tween inactive: it never runs nor completes and stays
/// registered until the manager is cleared. A negative duration ends each run in its first
/// update; an infinite one holds the tween at the start of its run for ever. Delays count as
/// their magnitude, NaN as 0.
class KrTween : public kit::Object, public IKrDestroyable {
    KIT_CLASS(KrTween, kit::Object)

public:
    /// What happens when a run is complete: the tween stops and stays registered.
    static constexpr std::int32_t PERSIST = 1;
    /// The next run starts at once, after the loop delay.
    static constexpr std::int32_t LOOPING = 2;
    /// As `LOOPING`, each run going the other way.
    static constexpr std::int32_t PINGPONG = 4;
    /// The tween stops, leaves the manager and is destroyed.
    static constexpr std::int32_t ONESHOT = 8;
    /// Added to one of the four: the runs go from the end to the start.
    static constexpr std::int32_t BACKWARD = 16;

    /// The factories register tweens here; set by the plugin front end at start-up.
    static std::shared_ptr<TweenManager> manager;

    /// Tweens the numeric fields of `Target` named in the record `Values` to the values held
    /// there, through the object's class properties (setters run). The start values are read in
    /// the first update after the start delay; errors about the fields are raised then.
    static std::shared_ptr<VarTween> tween(const std::shared_ptr<kit::Object>& Target,
                                           const kit::Value& Values, double Duration = 1,
                                           const TweenSettings* Options = nullptr);
    /// Hands a number going from `From` to `To` to `TweenFunction` after every update.
    static std::shared_ptr<NumTween> num(double From, double To, double Duration = 1,
                                         const TweenSettings* Options = nullptr,
                                         std::function<void(double)> TweenFunction = nullptr);
    /// Turns `Sprite` (may be null) the short way round from one angle to another, in degrees.
    static std::shared_ptr<AngleTween> angle(const std::shared_ptr<KrSprite>& Sprite, double FromAngle,
                                             double ToAngle, double Duration = 1,
                                             const TweenSettings* Options = nullptr);
    /// Tints `Sprite` from one colour to another (their alpha bytes are ignored) and takes its
    /// `alpha` from FromAlpha to ToAlpha over `Duration` seconds. The sprite may be null: the
    /// values are still computed.
    static std::shared_ptr<ColorTween> color(const std::shared_ptr<KrSprite>& Sprite, double Duration,
                                             std::uint32_t FromColor, std::uint32_t ToColor,
                                             double FromAlpha = 1, double ToAlpha = 1,
                                             const TweenSettings* Options = nullptr);
    /// Moves `Target` along a line, for a duration or (`UseDuration` false) at a speed in pixels
    /// per second.
    static std::shared_ptr<LinearMotion> linearMotion(const std::shared_ptr<KrObject>& Target, double FromX,
                                                      double FromY, double ToX, double ToY,
                                                      double DurationOrSpeed = 1, bool UseDuration = true,
                                                      const TweenSettings* Options = nullptr);
    /// Moves `Target` along a quadratic curve.
    static std::shared_ptr<QuadMotion> quadMotion(const std::shared_ptr<KrObject>& Target, double FromX,
                                                  double FromY, double ControlX, double ControlY, double ToX,
                                                  double ToY, double DurationOrSpeed = 1,
                                                  bool UseDuration = true,
                                                  const TweenSettings* Options = nullptr);
    /// Moves `Target` along a cubic curve, for a duration.
    static std::shared_ptr<CubicMotion> cubicMotion(const std::shared_ptr<KrObject>& Target, double FromX,
                                                    double FromY, double aX, double aY, double bX, double bY,
                                                    double ToX, double ToY, double Duration = 1,
                                                    const TweenSettings* Options = nullptr);
    /// Moves `Target` once round a circle from `Angle` degrees (counter-clockwise on the
    /// screen from the right of the centre).
    static std::shared_ptr<CircularMotion> circularMotion(const std::shared_ptr<KrObject>& Target,
                                                          double CenterX, double CenterY, double Radius,
                                                          double Angle, bool Clockwise,
                                                          double DurationOrSpeed = 1, bool UseDuration = true,
                                                          const TweenSettings* Options = nullptr);
    /// Moves `Target` through the points, joined by straight lines. The points are copied; null
    /// entries are skipped. Raises an error when fewer than 2 points are given.
    static std::shared_ptr<LinearPath> linearPath(const std::shared_ptr<KrObject>& Target,
                                                  const std::vector<KrPoint*>& Points,
                                                  double DurationOrSpeed = 1, bool UseDuration = true,
                                                  const TweenSettings* Options = nullptr);
    /// Moves `Target` along quadratic curves: start, then control and end point of each curve.
    /// Raises an error unless an odd number of points, at least 3, is given.
    static std::shared_ptr<QuadPath> quadPath(const std::shared_ptr<KrObject>& Target,
                                              const std::vector<KrPoint*>& Points, double DurationOrSpeed = 1,
                                              bool UseDuration = true,
                                              const TweenSettings* Options = nullptr);

    KrTween() = default;
    ~KrTween() override = default;
    /// Takes the options' entries; the tween is neither registered nor started.
    void construct(const TweenSettings* Options = nullptr);

    /// The manager updates the tween only while this is set.
    bool active = true;
    /// Seconds per run, delay not included.
    double duration = 0;
    std::function<double(double)> ease;
    std::function<void(KrTween*)> complete;
    /// The tween type and `BACKWARD` flag. Write through `set_type`.
    std::int32_t type = ONESHOT;
    /// Set when a run reaches its end, and by `cancel`.
    bool finished = false;
    /// The eased ratio of the current run, mirrored while `backward`.
    double scale = 0;
    /// The current run goes from the end to the start.
    bool backward = false;
    /// Completed runs.
    std::int32_t executions = 0;
    /// Seconds before the first run. Write through `set_startDelay`.
    double startDelay = 0;
    /// Seconds before every later run. Write through `set_loopDelay`.
    double loopDelay = 0;

    /// The options with "type" filled in (`ONESHOT` when absent); the caller's record is not
    /// changed.
    virtual TweenSettings resolveTweenOptions(const TweenSettings* Options);
    /// Drops the callback and the easing; subclasses drop their own references too.
    void destroy() override;
    /// One step of the current run.
    virtual void update();
    /// Runs from the beginning, after the start delay (the loop delay once a run has completed).
    /// A tween of duration 0 (or NaN) is left inactive and never runs. Started while the manager
    /// has yet to finish a run that ended, it keeps the new run: that finish counts the ended run
    /// and calls `complete`, but neither stops, repeats nor removes the tween, and the new run
    /// waits the loop delay, as one started after the count would.
    virtual KrTween* start();
    /// Stops the tween and removes (and so destroys) it without calling `complete`.
    virtual void cancel();
    /// Ends a run: counts it, calls `complete`, then stops, repeats or removes the tween by its
    /// type, the last also when `complete` raises an error. Called by the manager only.
    virtual void finish();
    virtual KrTween* setDelays(double StartDelay = 0, double LoopDelay = 0);
    /// Changing the delay of a waiting run keeps the time already waited.
    virtual double set_startDelay(double Value);
    virtual double set_loopDelay(double Value = 0);
    /// Progress of the current run, delay excluded; 0 when the duration is 0 or NaN.
    virtual double get_percent() const;
    virtual double set_percent(double Value);
    /// 0 is read as `ONESHOT`, `BACKWARD` alone as `PERSIST` + `BACKWARD`.
    virtual std::int32_t set_type(std::int32_t Value);
    /// Where the tween stands in the manager's list.
    const KrManagerSlot& slot() const { return _slot; }
    double secondsSinceStart() const { return _secondsSinceStart; }
    double delayToUse() const { return _delayToUse; }

protected:
    /// Game time since the current run was started, its delay included.
    double _secondsSinceStart = 0;
    /// The delay of the current run, taken at `start`.
    double _delayToUse = 0;

    std::shared_ptr<KrTween> self();
    /// `ease` of the ratio; `ease` must be set.
    double eased(double Ratio) const;
    /// Whether a duration lets a tween run: not 0 and not NaN.
    static bool runs(double Duration);

private:
    // The manager that lists the tween keeps its slot; nothing else may, or the manager's list
    // and the tween would disagree.
    friend class TweenManager;
    friend class KrManagerList<KrTween>;
    KrManagerSlot& managerSlot() { return _slot; }
    // The manager's list unlists its tweens only through `TweenManager::remove`.
    void leaveManager() {}
    // Stops, repeats or removes the tween by its type, at the end of a run.
    void endRun();
    // Calls a copy of `complete`, when set, with the tween.
    void callComplete();
    // The delay of a run started now: the start delay until a run has completed.
    double runDelay() const { return executions > 0 ? loopDelay : startDelay; }

    // The manager's side of a run's finish. An update that ends a run marks the finish due; the
    // finish phase runs it, and the mark stays until it is over, so that an update called from
    // `complete` leaves the tween alone. A finish that will not run (the tween was removed, or an
    // error cut the phase short) drops the mark.
    bool finishDue() const { return _finishMark != FinishMark::None; }
    void markFinishDue() { _finishMark = FinishMark::Due; }
    void runDueFinish();
    void dropFinishDue() { _finishMark = FinishMark::None; }
    // The finish of a run that ended before the tween was started again: counts the ended run and
    // calls `complete`, and leaves the new run going.
    void finishEndedRun();

    enum class FinishMark : std::uint8_t {
        None,
        // A run ended and waits for its finish.
        Due,
        // As `Due`, and `start` has begun a new run since.
        DueRestarted,
    };

    KrManagerSlot _slot;
    FinishMark _finishMark = FinishMark::None;
};

} // namespace kestrel
