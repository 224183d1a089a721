#pragma once

#include "kestrel/util/KrPoint.hpp"

#include <functional>
#include <memory>

namespace kestrel {

/// A point that reports every change of its coordinates to callbacks.
///
/// It is owned by the object that made it and released with `destroy`, never pooled: `put`
/// does nothing. Writes must go through `set_x`, `set_y` or the point's operations, which all
/// use them, for the callbacks to fire. Each of them holds the point until it returns and runs
/// a copy of the callback, so a callback may let go of the point's owner or destroy the point.
class KrCallbackPoint : public KrPoint {
    KIT_CLASS(KrCallbackPoint, KrPoint)

public:
    using Callback = std::function<void(KrCallbackPoint*)>;

    KrCallbackPoint() = default;
    ~KrCallbackPoint() override = default;
    /// Starts at (0, 0) before any callback is stored, so construction fires none. Given an x
    /// callback, a missing y or xy callback becomes the x callback.
    void construct(Callback setXCallback = {}, Callback setYCallback = {}, Callback setXYCallback = {});

    /// Called after `x` changed.
    Callback _setXCallback;
    /// Called after `y` changed.
    Callback _setYCallback;
    /// Called after `set` changed both.
    Callback _setXYCallback;

    void put() override;
    KrPoint* set(double X = 0, double Y = 0) override;
    void destroy() override;
    double set_x(double value) override;
    double set_y(double value) override;

    // The operations that change both coordinates, each holding the point until its second
    // change is made.
    KrPoint* add(double X = 0, double Y = 0) override;
    KrPoint* addPoint(KrPoint* point) override;
    KrPoint* subtract(double X = 0, double Y = 0) override;
    KrPoint* subtractPoint(KrPoint* point) override;
    KrPoint* copyFrom(KrPoint* point) override;
    KrPoint* copyFromFlash(const kit::Point& point) override;
    KrPoint* floor() override;
    KrPoint* ceil() override;

private:
    std::shared_ptr<const kit::Object> heldForCall() const;
};

} // namespace kestrel
