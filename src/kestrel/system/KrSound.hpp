#pragma once

#include "kestrel/KrBasic.hpp"

namespace kestrel {

/// One playable sound. A new sound object is unloaded: it does not exist, is not active and is
/// not visible until a load makes it exist.
class KrSound : public KrBasic {
    KIT_CLASS(KrSound, KrBasic)

public:
    KrSound() = default;
    ~KrSound() override = default;
    void construct();

    /// Survives a state switch.
    bool persist = false;

    void destroy() override;

    /// Back to the unloaded state.
    virtual void reset();
    /// Restarts when `ForceRestart`; otherwise resumes a paused sound or starts a stopped one.
    virtual KrSound* play(bool ForceRestart = false);
    virtual void onFocus();
    virtual void onFocusLost();
};

} // namespace kestrel
