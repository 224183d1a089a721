#pragma once

#include <cstdint>

namespace kestrel {

/// What an object is to overlap and collision tests, stored in `KrBasic::collisionType`.
class KrCollisionType {
public:
    KrCollisionType() = delete;

    static constexpr std::int32_t NONE = 0;
    static constexpr std::int32_t OBJECT = 1;
    static constexpr std::int32_t GROUP = 2;
    static constexpr std::int32_t TILEMAP = 3;
    static constexpr std::int32_t SPRITEGROUP = 4;
};

} // namespace kestrel
