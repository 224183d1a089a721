#include "kestrel/plugin/PathManager.hpp"

#include "kestrel/util/KrPath.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(PathManager, "kestrel.plugin.PathManager")

void PathManager::destroy() {
    clear();
    _paths.shrink_to_fit();
    KrPlugin::destroy();
}

void PathManager::update() {
    if (_passing) {
        // Called from a callback of the running pass: that pass already covers this step.
        return;
    }
    _pass.clear();
    for (std::size_t i = 0; i < _paths.size(); ++i) {
        KrPath* path = _paths[i].get();
        path->managerSlot().enterPass(_pass.size());
        _pass.push_back(path);
    }
    _passing = true;
    // The pass reads its length afresh: paths registered by callbacks are appended to it.
    for (std::size_t i = 0; i < _pass.size(); ++i) {
        KrPath* path = _pass[i];
        if (path == nullptr) {
            continue;
        }
        path->managerSlot().leavePass();
        if (path->active) {
            path->update();
        }
    }
    _passing = false;
    _pass.clear();
    checkInvariants();
    // Last: releasing a path may run its callback's destructors, which may touch paths.
    _released.clear();
}

void PathManager::onStateSwitch() {
    clear();
}

void PathManager::add(const std::shared_ptr<KrPath>& Path) {
    if (!Path) {
        return;
    }
    Path->managerSlot().enterList(_paths.size());
    _paths.push_back(Path);
    if (_passing && Path->managerSlot().passIndex() < 0) {
        Path->managerSlot().enterPass(_pass.size());
        _pass.push_back(Path.get());
    }
    checkInvariants();
}

void PathManager::remove(const std::shared_ptr<KrPath>& Path, bool) {
    if (!Path) {
        return;
    }
    std::size_t index = _paths.size();
    const std::int32_t known = Path->managerSlot().listIndex();
    if (known >= 0 && static_cast<std::size_t>(known) < _paths.size() && _paths[known] == Path) {
        index = static_cast<std::size_t>(known);
    } else {
        // Listed by a direct `add` behind the path's back: found by search, as the first entry.
        for (std::size_t i = 0; i < _paths.size(); ++i) {
            if (_paths[i] == Path) {
                index = i;
                break;
            }
        }
    }
    if (index == _paths.size()) {
        return;
    }
    skipInPass(*Path);
    removeAt(index);
    checkInvariants();
}

void PathManager::clear() {
    for (const std::shared_ptr<KrPath>& path : _paths) {
        path->leaveManager();
        path->managerSlot().leaveList();
        skipInPass(*path);
    }
    if (_passing) {
        for (std::shared_ptr<KrPath>& path : _paths) {
            _released.push_back(std::move(path));
        }
    }
    _paths.clear();
    checkInvariants();
}

void PathManager::removeAt(std::size_t index) {
    std::shared_ptr<KrPath>& slot = _paths[index];
    slot->managerSlot().leaveList();
    if (_passing) {
        _released.push_back(std::move(slot));
    }
    if (index + 1 != _paths.size()) {
        slot = std::move(_paths.back());
        slot->managerSlot().moveInList(index);
    }
    _paths.pop_back();
}

void PathManager::skipInPass(KrPath& path) {
    path.managerSlot().skipIn(_pass, _passing);
}

void PathManager::checkInvariants() const {
#ifdef KR_CHECKING
    KrManagerSlot::check("PathManager", _paths, _pass, _passing);
#endif
}

} // namespace kestrel
