#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"

#include "kestrel/KrG.hpp"

namespace kestrel {

void CameraFrontEnd::reset(const std::shared_ptr<KrCamera>& Camera) {
    list.clear();
    if (Camera) {
        list.push_back(Camera);
    }
    KrG::camera = Camera;
}

void CameraFrontEnd::lock() {}

void CameraFrontEnd::render() {}

void CameraFrontEnd::unlock() {}

void CameraFrontEnd::update() {}

} // namespace kestrel
