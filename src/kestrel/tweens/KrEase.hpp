#pragma once

namespace kestrel {

/// Easing functions for the "ease" option of tweens: each maps the ratio of a run, 0 to 1, to
/// the progress shown.
class KrEase {
public:
    /// Fast start, gentle stop.
    static double quadOut(double t);
};

} // namespace kestrel
