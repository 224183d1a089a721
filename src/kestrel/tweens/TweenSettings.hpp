#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrel {

class KrTween;

/// The options a tween is made with; an empty entry takes its default.
struct TweenSettings {
    /// Called with the tween each time a run completes.
    std::function<void(KrTween*)> complete;
    /// Reshapes the raw ratio of a run (0 to 1) into the tween's `scale`; none keeps it linear.
    std::function<double(double)> ease;
    /// What happens when a run is complete: `KrTween::ONESHOT` when absent.
    std::optional<std::int32_t> type;
    /// Seconds before the first run; 0 when absent.
    std::optional<double> startDelay;
    /// Seconds before every later run; 0 when absent.
    std::optional<double> loopDelay;
};

} // namespace kestrel
