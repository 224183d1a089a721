/*
 * Drives the volume tray. `show` puts it at the top edge for one second and lights one bar per
 * tenth of volume. `update` counts that second down, then slides the tray up; once it is out of
 * view, `update` hides it and writes the mute flag and the volume to the save slot. `screenCenter`
 * divides out the game's scale and offset, so the tray keeps a fixed stage size and stays
 * horizontally centred.
 */
#include "kestrel/system/ui/KrSoundTray.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/Bitmap.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Lib.hpp"
#include "kit/Sound.hpp"
#include "kit/Stage.hpp"
#include "kit/TextField.hpp"
#include "kit/TextFormat.hpp"
#include "kit/TextFormatAlign.hpp"

#include <cmath>

namespace kestrel {

void KrSoundTray::construct() {
    _defaultScale = 2;
    _width = 80;
    visible = false;
    scaleX = _defaultScale;
    scaleY = _defaultScale;
    auto background =
        std::make_shared<kit::Bitmap>(std::make_shared<kit::BitmapData>(_width, 30, true, 0x7F000000));
    // Needs `_width` and `_defaultScale` set above, and replaces the scale just set with one
    // adjusted for the game's scale.
    screenCenter();
    addChild(background);

    auto caption = std::make_shared<kit::TextField>();
    caption->setWidth(background->bitmapData->width());
    caption->setHeight(background->bitmapData->height());
    caption->multiline = true;
    caption->setWordWrap(true);
    caption->selectable = false;
    kit::TextFormat format(std::string(KrAssets::FONT_DEFAULT), 8, 0xFFFFFF);
    format.align = kit::TextFormatAlign::CENTER;
    caption->setDefaultTextFormat(format);
    addChild(caption);
    caption->setText("VOLUME");
    caption->y = 16;

    // Bar i is 4 pixels wide and i + 1 tall, 6 pixels from the next. With y = 14 - i, every bar's
    // bottom sits on row 15.
    for (int i = 0; i < 10; ++i) {
        auto bar =
            std::make_shared<kit::Bitmap>(std::make_shared<kit::BitmapData>(4, i + 1, false, 0xFFFFFFFF));
        bar->x = 10 + 6 * i;
        bar->y = 14 - i;
        _bars.push_back(bar);
        addChild(bar);
    }
    // Parks the tray just above the top edge, the same place `update` slides it to.
    y = -get_height();
    visible = false;
}

double KrSoundTray::get_height() const {
    return CONTENT_HEIGHT * scaleY;
}

void KrSoundTray::update(double MS) {
    if (_timer > 0) {
        _timer -= MS / 1000;
        return;
    }
    if (y > -get_height()) {
        // Slides at twice the game height per second. With a height of 240 and a 16 ms frame, that
        // is 7.68 units per frame.
        y -= MS / 1000 * KrG::height * 2;
        if (y <= -get_height()) {
            visible = false;
            active = false;
            // An unbound slot has nowhere to store the settings.
            if (KrG::save && KrG::save->data.isRecord()) {
                KrG::save->data.set("mute", kit::Value(KrG::sound->muted));
                KrG::save->data.set("volume", kit::Value(KrG::sound->volume));
                KrG::save->flush();
            }
        }
    }
}

void KrSoundTray::show(bool Silent) {
    if (!Silent) {
        std::shared_ptr<kit::Sound> beep = KrAssets::getSound("assets/sounds/beep");
        // Auto destroy: an ended beep is reset and recycled by a later load, so pressing the
        // volume keys again and again keeps as many sounds as beeps overlap, not one per press.
        if (std::shared_ptr<KrSound> sound = KrG::sound->load(beep, 1, false, true)) {
            sound->play();
        }
    }
    _timer = 1;
    y = 0;
    visible = true;
    active = true;

    // The volume is rounded to tenths: 0.46 gives floor(5.1) = 5 lit bars. Muted lights none.
    const int lit = KrG::sound->muted ? 0 : static_cast<int>(std::floor(KrG::sound->volume * 10 + 0.5));
    for (std::size_t i = 0; i < _bars.size(); ++i) {
        _bars[i]->alpha = static_cast<int>(i) < lit ? 1.0 : 0.5;
    }
}

void KrSoundTray::screenCenter() {
    const KrGame* game = KrG::game;
    const double gameScaleX = game ? game->scaleX : 1.0;
    const double gameScaleY = game ? game->scaleY : 1.0;
    const double gameX = game ? game->x : 0.0;
    std::shared_ptr<kit::Stage> stage = kit::Lib::stage();
    const double stageWidth = stage ? stage->stageWidth() : KrG::width;
    scaleX = _defaultScale / gameScaleX;
    scaleY = _defaultScale / gameScaleY;
    // Centres the tray's stage width in stage pixels, then converts to the parent's units. With a
    // stage 800 wide and an unscaled game at x 0: (0.5 * (800 - 160) - 0) / 1 = 320.
    x = (0.5 * (stageWidth - _width * _defaultScale) - gameX) / gameScaleX;
}

} // namespace kestrel
