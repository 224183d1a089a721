#include "kestrel/system/scaleModes/RatioScaleMode.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"

KIT_DEFINE_CLASS(kestrel::RatioScaleMode, "kestrel.system.scaleModes.RatioScaleMode")

namespace kestrel {

void RatioScaleMode::updateGameSize(std::int32_t Width, std::int32_t Height) {
    const double ratio = static_cast<double>(KrG::width) / KrG::height;
    const double realRatio = static_cast<double>(Width) / Height;
    if (realRatio < ratio) {
        // Relatively taller than the game: the full width, bars above and below.
        gameSize->set(Width, KrNumber::floorInt(Width / ratio));
    } else {
        gameSize->set(KrNumber::floorInt(Height * ratio), Height);
    }
}

} // namespace kestrel
