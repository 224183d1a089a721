#pragma once

#include "kestrel/interfaces/IKrInput.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <cstdint>
#include <memory>

namespace kit {
class Sprite;
}

namespace kestrel {

/// The mouse device, `KrG::mouse`. As a point it is the pointer's position in the world seen
/// through the default camera; `screenX` and `screenY` are its position on that camera's screen.
/// Never pooled: the input front end owns it.
class KrMouse : public KrPoint, public IKrInput {
    KIT_CLASS(KrMouse, KrPoint)

public:
    KrMouse() = default;
    ~KrMouse() override = default;
    /// `CursorContainer`: the display container the cursor is placed in.
    void construct(const std::shared_ptr<kit::Sprite>& CursorContainer);

    std::int32_t screenX = 0;
    std::int32_t screenY = 0;

    void reset() override;
    /// Reads the pointer through the default camera: `screenX`, `screenY` and the world position.
    void update() override;
    void onFocus() override;
    void onFocusLost() override;
    /// Stops listening to the game's start.
    void destroy() override;

    std::shared_ptr<kit::Sprite> _cursorContainer;

protected:
    /// When the first real state has been created.
    virtual void onGameStart();
};

} // namespace kestrel
