#pragma once

#include <functional>

namespace kestrel {

class KrTween;

/// The options a tween is made with; an empty entry takes its default.
struct TweenSettings {
    /// Called with the tween when a run completes.
    std::function<void(KrTween*)> complete;
    /// Reshapes the raw ratio of a run (0 to 1) into the tween's `scale`; none keeps it linear.
    std::function<double(double)> ease;
};

} // namespace kestrel
