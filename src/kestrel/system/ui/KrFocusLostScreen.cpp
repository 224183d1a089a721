/*
 * Builds the pause overlay once and redraws it on request. `draw` sizes the dark rectangle and the
 * right-pointing triangle to the game area as it appears on the stage. It then sets its own scale
 * to the inverse of the game's scale, so that those sizes count in stage pixels.
 */
#include "kestrel/system/ui/KrFocusLostScreen.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/system/KrAssets.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrel {

void KrFocusLostScreen::construct() {
    draw();
    auto logo = std::make_shared<kit::Sprite>();
    KrAssets::drawLogo(*logo->graphics());
    logo->scaleX = 0.2;
    logo->scaleY = 0.2;
    logo->x = 5;
    logo->y = 5;
    logo->alpha = 0.35;
    addChild(logo);
    visible = false;
}

void KrFocusLostScreen::draw() {
    const double gameScaleX = KrG::game ? KrG::game->scaleX : 1.0;
    const double gameScaleY = KrG::game ? KrG::game->scaleY : 1.0;
    // Game pixels times the default zoom times the game's scale. For example, a width of 320, a
    // zoom of 2 and a game scale of 1.5 give w = 960.
    const auto w = static_cast<int>(std::trunc(gameScaleX * KrG::width * KrCamera::defaultZoom));
    const auto h = static_cast<int>(std::trunc(gameScaleY * KrG::height * KrCamera::defaultZoom));
    kit::Graphics& gfx = *graphics();
    gfx.clear();
    gfx.moveTo(0, 0);
    gfx.beginFill(0x000000, 0.5);
    gfx.drawRect(0, 0, w, h);
    gfx.endFill();

    const int hw = static_cast<int>(std::trunc(w * 0.5));
    const int hh = static_cast<int>(std::trunc(h * 0.5));
    // The triangle's half-size is a third of the smaller half-extent. For w 960 and h 540, hw is
    // 480, hh is 270 and s is 90.
    const int s = static_cast<int>(std::trunc(std::min(hw, hh) / 3.0));
    gfx.moveTo(hw - s, hh - s);
    gfx.beginFill(0xFFFFFF, 0.65);
    gfx.lineTo(hw + s, hh);
    gfx.lineTo(hw - s, hh + s);
    gfx.lineTo(hw - s, hh - s);
    gfx.endFill();

    scaleX = 1 / gameScaleX;
    scaleY = 1 / gameScaleY;
}

} // namespace kestrel
