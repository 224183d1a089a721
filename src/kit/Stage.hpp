#pragma once

#include "kit/DisplayObjectContainer.hpp"

namespace kit {

class Application;

enum class StageScaleMode { SHOW_ALL, NO_SCALE, EXACT_FIT, NO_BORDER };
enum class StageAlign { TOP, BOTTOM, LEFT, RIGHT, TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, CENTER };
enum class StageDisplayState { NORMAL, FULL_SCREEN, FULL_SCREEN_INTERACTIVE };

// The root of the display list: the window's client area. Its size follows the window; its
// frame rate paces the frame pump. Input, focus, resize and enter-frame events are sent to it;
// the pointer events that belong to the object under the pointer rise to it from that object.
class Stage : public DisplayObjectContainer {
public:
    // Made by the application when the window opens.
    Stage(Application* application, int width, int height, double frameRate);

    int stageWidth() const { return _width; }
    int stageHeight() const { return _height; }

    // Frames per second of the frame pump; values that are not positive and finite are ignored.
    double frameRate() const { return _frameRate; }
    void setFrameRate(double framesPerSecond);

    // The stage does not scale or move the content itself; the modes are kept for the game,
    // which scales on its own.
    StageScaleMode scaleMode = StageScaleMode::SHOW_ALL;
    StageAlign align = StageAlign::CENTER;

    StageDisplayState displayState() const { return _displayState; }
    // Switches the window between full screen and windowed.
    void setDisplayState(StageDisplayState state);

    // The object that receives the keyboard focus; none by default (key events go to the stage).
    std::weak_ptr<DisplayObject> focus;

    // The pointer in stage pixels, as of the latest mouse event.
    double mouseX() const { return _mouseX; }
    double mouseY() const { return _mouseY; }
    // Whether the pointer is over the window: from its first mouse event until it leaves.
    bool mouseInside() const { return _mouseInside; }

private:
    friend class Application;
    void setSize(int width, int height) {
        _width = width;
        _height = height;
    }
    void setMouse(double stageX, double stageY) {
        _mouseX = stageX;
        _mouseY = stageY;
        _mouseInside = true;
    }
    void setMouseOutside() { _mouseInside = false; }

    Application* _application = nullptr;
    int _width = 0;
    int _height = 0;
    double _frameRate = 60;
    StageDisplayState _displayState = StageDisplayState::NORMAL;
    double _mouseX = 0;
    double _mouseY = 0;
    bool _mouseInside = false;
};

} // namespace kit
