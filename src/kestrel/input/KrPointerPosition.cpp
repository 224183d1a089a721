#include "kestrel/input/KrPointerPosition.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/util/KrPoint.hpp"

namespace kestrel {

KrPoint* KrPointerPosition::inView(const KrPoint* global, KrCamera* camera, KrPoint* point) {
    if (camera == nullptr) {
        camera = KrG::camera.get();
    }
    if (point == nullptr) {
        point = KrPoint::get();
    }
    if (camera == nullptr || global == nullptr) {
        return point;
    }
    point->set_x((global->x - camera->x) / camera->zoom);
    point->set_y((global->y - camera->y) / camera->zoom);
    return point;
}

KrPoint* KrPointerPosition::inWorld(const KrPoint* global, KrCamera* camera, KrPoint* point) {
    if (camera == nullptr) {
        camera = KrG::camera.get();
    }
    point = inView(global, camera, point);
    if (camera != nullptr && global != nullptr) {
        point->set(point->x + camera->scroll->x, point->y + camera->scroll->y);
    }
    return point;
}

} // namespace kestrel
