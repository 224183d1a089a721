#pragma once

#include "kestrel/interfaces/IKrInput.hpp"

namespace kestrel {

/// The gamepad device, `KrG::gamepads`.
class KrGamepadManager : public IKrInput {
public:
    KrGamepadManager() = default;
    ~KrGamepadManager() override = default;

    void reset() override;
    void update() override;
    void onFocus() override;
    void onFocusLost() override;
    void destroy() override;
};

} // namespace kestrel
