#pragma once

namespace kestrel {

/// Replay control. The game loop reads both flags every frame: while `paused`, a frame runs no
/// update step and draws nothing, unless `stepRequested` lets it through (the loop clears the
/// request) or a state switch is pending.
class VCRFrontEnd {
public:
    VCRFrontEnd() = default;
    virtual ~VCRFrontEnd() = default;

    bool paused = false;
    /// Lets one paused frame through.
    bool stepRequested = false;

    /// Pauses the loop and shows the system cursor, unless the mouse shows it already.
    virtual void pause();
    /// Lets the loop run again and hides the system cursor, unless the mouse uses it.
    virtual void resume();
};

} // namespace kestrel
