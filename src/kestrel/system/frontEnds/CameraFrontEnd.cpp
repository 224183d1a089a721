#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrListWalk.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Sprite.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrel {

namespace {

// Whether the camera's display stands in the game; only then may the game let go of it.
bool isShownInGame(const KrCamera& camera) {
    return KrG::game != nullptr && camera.flashSprite && camera.flashSprite->parent() == KrG::game;
}

void hideFromGame(const KrCamera& camera) {
    if (isShownInGame(camera)) {
        KrG::game->removeChild(camera.flashSprite);
    }
}

// Cameras that the draw loops visit. A destroyed camera brought back by `revive` exists again
// but has no canvas left to draw on.
bool isDrawn(const std::shared_ptr<KrCamera>& camera) {
    return camera && camera->exists && camera->visible && camera->canvas;
}

// A camera that can serve as the main camera: one that still has a view.
bool isMainCamera(const std::shared_ptr<KrCamera>& camera) {
    return camera && !camera->isDestroyed();
}

// The main camera after the main one was removed: the first camera left that has a view.
std::shared_ptr<KrCamera> firstMainCamera(const KrCameraList& list) {
    for (const std::shared_ptr<KrCamera>& camera : list) {
        if (isMainCamera(camera)) {
            return camera;
        }
    }
    return nullptr;
}

} // namespace

CameraFrontEnd::CameraFrontEnd() : list(std::make_shared<KrCameraList>()) {
    KrCamera::defaultCameras = list;
}

std::shared_ptr<KrCamera> CameraFrontEnd::add(const std::shared_ptr<KrCamera>& Camera) {
    // A copy: the argument may be a list entry, which growing the list moves.
    const std::shared_ptr<KrCamera> camera = Camera;
    if (KrG::game != nullptr && camera->flashSprite) {
        // Below the input container, above the cameras added earlier. A game without its container
        // in the display list shows the camera at the top.
        const int index =
            KrG::game->inputContainer() ? KrG::game->getChildIndex(KrG::game->inputContainer().get()) : -1;
        if (index >= 0) {
            KrG::game->addChildAt(camera->flashSprite, index);
        } else {
            KrG::game->addChild(camera->flashSprite);
        }
    }
    list->push_back(camera);
    camera->ID = static_cast<std::int32_t>(list->size()) - 1;
    if (!isMainCamera(KrG::camera) && !camera->isDestroyed()) {
        KrG::camera = camera;
    }
    return camera;
}

void CameraFrontEnd::remove(const std::shared_ptr<KrCamera>& Camera, bool Destroy) {
    // A copy: the argument may be a list entry, which the erase below changes, or the main camera,
    // which passes to another camera below; either way it would name another camera by the time
    // it is destroyed.
    const std::shared_ptr<KrCamera> camera = Camera;
    keepWhileDrawing(camera);
    auto found = std::find(list->begin(), list->end(), camera);
    if (camera && found != list->end()) {
        hideFromGame(*camera);
        list->erase(found);
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (const std::shared_ptr<KrCamera>& listed = (*list)[i]) {
            listed->ID = static_cast<std::int32_t>(i);
        }
    }
    if (camera && camera == KrG::camera) {
        KrG::camera = firstMainCamera(*list);
    }
    if (Destroy && camera) {
        camera->destroy();
    }
}

void CameraFrontEnd::reset(const std::shared_ptr<KrCamera>& Camera) {
    // A copy: the argument may be a list entry, which emptying the list frees.
    const std::shared_ptr<KrCamera> camera = Camera;
    const std::shared_ptr<KrCameraList> cameras = list;
    KrListWalk::each(*cameras, [this, &camera](const std::shared_ptr<KrCamera>& old) {
        keepWhileDrawing(old);
        hideFromGame(*old);
        // The camera being installed stays usable, even when it was already listed.
        if (old != camera) {
            old->destroy();
        }
    });
    cameras->clear();

    std::shared_ptr<KrCamera> installed = camera;
    if (!installed) {
        // Made while KrG::camera still names the previous main camera, so the new one inherits
        // its background.
        installed = make<KrCamera>(0, 0, KrG::width, KrG::height);
    }
    add(installed);
    KrG::camera = installed;
    installed->ID = 0;
    KrCamera::defaultCameras = list;
}

// The walks below hold the list and the camera being visited: game code that runs in a visit (an
// effect's completion, a followed object, a camera of the game's own) may remove or add cameras,
// reset them, or replace this manager. Every camera still listed when its turn comes is visited
// once.

void CameraFrontEnd::flash(std::uint32_t Color, double Duration, std::function<void()> OnComplete,
                           bool Force) {
    const std::shared_ptr<KrCameraList> cameras = list;
    KrListWalk::each(*cameras, [&](const std::shared_ptr<KrCamera>& camera) {
        camera->flash(Color, Duration, OnComplete, Force);
    });
}

void CameraFrontEnd::fade(std::uint32_t Color, double Duration, bool FadeIn, std::function<void()> OnComplete,
                          bool Force) {
    const std::shared_ptr<KrCameraList> cameras = list;
    KrListWalk::each(*cameras, [&](const std::shared_ptr<KrCamera>& camera) {
        camera->fade(Color, Duration, FadeIn, OnComplete, Force);
    });
}

void CameraFrontEnd::shake(double Intensity, double Duration, std::function<void()> OnComplete, bool Force,
                           std::int32_t Direction) {
    const std::shared_ptr<KrCameraList> cameras = list;
    KrListWalk::each(*cameras, [&](const std::shared_ptr<KrCamera>& camera) {
        camera->shake(Intensity, Duration, OnComplete, Force, Direction);
    });
}

void CameraFrontEnd::lock() {
    _drawing = true;
    const std::shared_ptr<KrCameraList> cameras = list;
    KrListWalk::each(*cameras, [](const std::shared_ptr<KrCamera>& camera) {
        if (!isDrawn(camera)) {
            return;
        }
        camera->clearDrawStack();
        camera->canvas->graphics()->clear();
        camera->fill(camera->bgColor & 0xFFFFFF, camera->useBgAlphaBlending, (camera->bgColor >> 24) / 255.0);
    });
}

void CameraFrontEnd::render() {
    const std::shared_ptr<KrCameraList> cameras = list;
    KrListWalk::each(*cameras, [](const std::shared_ptr<KrCamera>& camera) {
        if (isDrawn(camera)) {
            camera->render();
        }
    });
}

void CameraFrontEnd::unlock() {
    const std::shared_ptr<KrCameraList> cameras = list;
    KrListWalk::each(*cameras, [](const std::shared_ptr<KrCamera>& camera) {
        if (isDrawn(camera)) {
            camera->drawFX();
        }
    });
    endDraw();
}

void CameraFrontEnd::endDraw() {
    _drawing = false;
    // Moved out first: letting go of a camera must not touch the list being emptied.
    std::vector<std::shared_ptr<KrCamera>> letGo;
    letGo.swap(_letGo);
}

void CameraFrontEnd::keepWhileDrawing(const std::shared_ptr<KrCamera>& Camera) {
    if (_drawing && Camera) {
        _letGo.push_back(Camera);
    }
}

CameraFrontEnd::DrawPass::DrawPass(std::shared_ptr<CameraFrontEnd> cameras) : _cameras(std::move(cameras)) {
    _cameras->lock();
}

CameraFrontEnd::DrawPass::~DrawPass() {
    _cameras->endDraw();
}

void CameraFrontEnd::update() {
    const std::shared_ptr<KrCameraList> cameras = list;
    KrListWalk::each(*cameras, [](const std::shared_ptr<KrCamera>& camera) {
        if (!camera->exists) {
            return;
        }
        if (camera->active) {
            camera->update();
        }
        // An effect's callback may have destroyed the camera.
        if (camera->flashSprite) {
            camera->flashSprite->x = camera->x + camera->_flashOffset->x;
            camera->flashSprite->y = camera->y + camera->_flashOffset->y;
            camera->flashSprite->visible = camera->visible;
        }
    });
}

std::uint32_t CameraFrontEnd::get_bgColor() const {
    return KrG::camera ? KrG::camera->bgColor : 0xFF000000;
}

std::uint32_t CameraFrontEnd::set_bgColor(std::uint32_t Value) {
    for (const std::shared_ptr<KrCamera>& camera : *list) {
        if (camera) {
            camera->bgColor = Value;
        }
    }
    return Value;
}

} // namespace kestrel
