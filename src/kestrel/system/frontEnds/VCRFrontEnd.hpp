#pragma once

namespace kestrel {

/// Replay control. The game loop reads both flags every frame and clears `stepRequested` once
/// it has used it.
class VCRFrontEnd {
public:
    VCRFrontEnd() = default;
    virtual ~VCRFrontEnd() = default;

    /// While set, frames neither step nor draw unless a step is requested.
    bool paused = false;
    /// Lets one paused frame through.
    bool stepRequested = false;
};

} // namespace kestrel
