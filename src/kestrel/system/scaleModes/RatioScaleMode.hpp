#pragma once

#include "kestrel/system/scaleModes/BaseScaleMode.hpp"

namespace kestrel {

/// Keeps the game's proportions: the picture is as large as the window allows and centred,
/// with bars on two sides when the window's proportions differ from the game's.
class RatioScaleMode : public BaseScaleMode {
    KIT_CLASS(RatioScaleMode, BaseScaleMode)
public:
    void updateGameSize(std::int32_t Width, std::int32_t Height) override;
};

} // namespace kestrel
