#pragma once

#include "kestrel/KrCamera.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

/// The camera manager, `KrG::cameras`: the ordered list of cameras, their display in the game,
/// and the per-step and per-draw loops over them. Flash, fade and shake go to every camera.
///
/// `list` is the very list `KrCamera::defaultCameras` holds: objects without cameras of their own
/// see the cameras added here.
///
/// While a frame draws (from `lock` to `unlock`), a camera that `remove` or `reset` takes out
/// stays alive until the draw ends, so that the draw of a sprite whose hook removed it reads
/// nothing freed. It is destroyed at once all the same.
class CameraFrontEnd {
public:
    /// Makes the empty list and installs it as the default camera list.
    CameraFrontEnd();
    virtual ~CameraFrontEnd() = default;

    std::shared_ptr<KrCameraList> list;
    bool useBufferLocking = false;
    kit::Rectangle _cameraRect;

    /// Shows the camera just below the game's input container and appends it. Returns it. While
    /// there is no main camera (every camera was removed), the camera added becomes the main
    /// camera `KrG::camera`; a destroyed camera never does, nor is it shown.
    virtual std::shared_ptr<KrCamera> add(const std::shared_ptr<KrCamera>& Camera);
    /// Takes the camera out of the list and the game, renumbers the others, then destroys it when
    /// asked (even when it was not listed).
    ///
    /// Removing the main camera `KrG::camera` (as a game does to set up split screen) passes the
    /// role on at once, destroyed or not, so that nothing reads a camera that is gone: the first
    /// camera left in the list becomes the main camera, and with none left there is no main
    /// camera until one is added or `reset` runs. Without a main camera the pointers (mouse and
    /// touches) read their world position as their position in the game's own pixels, as through
    /// a camera at (0, 0) with zoom 1 and no scroll, and objects asked about "the" camera find
    /// none (`isOnScreen` is false). Adding a removed camera back makes it the main camera only
    /// while there is none.
    virtual void remove(const std::shared_ptr<KrCamera>& Camera, bool Destroy = true);
    /// Replaces every camera by `Camera`, or by a new camera of the game's size, which becomes the
    /// main camera `KrG::camera`.
    virtual void reset(const std::shared_ptr<KrCamera>& Camera = nullptr);
    virtual void flash(std::uint32_t Color = 0xFFFFFFFF, double Duration = 1,
                       std::function<void()> OnComplete = nullptr, bool Force = false);
    virtual void fade(std::uint32_t Color = 0xFF000000, double Duration = 1, bool FadeIn = false,
                      std::function<void()> OnComplete = nullptr, bool Force = false);
    virtual void shake(double Intensity = 0.05, double Duration = 0.5,
                       std::function<void()> OnComplete = nullptr, bool Force = true,
                       std::int32_t Direction = KrCamera::SHAKE_BOTH_AXES);
    /// Before the draw: every shown camera empties its batches, clears its canvas and fills its
    /// background. Opens the frame's draw, which `unlock` (or `endDraw`) ends.
    virtual void lock();
    /// Every shown camera draws its batches.
    virtual void render();
    /// Every shown camera draws its effects; then the draw ends (`endDraw`).
    virtual void unlock();
    /// Ends the draw that `lock` opened, if one is open: the cameras removed or replaced while it
    /// ran are let go. Harmless when no draw is open.
    void endDraw();
    /// Whether a draw is open: between `lock` and `unlock`.
    bool drawing() const { return _drawing; }

    /// Opens a draw with `lock` and ends it when it leaves scope, however it leaves: an error
    /// raised by game code in the middle of the draw ends the draw too. Holds the front end, which
    /// game code may replace meanwhile.
    class DrawPass {
    public:
        explicit DrawPass(std::shared_ptr<CameraFrontEnd> cameras);
        ~DrawPass();
        DrawPass(const DrawPass&) = delete;
        DrawPass& operator=(const DrawPass&) = delete;

    private:
        std::shared_ptr<CameraFrontEnd> _cameras;
    };
    /// Once per update step: active cameras update; every camera's display is placed and shown
    /// or hidden.
    virtual void update();
    /// The main camera's background, or opaque black without one.
    virtual std::uint32_t get_bgColor() const;
    /// Sets the background of every camera; returns Value.
    virtual std::uint32_t set_bgColor(std::uint32_t Value);

private:
    // Keeps a camera alive until the open draw ends; nothing when none is open.
    void keepWhileDrawing(const std::shared_ptr<KrCamera>& Camera);

    // Between `lock` and `endDraw`. Sprites, maps and backgrounds hand the game's own hooks
    // (`isOnScreen`, a camera's `getDrawStackItem`) cameras they do not hold: a camera removed or
    // replaced during the draw must outlive it, and it waits in `_letGo` until the draw ends.
    bool _drawing = false;
    std::vector<std::shared_ptr<KrCamera>> _letGo;
};

} // namespace kestrel
