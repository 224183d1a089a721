#pragma once

#include "kestrel/KrObject.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrel {

class KrTilemap;

/// The collision object of one tile index of one map. It stands for every cell holding that
/// index: the map moves it to each cell it tests.
class KrTile : public KrObject {
    KIT_CLASS(KrTile, KrObject)

public:
    using Callback = std::function<void(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>;

    KrTile() = default;
    ~KrTile() override = default;
    /// At (0, 0), immovable and not moving, with no callback.
    void construct(KrTilemap* Tilemap, std::int32_t Index, double Width, double Height, bool Visible,
                   std::int32_t AllowCollisions);

    /// Run with (tile, object) when an object overlaps a cell holding this index.
    Callback callbackFunction;
    /// When set, the callback runs only for objects of this class or a subclass.
    const kit::Class* filter = nullptr;
    /// The owning map; it outlives its tiles.
    KrTilemap* tilemap = nullptr;
    std::int32_t index = 0;
    /// The cell position at which the callback last ran.
    std::int32_t mapIndex = 0;

    void destroy() override;
};

} // namespace kestrel
