#include "Main.hpp"

#include "MenuState.hpp"
#include "MusicState.hpp"
#include "Reg.hpp"

#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/DisplayObjectContainer.hpp"
#include "kit/Event.hpp"
#include "kit/Lib.hpp"
#include "kit/Stage.hpp"

#include <cmath>
#include <limits>

void Main::construct() {
    zoom = -1.0;
    skipSplash = true;
    startFullscreen = false;
    framerate = 60;
    initialState = &MenuState::staticClass();
    gameHeight = 480;
    gameWidth = 640;
    if (stage()) {
        init();
    } else {
        // The listener belongs to this object, so it never outlives it.
        _addedListener =
            addEventListener(kit::Event::ADDED_TO_STAGE, [this](kit::Event& event) { init(&event); });
    }
}

void Main::init(kit::Event*) {
    if (_addedListener != 0) {
        removeEventListener(kit::Event::ADDED_TO_STAGE, _addedListener);
        _addedListener = 0;
    }
    setupGame();
}

void Main::setupGame() {
    const auto stage = kit::Lib::stage();
    const std::int32_t stageWidth = stage->stageWidth();
    const std::int32_t stageHeight = stage->stageHeight();

    if (zoom == -1) {
        const double ratioX = static_cast<double>(stageWidth) / gameWidth;
        const double ratioY = static_cast<double>(stageHeight) / gameHeight;
        if (std::isnan(ratioX) || std::isnan(ratioY))
            zoom = std::numeric_limits<double>::quiet_NaN();
        else
            zoom = ratioX < ratioY ? ratioX : ratioY;
        // Game pixels stay square; the game size, not the zoom, absorbs a window whose
        // proportions differ from the game's.
        gameWidth = kestrel::KrNumber::ceilInt(stageWidth / zoom);
        gameHeight = kestrel::KrNumber::ceilInt(stageHeight / zoom);
    }

    auto game = kestrel::make<kestrel::KrGame>(gameWidth, gameHeight, initialState, zoom, framerate,
                                               framerate, skipSplash, startFullscreen);
    // Main is on the stage already, so this runs the game's set-up and creates the first state.
    addChild(game);

    Reg::musicState = kestrel::make<MusicState>();
    Reg::musicState->start();
    Reg::musicOn = 0;
}

void Main::main() {
    kit::Lib::current()->addChild(kestrel::make<Main>());
}
