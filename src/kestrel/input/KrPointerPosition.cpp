/*
 * Converts a pointer's position in game pixels into a camera's view and then into that camera's
 * world. Both conversions pick their camera through viewThrough, and inWorld builds on inView by
 * adding the camera's scroll.
 */
#include "kestrel/input/KrPointerPosition.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/util/KrPoint.hpp"

namespace kestrel {

const KrCamera* KrPointerPosition::viewThrough(const KrCamera* camera) {
    if (camera == nullptr) {
        camera = KrG::camera.get();
    }
    return camera != nullptr && !camera->isDestroyed() ? camera : nullptr;
}

KrPoint* KrPointerPosition::inView(const KrPoint* global, KrCamera* camera, KrPoint* point) {
    if (point == nullptr) {
        point = KrPoint::get();
    }
    if (global == nullptr) {
        return point;
    }
    const KrCamera* view = viewThrough(camera);
    const double x = view != nullptr ? view->x : 0;
    const double y = view != nullptr ? view->y : 0;
    const double zoom = view != nullptr ? view->zoom : 1;
    // For example, a global position of (300, 200) through a camera at (100, 50) with zoom 2 gives
    // (100, 75).
    point->set_x((global->x - x) / zoom);
    point->set_y((global->y - y) / zoom);
    return point;
}

KrPoint* KrPointerPosition::inWorld(const KrPoint* global, KrCamera* camera, KrPoint* point) {
    point = inView(global, camera, point);
    const KrCamera* view = viewThrough(camera);
    // When global is null, inView returned the point untouched, so the scroll must not be added
    // either.
    if (view != nullptr && global != nullptr) {
        // The scroll is added after the zoom division, so it is in world units: a view position of
        // (100, 75) with scroll (40, 0) gives (140, 75).
        point->set(point->x + view->scroll->x, point->y + view->scroll->y);
    }
    return point;
}

} // namespace kestrel
