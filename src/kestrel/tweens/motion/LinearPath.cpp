/*
 * Moves an object through a polyline: `addPoint` takes pooled points and keeps the running length
 * in `distance` and the length up to each point in `_pointD`; `updatePath` turns these into
 * `_pointT`, the fraction of the run at each point; `setMotion` builds it, sets the duration and
 * starts. Each update walks from the last segment to the one whose times hold `scale` and
 * interpolates within it.
 */
#include "kestrel/tweens/motion/LinearPath.hpp"

#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(LinearPath, "kestrel.tweens.motion.LinearPath")

namespace {

// Where `t` lies between the times of a segment's ends; a segment that takes no time is at its
// start.
double along(double t, double from, double to) {
    const double span = to - from;
    return span != 0 ? (t - from) / span : 0;
}

} // namespace

void LinearPath::construct(const TweenSettings* Options) {
    Motion::construct(Options);
    // One entry each, 0: the first point lies at length 0 and time 0, and equal sizes mean the
    // time table is up to date.
    _pointD.assign(1, 0);
    _pointT.assign(1, 0);
}

void LinearPath::destroy() {
    Motion::destroy();
    for (KrPoint*& point : points) {
        point = KrDestroyUtil::put(point);
    }
    // The points belong to the pool now, and to whoever takes them next.
    points.clear();
    _last = nullptr;
    _prevPoint = nullptr;
    _nextPoint = nullptr;
}

LinearPath* LinearPath::addPoint(double X, double Y) {
    if (_last != nullptr) {
        // Points (0, 0), (3, 4), (3, 10) give `distance` 5 then 11 and `_pointD` {0, 5, 11}; the
        // first point adds nothing.
        distance += std::hypot(X - _last->x, Y - _last->y);
        const std::size_t at = points.size();
        if (_pointD.size() <= at) {
            _pointD.resize(at + 1, 0);
        }
        _pointD[at] = distance;
    }
    _last = KrPoint::get(X, Y);
    points.push_back(_last);
    return this;
}

KrPoint* LinearPath::getPoint(std::int32_t Index) {
    if (points.empty()) {
        throw kit::Error("No points have been added to the path yet.");
    }
    const auto count = static_cast<std::int64_t>(points.size());
    // `%` keeps the sign of `Index`: with 3 points, 4 gives 1 and -1 gives -1, hence null.
    const std::int64_t at = static_cast<std::int64_t>(Index) % count;
    return at < 0 ? nullptr : points[static_cast<std::size_t>(at)];
}

void LinearPath::updatePath() {
    if (points.size() < 2) {
        throw kit::Error("A LinearPath must have at least 2 points to operate.");
    }
    if (_pointD.size() == _pointT.size()) {
        return;
    }
    const std::size_t count = _pointD.size();
    _pointT.resize(count);
    // `_pointD` {0, 5, 11} gives `_pointT` {0, 5/11, 1}.
    for (std::size_t k = 0; k < count; ++k) {
        // All points in one place: the segments share the run equally instead of 0 / 0.
        _pointT[k] =
            distance > 0 ? _pointD[k] / distance : static_cast<double>(k) / static_cast<double>(count - 1);
    }
}

LinearPath* LinearPath::setMotion(double DurationOrSpeed, bool UseDuration) {
    updatePath();
    if (UseDuration) {
        duration = DurationOrSpeed;
        _speed = runs(DurationOrSpeed) ? distance / DurationOrSpeed : 0;
    } else {
        _speed = DurationOrSpeed;
        duration = durationFor(distance, DurationOrSpeed);
    }
    start();
    return this;
}

KrTween* LinearPath::start() {
    // A forward segment runs from `_index` to `_index + 1`, a backward one from `_index` to
    // `_index - 1`.
    _index = backward ? static_cast<std::int32_t>(points.size()) - 1 : 0;
    return KrTween::start();
}

void LinearPath::update() {
    // Writes the position of the update before; the new one is written by `postUpdate` below.
    Motion::update();
    const auto n = static_cast<std::int32_t>(points.size());
    // Also guards a table built for fewer points than were added since.
    if (n < 2 || static_cast<std::int32_t>(_pointT.size()) < n) {
        return;
    }
    const double t = scale;
    double f = 0;
    if (!backward) {
        if (_index < 0 || _index > n - 2) {
            _index = _index < 0 ? 0 : n - 2;
        }
        while (_index < n - 1) {
            const std::int32_t i = _index + 1;
            if (t <= _pointT[i]) {
                break;
            }
            _index = i;
            // Past the last point's time the index stays on the last segment, where `f` comes out
            // above 1.
            if (_index == n - 1) {
                _index = n - 2;
                break;
            }
        }
        // With `_pointT` {0, 5/11, 1} and `scale` 0.6: segment 1, f ≈ 0.267, position (3, 5.6),
        // 6.6 of 11 pixels along.
        f = along(t, _pointT[_index], _pointT[_index + 1]);
        _prevPoint = points[_index];
        _nextPoint = points[_index + 1];
    } else {
        if (_index < 1 || _index > n - 1) {
            _index = _index < 1 ? 1 : n - 1;
        }
        while (_index > 0) {
            if (_pointT[_index - 1] <= t) {
                break;
            }
            _index -= 1;
            if (_index == 0) {
                _index = 1;
                break;
            }
        }
        // The span runs downward, so `scale` 0.3 on segment 1 gives f = (0.3 - 5/11) / (0 - 5/11)
        // = 0.34 toward the first point: (1.98, 2.64), 3.3 of 11 pixels along, as a forward run
        // would place it.
        f = along(t, _pointT[_index], _pointT[_index - 1]);
        _prevPoint = points[_index];
        _nextPoint = points[_index - 1];
    }
    x = _prevPoint->x + (_nextPoint->x - _prevPoint->x) * f;
    y = _prevPoint->y + (_nextPoint->y - _prevPoint->y) * f;
    postUpdate();
}

} // namespace kestrel
