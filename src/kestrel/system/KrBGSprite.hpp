#pragma once

#include "kestrel/KrSprite.hpp"

namespace kestrel {

/// The background of a substate: a one-pixel graphic of its own, stretched over every camera it
/// is drawn to. Its colour is that pixel; it stays fixed on the screen (scroll factor 0).
class KrBGSprite : public KrSprite {
    KIT_CLASS(KrBGSprite, KrSprite)

public:
    KrBGSprite() = default;
    ~KrBGSprite() override = default;
    /// A fully transparent pixel under a cache key no other entry holds, so that no two
    /// backgrounds share a colour.
    void construct();

    /// One tile record per shown camera, covering its whole view.
    void draw() override;
};

} // namespace kestrel
