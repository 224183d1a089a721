#pragma once

namespace kestrel {

class KrCamera;
class KrPoint;

/// Where a pointer (the mouse, a touch) stands, from its position in the game's own pixels: in a
/// camera's view and in the world that camera shows. Both read through the camera given, or the
/// main camera `KrG::camera` when none is given, and write into `point`, or into a new pooled
/// point when none is given; without a position (a destroyed device) the point is left as it is.
///
/// Without a camera to read through (no main camera, or a destroyed one) the view is the game's
/// own pixels and so is the world: both positions equal the pointer's position in the game.
class KrPointerPosition {
public:
    static KrPoint* inView(const KrPoint* global, KrCamera* camera, KrPoint* point);
    static KrPoint* inWorld(const KrPoint* global, KrCamera* camera, KrPoint* point);
    /// The camera a position is read through: `camera`, else the main camera; none when that
    /// camera is destroyed.
    static const KrCamera* viewThrough(const KrCamera* camera);
};

} // namespace kestrel
