#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestrel {

/// The engine's one seeded random-number generator.
///
/// A multiplicative congruential generator with one process-wide state: every result is a
/// function of the seed and of the order of the calls, which is what makes replays possible.
/// The number of generator steps each operation takes is therefore part of its contract; the
/// comments below say how many.
///
/// `int` and `float` clash with C++ keywords, so they are spelled `int_` and `float_`.
class KrRandom {
public:
    /// The seed last set (through `set_globalSeed`); reading it does not touch the sequence.
    static std::int32_t globalSeed;
    /// The generator state; every step replaces it.
    static std::int32_t _internalSeed;
    static constexpr std::int32_t MULTIPLIER = 48271;
    /// Modulus of the step, divisor of `float_` and the largest seed.
    static constexpr std::int32_t MODULUS = 2147483647;

    /// Results of the last calls, kept readable for debugging.
    static std::int32_t _intHelper;
    static std::int32_t _intHelper2;
    static std::int32_t _intHelper3;
    static double _floatHelper;
    static std::int32_t _red;
    static std::int32_t _green;
    static std::int32_t _blue;
    static std::int32_t _alpha;

    KrRandom() = delete;

    /// Static initialiser: seed and state 1, scratch values 0. Also returns the generator to
    /// its start-up state between tests.
    static void staticInit();

    /// One element between the indices `start` and `end` (both included; see the source for how
    /// out-of-range indices are mended), or a default-constructed value (null for pointers) when
    /// there is none. One step, or none when only one index is possible.
    template <typename T>
    static T getObject(const std::vector<T>& objects, std::int32_t start = 0, std::int32_t end = 0);

    /// Swaps two randomly chosen elements `times` times, in place; two steps per swap.
    template <typename T>
    static std::vector<T>& shuffleArray(std::vector<T>& objects, std::int32_t times);

    /// Restarts the sequence from `seed`, clamped to 1 .. MODULUS; returns the stored seed.
    static std::int32_t set_globalSeed(std::int32_t seed);
    /// Seeds from the platform's uniform random source; returns the stored seed.
    static std::int32_t resetGlobalSeed();

    /// One step: 0 .. 2147483646.
    static std::int32_t int_();
    /// One step, as a fraction in [0, 1).
    static double float_();
    /// An integer between the bounds, both included, in either order; values in `excludes` are
    /// drawn again. No step when min equals max. When no allowed value can come out (all are
    /// excluded, or the state is stuck at 0) the last value drawn is returned, excluded or not.
    static std::int32_t intRanged(std::int32_t min = 0, std::int32_t max = 2147483647,
                                  const std::vector<std::int32_t>& excludes = {});
    /// The lower bound plus the span times a fraction in [0, 1); values in `excludes` are drawn
    /// again, unless the state is stuck at 0. No step when min equals max.
    static double floatRanged(double min = 0, double max = 1, const std::vector<double>& excludes = {});
    /// True with `chance` percent probability; always one step.
    static bool chanceRoll(double chance = 50);
    /// 1 with `chance` percent probability, else -1; always one step.
    static std::int32_t sign(double chance = 50);
    /// An index picked with probability proportional to its weight; one step (none when the
    /// weights sum to 0). -1 when nothing can be picked (no list, or no positive weight).
    static std::int32_t weightedPick(const std::vector<double>& weights);
    /// A random ARGB colour with every channel between min and max. An alpha of 1 or less is a
    /// fraction of 255. One step in grey scale, else three.
    static std::uint32_t color(std::int32_t min = 0, std::int32_t max = 255, std::int32_t alpha = 255,
                               bool greyScale = false);
    /// A random ARGB colour with a range per channel; alpha bounds of -1 mean opaque.
    static std::uint32_t colorExt(std::int32_t minRed = 0, std::int32_t maxRed = 255,
                                  std::int32_t minGreen = 0, std::int32_t maxGreen = 255,
                                  std::int32_t minBlue = 0, std::int32_t maxBlue = 255,
                                  std::int32_t minAlpha = -1, std::int32_t maxAlpha = -1);
    /// The generator step itself (the same as `int_`).
    static std::int32_t generate();
};

template <typename T>
T KrRandom::getObject(const std::vector<T>& objects, std::int32_t start, std::int32_t end) {
    if (objects.empty()) {
        return T{};
    }
    if (start < 0) {
        start = 0;
    }
    if (end < start) {
        std::swap(start, end);
    }
    auto last = static_cast<std::int32_t>(objects.size() - 1);
    if (end <= 0 || end > last) {
        end = last;
    }
    std::int32_t index = intRanged(start, end);
    // A start beyond the end of the list can still produce an index past it.
    if (index < 0 || index > last) {
        return T{};
    }
    return objects[static_cast<std::size_t>(index)];
}

template <typename T>
std::vector<T>& KrRandom::shuffleArray(std::vector<T>& objects, std::int32_t times) {
    // An empty list has no index to draw; leaving it alone also keeps the sequence untouched.
    if (objects.empty()) {
        return objects;
    }
    auto last = static_cast<std::int32_t>(objects.size() - 1);
    for (std::int32_t n = 0; n < times; ++n) {
        _intHelper2 = intRanged(0, last);
        _intHelper3 = intRanged(0, last);
        if (_intHelper2 != _intHelper3) {
            std::swap(objects[static_cast<std::size_t>(_intHelper2)],
                      objects[static_cast<std::size_t>(_intHelper3)]);
        }
    }
    return objects;
}

} // namespace kestrel
