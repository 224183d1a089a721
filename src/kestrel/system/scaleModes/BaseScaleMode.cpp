#include "kestrel/system/scaleModes/BaseScaleMode.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"

KIT_DEFINE_CLASS(kestrel::BaseScaleMode, "kestrel.system.scaleModes.BaseScaleMode")

namespace kestrel {

KrPoint* BaseScaleMode::zoom = nullptr;

void BaseScaleMode::staticInit() {
    zoom = KrPoint::get();
}

void BaseScaleMode::construct() {
    deviceSize = KrPoint::get();
    gameSize = KrPoint::get();
    scale = KrPoint::get();
    offset = KrPoint::get();
}

void BaseScaleMode::onMeasure(std::int32_t Width, std::int32_t Height) {
    updateGameSize(Width, Height);
    updateDeviceSize(Width, Height);
    updateScaleOffset();
    updateGameScale();
    updateGamePosition();
}

void BaseScaleMode::updateGameSize(std::int32_t Width, std::int32_t Height) {
    gameSize->set(Width, Height);
}

void BaseScaleMode::updateDeviceSize(std::int32_t Width, std::int32_t Height) {
    deviceSize->set(Width, Height);
}

void BaseScaleMode::updateScaleOffset() {
    zoom->set(KrCamera::defaultZoom, KrCamera::defaultZoom);
    // A destroyed main camera has no display left to read its scale from.
    if (KrG::camera && !KrG::camera->isDestroyed()) {
        KrPoint* cameraScale = KrG::camera->getScale();
        zoom->set(cameraScale->x, cameraScale->y);
    }
    // The cameras scale their own display objects by their zoom; the game object supplies the
    // rest of the way to gameSize.
    scale->set(gameSize->x / KrG::width / zoom->x, gameSize->y / KrG::height / zoom->y);
    // An odd leftover puts the picture half a pixel right of or below the exact centre.
    offset->set(KrNumber::ceilInt((deviceSize->x - gameSize->x) * 0.5),
                KrNumber::ceilInt((deviceSize->y - gameSize->y) * 0.5));
}

void BaseScaleMode::updateGameScale() {
    if (!KrG::game)
        return;
    KrG::game->scaleX = scale->x;
    KrG::game->scaleY = scale->y;
}

void BaseScaleMode::updateGamePosition() {
    if (!KrG::game)
        return;
    KrG::game->x = offset->x;
    KrG::game->y = offset->y;
}

} // namespace kestrel
