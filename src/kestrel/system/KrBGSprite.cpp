#include "kestrel/system/KrBGSprite.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrBGSprite, "kestrel.system.KrBGSprite")

void KrBGSprite::construct() {
    KrSprite::construct(0, 0);
    makeGraphic(1, 1, 0, true, KrG::bitmap->getUniqueKey("bg_graphic_"));
    scrollFactor->set(0, 0);
}

void KrBGSprite::draw() {
    if (!frame || !cachedGraphics) {
        return;
    }
    std::shared_ptr<KrCameraList> cameras = get_cameras();
    if (!cameras) {
        return;
    }
    for (std::size_t i = 0; i < cameras->size(); ++i) {
        // Held: a camera of the game's own may change the list while it hands out its batch.
        const std::shared_ptr<KrCamera> camera = (*cameras)[i];
        if (!camera || !camera->visible || !camera->exists) {
            continue;
        }
        DrawStackItem* item = camera->getDrawStackItem(cachedGraphics, isColored, _blendInt);
        if (item == nullptr) {
            continue;
        }
        const double w = camera->width;
        const double h = camera->height;
        // The pixel's centre at the view's centre, scaled to the view's size. The opacity is the
        // sprite's own: the camera applies its alpha to the whole view.
        item->addTile(w * 0.5, h * 0.5, frame->tileID, w, 0, 0, h, isColored, _red, _green, _blue, alpha);
    }
}

} // namespace kestrel
