/*
 * Moves an object along a chain of quadratic curves: `addPoint` appends pooled points and marks
 * the tables stale; `updatePath` checks the count, measures each curve into `_curveD` and writes
 * the fraction of the run at each curve's start into `_curveT`; `setMotion` builds them, sets the
 * duration and starts. Each update walks from the last curve to the one whose times hold `scale`
 * and evaluates it there.
 */
#include "kestrel/tweens/motion/QuadPath.hpp"

#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(QuadPath, "kestrel.tweens.motion.QuadPath")

namespace {

// Where `t` lies between the times of a curve's ends; a curve that takes no time is at its
// start.
double alongCurve(double t, double from, double to) {
    const double span = to - from;
    return span != 0 ? (t - from) / span : 0;
}

} // namespace

void QuadPath::construct(const TweenSettings* Options) {
    Motion::construct(Options);
    _updateCurve = true;
}

void QuadPath::destroy() {
    Motion::destroy();
    for (KrPoint*& point : _points) {
        point = KrDestroyUtil::put(point);
    }
    // The points belong to the pool now, and to whoever takes them next.
    _points.clear();
    _a = nullptr;
    _b = nullptr;
    _c = nullptr;
}

QuadPath* QuadPath::addPoint(double X, double Y) {
    _updateCurve = true;
    _points.push_back(KrPoint::get(X, Y));
    return this;
}

KrPoint* QuadPath::getPoint(std::int32_t Index) {
    if (_points.empty()) {
        throw kit::Error("No points have been added to the path yet.");
    }
    const auto count = static_cast<std::int64_t>(_points.size());
    const std::int64_t at = static_cast<std::int64_t>(Index) % count;
    return at < 0 ? nullptr : _points[static_cast<std::size_t>(at)];
}

void QuadPath::updatePath() {
    const std::size_t n = _points.size();
    // An odd count of 3 or more: 5 points make curves 0-1-2 and 2-3-4, which share point 2.
    if (n < 3 || n % 2 == 0) {
        throw kit::Error(
            "A QuadPath must have at least 3 points to operate and number of points must be a odd.");
    }
    if (!_updateCurve) {
        return;
    }
    _updateCurve = false;
    _distance = 0;
    _numSegs = static_cast<std::int32_t>((n - 1) / 2);
    const auto segs = static_cast<std::size_t>(_numSegs);
    _curveD.assign(segs, 0);
    for (std::size_t j = 0; j < segs; ++j) {
        // Curve j starts at point 2j, is pulled by 2j + 1 and ends at 2j + 2.
        _curveD[j] = getCurveLength(*_points[2 * j], *_points[2 * j + 1], *_points[2 * j + 2]);
        _distance += _curveD[j];
    }
    _curveT.assign(segs + 1, 0);
    double sum = 0;
    for (std::size_t j = 0; j < segs; ++j) {
        sum += _curveD[j];
        // All points in one place: the curves share the run equally instead of 0 / 0.
        _curveT[j + 1] =
            _distance > 0 ? sum / _distance : static_cast<double>(j + 1) / static_cast<double>(segs);
    }
    // Exactly 1, so rounding in `sum / _distance` cannot leave the last curve ending short of the
    // run's end; lengths {10, 30} give {0, 0.25, 1}.
    _curveT[segs] = 1;
}

double QuadPath::getCurveLength(const KrPoint& Start, const KrPoint& Control, const KrPoint& Finish) {
    return quadLength(Start.x, Start.y, Control.x, Control.y, Finish.x, Finish.y);
}

QuadPath* QuadPath::setMotion(double DurationOrSpeed, bool UseDuration) {
    updatePath();
    if (UseDuration) {
        duration = DurationOrSpeed;
        _speed = runs(DurationOrSpeed) ? _distance / DurationOrSpeed : 0;
    } else {
        _speed = DurationOrSpeed;
        duration = durationFor(_distance, DurationOrSpeed);
    }
    start();
    return this;
}

KrTween* QuadPath::start() {
    // `_index` counts curves, not points, so a backward run starts on the last curve.
    _index = backward ? _numSegs - 1 : 0;
    return KrTween::start();
}

void QuadPath::update() {
    Motion::update();
    // Also guards tables not built, or built for fewer points than were added since.
    if (_numSegs < 1 || _points.size() < static_cast<std::size_t>(2 * _numSegs + 1) ||
        _curveT.size() < static_cast<std::size_t>(_numSegs + 1)) {
        return;
    }
    const double t = scale;
    double f = 0;
    if (_index < 0 || _index > _numSegs - 1) {
        _index = _index < 0 ? 0 : _numSegs - 1;
    }
    const auto at = [this](std::int32_t i) { return _points[static_cast<std::size_t>(i)]; };
    if (!backward) {
        while (_index < _numSegs - 1) {
            // With {0, 0.25, 1} and `scale` 0.5 the walk moves to curve 1 and `f` is 1/3.
            if (_curveT[_index + 1] >= t) {
                break;
            }
            _index += 1;
        }
        f = alongCurve(t, _curveT[_index], _curveT[_index + 1]);
        _a = at(2 * _index);
        _b = at(2 * _index + 1);
        _c = at(2 * _index + 2);
    } else {
        while (_index > 0) {
            // Moves down while the current curve starts after `scale`; the curve's points are then
            // taken end first, so `f` counts from its end.
            if (_curveT[_index] <= t) {
                break;
            }
            _index -= 1;
        }
        // Same example backward: curve 1, f = (0.5 - 1) / (0.25 - 1) = 2/3 from point 4, the same
        // spot as 1/3 from point 2 forward.
        f = alongCurve(t, _curveT[_index + 1], _curveT[_index]);
        _a = at(2 * _index + 2);
        _b = at(2 * _index + 1);
        _c = at(2 * _index);
    }
    const double u = 1 - f;
    x = _a->x * u * u + 2 * _b->x * u * f + _c->x * f * f;
    y = _a->y * u * u + 2 * _b->y * u * f + _c->y * f * f;
    postUpdate();
}

} // namespace kestrel
