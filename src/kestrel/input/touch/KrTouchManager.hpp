#pragma once

#include "kestrel/interfaces/IKrInput.hpp"
#include "kit/EventDispatcher.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kit {
class Stage;
class TouchEvent;
} // namespace kit

namespace kestrel {

class KrTouch;

/// The touch device, `KrG::touches`. Each finger is one `KrTouch`, found by its touch-point id;
/// touches are made as fingers go down, kept while active and pooled two steps after they are
/// released. On a machine without a touch screen it stays empty.
class KrTouchManager : public IKrInput {
public:
    /// How many fingers the platform follows at once, read when a manager is made.
    static std::int32_t maxTouchPoints;

    KrTouchManager() = default;
    ~KrTouchManager() override;
    /// Switches the platform to single touch points and starts listening to the stage's touches.
    void construct();

    /// The active touches, in the order they began.
    std::vector<std::shared_ptr<KrTouch>> list;
    /// The active touches by touch-point id.
    std::map<std::int32_t, std::shared_ptr<KrTouch>> _touchesCache;

    /// The active touch with this id, or null.
    virtual std::shared_ptr<KrTouch> getByID(std::int32_t TouchPointID) const;
    /// The first active touch, or null.
    virtual std::shared_ptr<KrTouch> getFirst() const;
    /// Destroys every touch and stops listening to the stage.
    void destroy() override;
    /// The touches that began for this step, in `list` order, in place of the list's contents.
    virtual std::vector<std::shared_ptr<KrTouch>>
    justStarted(std::vector<std::shared_ptr<KrTouch>> TouchArray = {}) const;
    virtual std::vector<std::shared_ptr<KrTouch>>
    justReleased(std::vector<std::shared_ptr<KrTouch>> TouchArray = {}) const;
    /// Forgets every touch: a finger held through a reset is ignored until it goes down again.
    void reset() override;
    virtual void handleTouchBegin(const kit::TouchEvent& FlashEvent);
    virtual void handleTouchEnd(const kit::TouchEvent& FlashEvent);
    virtual void handleTouchMove(const kit::TouchEvent& FlashEvent);
    virtual std::shared_ptr<KrTouch> add(const std::shared_ptr<KrTouch>& Touch);
    /// A pooled or new touch for a finger at stage position (X, Y), added to `list`.
    virtual std::shared_ptr<KrTouch> recycle(double X, double Y, std::int32_t PointID);
    void update() override;
    void onFocus() override;
    void onFocusLost() override;
    const std::vector<std::shared_ptr<KrTouch>>& inactiveTouches() const { return _inactiveTouches; }

private:
    /// Released touches kept for reuse.
    std::vector<std::shared_ptr<KrTouch>> _inactiveTouches;
    void removeListeners();

    std::weak_ptr<kit::Stage> _stage;
    std::vector<kit::EventDispatcher::ListenerId> _listeners;
};

} // namespace kestrel
