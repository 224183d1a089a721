/*
 * Forwards path registration to a `KrManagerList` and runs its pass once per update step, updating
 * each path whose active flag is set at its turn.
 */
#include "kestrel/plugin/PathManager.hpp"

#include "kestrel/util/KrPath.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(PathManager, "kestrel.plugin.PathManager")

void PathManager::destroy() {
    _paths.destroy();
    KrPlugin::destroy();
}

void PathManager::update() {
    _paths.pass([](KrPath& path) {
        if (path.active) {
            path.update();
        }
    });
}

void PathManager::onStateSwitch() {
    clear();
}

void PathManager::add(const std::shared_ptr<KrPath>& Path) {
    _paths.add(Path);
}

// The pool flag is ignored: removal only unlists the path.
void PathManager::remove(const std::shared_ptr<KrPath>& Path, bool) {
    _paths.remove(Path);
}

void PathManager::clear() {
    _paths.clear();
}

} // namespace kestrel
