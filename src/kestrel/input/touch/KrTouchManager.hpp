#pragma once

#include "kestrel/interfaces/IKrInput.hpp"

namespace kestrel {

/// The touch device, `KrG::touches`.
class KrTouchManager : public IKrInput {
public:
    KrTouchManager() = default;
    ~KrTouchManager() override = default;

    void reset() override;
    void update() override;
    void onFocus() override;
    void onFocusLost() override;
    void destroy() override;
};

} // namespace kestrel
