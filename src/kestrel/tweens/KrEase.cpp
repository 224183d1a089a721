/*
 * Implements the easing curves declared in KrEase.hpp as plain formulas in the run ratio t, mostly
 * polynomial, trigonometric or exponential, with some curves built by mirroring others. The tuning
 * values are mutable statics that get their start values twice: once at static initialisation and
 * again whenever staticInit runs, so that call restores the original curves after a game has
 * changed them. No function clamps t. Every in-out variant gives 0.5 at t = 0.5, which is where
 * the piecewise ones join their two halves.
 */
#include "kestrel/tweens/KrEase.hpp"

#include <cmath>
#include <numbers>

namespace kestrel {

namespace {

// Overshoot of the back functions, and the same plus one.
constexpr double BACK = 1.70158;
// This is a separate literal rather than BACK + 1, so a change to BACK needs a matching change
// here.
constexpr double BACK_PLUS_ONE = 2.70158;

} // namespace

// These start values are repeated in staticInit, and a change to one list must be made in the
// other.
double KrEase::PI2 = std::numbers::pi / 2;
double KrEase::EL = 2 * std::numbers::pi / 0.45;
double KrEase::B1 = 1 / 2.75;
double KrEase::B2 = 2 / 2.75;
double KrEase::B3 = 1.5 / 2.75;
double KrEase::B4 = 2.5 / 2.75;
double KrEase::B5 = 2.25 / 2.75;
double KrEase::B6 = 2.625 / 2.75;
double KrEase::ELASTIC_AMPLITUDE = 1;
double KrEase::ELASTIC_PERIOD = 0.4;

void KrEase::staticInit() {
    PI2 = std::numbers::pi / 2;
    EL = 2 * std::numbers::pi / 0.45;
    B1 = 1 / 2.75;
    B2 = 2 / 2.75;
    B3 = 1.5 / 2.75;
    B4 = 2.5 / 2.75;
    B5 = 2.25 / 2.75;
    B6 = 2.625 / 2.75;
    ELASTIC_AMPLITUDE = 1;
    ELASTIC_PERIOD = 0.4;
}

double KrEase::quadIn(double t) {
    return t * t;
}

double KrEase::quadOut(double t) {
    // This equals 1 - (1 - t)^2, so quadOut(1) = 1 and the slope there is 0.
    return -t * (t - 2);
}

double KrEase::quadInOut(double t) {
    return t <= 0.5 ? t * t * 2 : 1 - (t - 1) * (t - 1) * 2;
}

double KrEase::cubeIn(double t) {
    return t * t * t;
}

double KrEase::cubeOut(double t) {
    const double u = t - 1;
    return 1 + u * u * u;
}

double KrEase::cubeInOut(double t) {
    if (t <= 0.5) {
        return t * t * t * 4;
    }
    const double u = t - 1;
    return 1 + u * u * u * 4;
}

double KrEase::quartIn(double t) {
    return t * t * t * t;
}

double KrEase::quartOut(double t) {
    const double u = t - 1;
    return 1 - u * u * u * u;
}

double KrEase::quartInOut(double t) {
    if (t <= 0.5) {
        return t * t * t * t * 8;
    }
    const double u = t * 2 - 2;
    return (1 - u * u * u * u) / 2 + 0.5;
}

double KrEase::quintIn(double t) {
    return t * t * t * t * t;
}

double KrEase::quintOut(double t) {
    const double u = t - 1;
    return u * u * u * u * u + 1;
}

double KrEase::quintInOut(double t) {
    const double u = t * 2;
    if (u < 1) {
        return u * u * u * u * u / 2;
    }
    const double v = u - 2;
    return (v * v * v * v * v + 2) / 2;
}

double KrEase::sineIn(double t) {
    // This reads PI2, so changing PI2 reshapes sineIn and sineOut but not sineInOut, which uses pi
    // directly.
    return 1 - std::cos(PI2 * t);
}

double KrEase::sineOut(double t) {
    return std::sin(PI2 * t);
}

double KrEase::sineInOut(double t) {
    return 0.5 - std::cos(std::numbers::pi * t) / 2;
}

double KrEase::bounceIn(double t) {
    // Mirrors bounceOut on both axes; for example, bounceIn(0.25) = 1 - bounceOut(0.75).
    return 1 - bounceOut(1 - t);
}

double KrEase::bounceOut(double t) {
    // 7.5625 is 2.75 squared, so each parabola meets the next at a boundary: at t = B1 the first
    // gives 1, and at t = B2 the second gives 7.5625 x (0.5/2.75)^2 + 0.75 = 1.
    if (t < B1) {
        return 7.5625 * t * t;
    }
    if (t < B2) {
        const double u = t - B3;
        return 7.5625 * u * u + 0.75;
    }
    if (t < B4) {
        const double u = t - B5;
        return 7.5625 * u * u + 0.9375;
    }
    const double u = t - B6;
    return 7.5625 * u * u + 0.984375;
}

double KrEase::bounceInOut(double t) {
    return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) / 2 : bounceOut(2 * t - 1) / 2 + 0.5;
}

double KrEase::circIn(double t) {
    // For |t| above 1 the square root gets a negative argument and the result is NaN.
    return -(std::sqrt(1 - t * t) - 1);
}

double KrEase::circOut(double t) {
    return std::sqrt(1 - (t - 1) * (t - 1));
}

double KrEase::circInOut(double t) {
    if (t <= 0.5) {
        return (std::sqrt(1 - t * t * 4) - 1) / -2;
    }
    const double u = t * 2 - 2;
    return (std::sqrt(1 - u * u) + 1) / 2;
}

double KrEase::expoIn(double t) {
    return std::pow(2, 10 * (t - 1));
}

double KrEase::expoOut(double t) {
    return 1 - std::pow(2, -10 * t);
}

double KrEase::expoInOut(double t) {
    return t < 0.5 ? std::pow(2, 10 * (t * 2 - 1)) / 2 : (2 - std::pow(2, -10 * (t * 2 - 1))) / 2;
}

double KrEase::backIn(double t) {
    return t * t * (BACK_PLUS_ONE * t - BACK);
}

double KrEase::backOut(double t) {
    const double u = t - 1;
    return 1 - u * u * (-BACK_PLUS_ONE * u - BACK);
}

double KrEase::backInOut(double t) {
    const double u = t * 2;
    if (u < 1) {
        return u * u * (BACK_PLUS_ONE * u - BACK) / 2;
    }
    const double v = u - 2;
    return (1 - v * v * (-BACK_PLUS_ONE * v - BACK)) / 2 + 0.5;
}

double KrEase::elasticIn(double t) {
    // With the start amplitude of 1, asin(1) is pi/2 and s is a quarter period, 0.1. That gives
    // elasticIn(1) = 1 and elasticOut(0) = 0.
    const double s = ELASTIC_PERIOD / (2 * std::numbers::pi) * std::asin(1 / ELASTIC_AMPLITUDE);
    return -(ELASTIC_AMPLITUDE * std::pow(2, 10 * (t - 1)) *
             std::sin((t - 1 - s) * (2 * std::numbers::pi) / ELASTIC_PERIOD));
}

double KrEase::elasticOut(double t) {
    const double s = ELASTIC_PERIOD / (2 * std::numbers::pi) * std::asin(1 / ELASTIC_AMPLITUDE);
    return ELASTIC_AMPLITUDE * std::pow(2, -10 * t) *
               std::sin((t - s) * (2 * std::numbers::pi) / ELASTIC_PERIOD) +
           1;
}

double KrEase::elasticInOut(double t) {
    const double u = t - 0.5;
    // The quarter-period shift makes the wave sin(-pi/2) = -1 at t = 0.5, so both branches give
    // 0.5 there.
    const double wave = std::sin((u - ELASTIC_PERIOD / 4) * (2 * std::numbers::pi) / ELASTIC_PERIOD);
    if (t < 0.5) {
        return -0.5 * std::pow(2, 10 * u) * wave;
    }
    return std::pow(2, -10 * u) * wave * 0.5 + 1;
}

} // namespace kestrel
