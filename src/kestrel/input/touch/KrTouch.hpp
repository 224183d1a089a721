#pragma once

#include "kestrel/util/KrPoint.hpp"
#include "kit/Point.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

class KrBasic;
class KrCamera;

/// One finger on a touch screen, found by its touch-point id. As a point it is the touch's
/// position in the world; `screenX` and `screenY` are its position on the default camera's
/// screen. It carries the input state of a key (without the mouse's fast press-release), and a
/// release seen after a step saw the press adds a swipe to `KrG::swipes`.
/// Never pooled: the touch manager owns its touches.
class KrTouch : public KrPoint {
    KIT_CLASS(KrTouch, KrPoint)

public:
    KrTouch() = default;
    ~KrTouch() override = default;
    /// (X, Y): the stage position of the touch.
    void construct(double X = 0, double Y = 0, std::int32_t PointID = 0);

    std::int32_t screenX = 0;
    std::int32_t screenY = 0;
    std::int32_t touchPointID = 0;
    /// The touch in the game's own pixels; from the pool, owned.
    KrPoint* _globalScreenPosition = nullptr;
    kit::Point _flashPoint;
    /// `KrG::game->ticks` of the step that saw the latest press.
    double _justPressedTimeInTicks = 0;

    bool pressed() const { return get_pressed(); }
    bool justPressed() const { return get_justPressed(); }
    bool justReleased() const { return get_justReleased(); }
    bool isActive() const { return get_isActive(); }

    /// The touch in the world through `Camera` (`KrG::camera` when null), written into `point`
    /// (a new pool point owned by the caller when null). Without a camera to read through (no
    /// main camera, a destroyed one) it is the touch's position in the game's own pixels.
    virtual KrPoint* getWorldPosition(KrCamera* Camera = nullptr, KrPoint* point = nullptr);
    /// The touch on `Camera`'s screen, zoom removed, not rounded.
    virtual KrPoint* getScreenPosition(KrCamera* Camera = nullptr, KrPoint* point = nullptr);
    /// Whether the touch is over the object, or over an existing member of the group, tested
    /// in screen space.
    virtual bool overlaps(const std::shared_ptr<KrBasic>& ObjectOrGroup,
                          const std::shared_ptr<KrCamera>& Camera = nullptr);
    /// The finger is down: just pressed, or still pressed when it was down before.
    void press();
    /// The finger is up: just released, or still released when it was up before.
    void release();
    /// Reuses the touch for a new finger at stage position (X, Y).
    virtual void reset(double X, double Y, std::int32_t PointID);
    virtual void deactivate();
    /// Promotes the one-step states and records presses and swipes; once per update step.
    virtual void update();
    /// `screenX`, `screenY` and the world position, through `KrG::camera`;
    /// without a main camera both are the position in the game's own pixels.
    virtual void updateCursor();
    /// Moves the touch to a stage position.
    virtual void updatePosition(double X, double Y);
    virtual bool get_pressed() const;
    virtual bool get_justPressed() const;
    virtual bool get_justReleased() const;
    virtual bool get_isActive() const;
    /// Gives the points back to the pool.
    void destroy() override;
    const KrPoint* scratchPoint() const { return _point; }
    const KrPoint* justPressedPosition() const { return _justPressedPosition; }

private:
    /// Scratch point; from the pool, owned.
    KrPoint* _point = nullptr;
    /// Screen position at the latest press; from the pool, owned.
    KrPoint* _justPressedPosition = nullptr;
    // A key's input states (`KrKey`), moved by the touch events and promoted by `update`.
    std::int32_t _current = 0;
    std::int32_t _last = 0;
};

} // namespace kestrel
