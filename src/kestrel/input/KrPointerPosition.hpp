#pragma once

namespace kestrel {

class KrCamera;
class KrPoint;

/// Where a pointer (the mouse, a touch) stands, from its position on the stage: in a camera's
/// view and in the world that camera shows. Both take the default camera when none is given and
/// write into `point`, or into a new pooled point when none is given; without a camera or a
/// position (a destroyed device) the point is left as it is.
class KrPointerPosition {
public:
    static KrPoint* inView(const KrPoint* global, KrCamera* camera, KrPoint* point);
    static KrPoint* inWorld(const KrPoint* global, KrCamera* camera, KrPoint* point);
};

} // namespace kestrel
