#pragma once

#include "kestrel/KrGame.hpp"
#include "kestrel/system/scaleModes/BaseScaleMode.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace kittest {

/// A 640 x 480 game object that has not been put on a stage, with no camera and a default zoom
/// of 1: scale modes only set its scale and position.
class ScaleModeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<kestrel::KrGame> _game;
};

/// What a scale mode makes of one window size.
struct Layout {
    int windowWidth;
    int windowHeight;
    double gameWidth;
    double gameHeight;
    double scaleX;
    double scaleY;
    double offsetX;
    double offsetY;
};

/// Measures the window with the mode and checks the mode's fields and the game object's scale and
/// position against the layout.
void expectLayout(kestrel::BaseScaleMode& mode, const kestrel::KrGame& game, const Layout& c);

} // namespace kittest
