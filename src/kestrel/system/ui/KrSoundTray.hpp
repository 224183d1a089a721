#pragma once

#include "kit/Sprite.hpp"

#include <memory>
#include <vector>

namespace kit {
class Bitmap;
}

namespace kestrel {

/// The volume overlay that the volume keys show: "VOLUME" over ten bars, at the top of the
/// screen. It stays one second, slides up out of view and then stores the volume and the mute
/// flag in the save slot. It lives on the display list above the cameras, so it keeps its size
/// and place on the screen whatever the zoom.
class KrSoundTray : public kit::Sprite {
public:
    KrSoundTray() = default;
    ~KrSoundTray() override = default;
    /// Builds the background, the caption and the bars, hidden above the top edge.
    void construct();

    /// The game calls `update` only while this is set; false until the first `show`.
    bool active = false;
    /// Seconds the tray still stays fully shown.
    double _timer = 0;
    /// Width of the tray in its own pixels.
    std::int32_t _width = 80;
    /// On-screen size factor.
    double _defaultScale = 2.0;

    /// Counts the shown second down, then slides the tray up; once out of view it hides and
    /// stores the sound settings. MS: milliseconds since the previous frame.
    virtual void update(double MS);
    /// Shows the tray for one more second with the bars of the current volume; beeps unless
    /// Silent.
    virtual void show(bool Silent = false);
    /// Scales the tray to `_defaultScale` stage pixels per pixel and centres it horizontally.
    virtual void screenCenter();

    /// The height of the children's bounds in the parent's space: the caption reaches down to
    /// 46 of the tray's own pixels.
    double get_height() const;

    /// Bottom of the caption field, in the tray's own pixels.
    static constexpr double CONTENT_HEIGHT = 46;
    const std::vector<std::shared_ptr<kit::Bitmap>>& bars() const { return _bars; }

private:
    /// The ten volume bars, left to right.
    std::vector<std::shared_ptr<kit::Bitmap>> _bars;
};

} // namespace kestrel
