#pragma once

#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrTypedSpriteGroup.hpp"

#include <cstdint>

namespace kestrel {

/// The sprite group whose members are plain sprites.
///
/// Built with `kestrel::make<KrSpriteGroup>(X, Y, MaxSize)`.
class KrSpriteGroup : public KrTypedSpriteGroup<KrSprite> {
    KIT_CLASS(KrSpriteGroup, KrTypedSpriteGroup<KrSprite>)

public:
    KrSpriteGroup() = default;
    ~KrSpriteGroup() override = default;

    void construct(double X = 0, double Y = 0, std::int32_t MaxSize = 0);
};

} // namespace kestrel
