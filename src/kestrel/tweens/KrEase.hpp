#pragma once

namespace kestrel {

/// Easing functions for the "ease" option of tweens: each maps the ratio of a run, 0 to 1, to
/// the progress shown (start 0, change 1, duration 1). They allocate nothing and read the
/// statics below at every call, so a change to them takes effect at once.
///
/// The expo functions have no special case at the ends (`expoIn(0)` is 2^-10), `backInOut`
/// overshoots as much as `backIn` and `backOut`, and `elasticInOut` takes its half-time without
/// doubling it and uses no amplitude.
class KrEase {
public:
    KrEase() = delete;

    static double PI2;
    /// Read by no easing function.
    static double EL;
    static double B1;
    static double B2;
    static double B3;
    static double B4;
    static double B5;
    static double B6;
    static double ELASTIC_AMPLITUDE;
    static double ELASTIC_PERIOD;

    /// Sets the statics to their start values.
    static void staticInit();

    static double quadIn(double t);
    /// Fast start, gentle stop.
    static double quadOut(double t);
    static double quadInOut(double t);
    static double cubeIn(double t);
    static double cubeOut(double t);
    static double cubeInOut(double t);
    static double quartIn(double t);
    static double quartOut(double t);
    static double quartInOut(double t);
    static double quintIn(double t);
    static double quintOut(double t);
    static double quintInOut(double t);
    static double sineIn(double t);
    static double sineOut(double t);
    static double sineInOut(double t);
    static double bounceIn(double t);
    static double bounceOut(double t);
    static double bounceInOut(double t);
    static double circIn(double t);
    static double circOut(double t);
    static double circInOut(double t);
    static double expoIn(double t);
    static double expoOut(double t);
    static double expoInOut(double t);
    /// Dips below 0 before rising.
    static double backIn(double t);
    /// Overshoots 1 before settling.
    static double backOut(double t);
    static double backInOut(double t);
    static double elasticIn(double t);
    static double elasticOut(double t);
    static double elasticInOut(double t);
};

} // namespace kestrel
