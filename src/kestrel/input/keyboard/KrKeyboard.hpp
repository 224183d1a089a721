#pragma once

#include "kestrel/interfaces/IKrInput.hpp"

namespace kestrel {

/// The keyboard device, `KrG::keys`.
class KrKeyboard : public IKrInput {
public:
    KrKeyboard() = default;
    ~KrKeyboard() override = default;

    /// While false the platform's key events are ignored.
    bool enabled = true;

    void reset() override;
    void update() override;
    void onFocus() override;
    void onFocusLost() override;
    void destroy() override;
};

} // namespace kestrel
