#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"

#include <cstdint>

namespace kit {
class MouseEvent;
}

namespace kestrel {

class KrPoint;

/// One mouse button and its input state. A press and release between two steps is seen for one
/// step as `FAST_PRESS_RELEASE`: just pressed and just released at once, and not pressed. A
/// release seen after a step saw the press adds a swipe to `KrG::swipes`.
class KrMouseButton : public IKrDestroyable {
public:
    /// Button ids.
    static constexpr std::int32_t LEFT = -1;
    static constexpr std::int32_t MIDDLE = -2;
    static constexpr std::int32_t RIGHT = -3;
    /// Input states; a separate number space from the ids.
    static constexpr std::int32_t FAST_PRESS_RELEASE = -2;
    static constexpr std::int32_t JUST_RELEASED = -1;
    static constexpr std::int32_t RELEASED = 0;
    static constexpr std::int32_t PRESSED = 1;
    static constexpr std::int32_t JUST_PRESSED = 2;

    explicit KrMouseButton(std::int32_t ID);
    ~KrMouseButton() override;
    KrMouseButton(const KrMouseButton&) = delete;
    KrMouseButton& operator=(const KrMouseButton&) = delete;

    std::int32_t current = RELEASED;
    std::int32_t last = RELEASED;
    std::int32_t _ID;
    /// `KrG::game->ticks` of the step that saw the latest press.
    double _justPressedTimeInTicks = 0;

    /// Promotes the one-step states and records presses and swipes; once per update step.
    virtual void update();
    /// Gives the press point back to the pool.
    void destroy() override;
    virtual void onDown(const kit::MouseEvent* FlashEvent = nullptr);
    virtual void onUp(const kit::MouseEvent* FlashEvent = nullptr);
    virtual void reset();
    virtual bool pressed() const;
    virtual bool justPressed() const;
    virtual bool justReleased() const;
    const KrPoint* justPressedPosition() const { return _justPressedPosition; }

private:
    /// Screen position of the latest press; from the point pool, owned.
    KrPoint* _justPressedPosition = nullptr;
};

} // namespace kestrel
