/*
 * Constructs the stage with a checked frame rate, and turns display-state changes into full-screen
 * switches through the application's backend.
 */
#include "kit/Stage.hpp"

#include "kit/Application.hpp"

#include <cmath>

namespace kit {

Stage::Stage(Application* application, int width, int height, double frameRate)
    : _application(application), _width(width), _height(height) {
    // An invalid rate here leaves the default of 60.
    setFrameRate(frameRate);
    setStageRoot(this);
}

void Stage::setFrameRate(double framesPerSecond) {
    if (std::isfinite(framesPerSecond) && framesPerSecond > 0)
        _frameRate = framesPerSecond;
}

void Stage::setDisplayState(StageDisplayState state) {
    _displayState = state;
    // Without an application, only the state is stored.
    if (_application)
        _application->backend().setFullscreen(state != StageDisplayState::NORMAL);
}

} // namespace kit
