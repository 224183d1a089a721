#pragma once

#include "kestrel/plugin/KrManagerList.hpp"
#include "kestrel/plugin/KrPlugin.hpp"

#include <memory>
#include <vector>

namespace kestrel {

class KrPath;

/// Holds the running paths and updates each active one once per update step, before the timers
/// and tweens. A state switch drops them all: they are neither cancelled nor finished, and their
/// objects keep the velocity they had.
class PathManager : public KrPlugin {
    KIT_CLASS(PathManager, KrPlugin)

public:
    PathManager() = default;
    ~PathManager() override = default;

    /// The listed paths, in registration order, reordered by removals (the last entry fills the
    /// freed slot).
    const std::vector<std::shared_ptr<KrPath>>& paths() const { return _paths.items(); }

    /// Unregisters every path, then as `KrBasic`.
    void destroy() override;
    /// Every path that is listed when the pass begins and still active at its turn is updated
    /// exactly once, whatever other paths leave the list meanwhile; a path registered during
    /// the pass is updated in that pass too, after the others. The pass allocates nothing once its
    /// buffers have grown to the number of paths.
    void update() override;
    void onStateSwitch() override;
    /// Appends the path; the path's own flag keeps it from being listed twice.
    virtual void add(const std::shared_ptr<KrPath>& Path);
    /// Moves the last entry into the path's slot; nothing when it is not listed. The flag has
    /// no effect.
    virtual void remove(const std::shared_ptr<KrPath>& Path, bool ReturnInPool = true);
    /// Unregisters every path without cancelling it.
    virtual void clear();

private:
    KrManagerList<KrPath> _paths{"PathManager"};
};

} // namespace kestrel
