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
    _pass.clear();
    for (std::size_t i = 0; i < _paths.size(); ++i) {
        KrPath* path = _paths[i].get();
        path->_passIndex = static_cast<std::int32_t>(_pass.size());
        _pass.push_back(path);
    }
    _passing = true;
    // The pass reads its length afresh: paths registered by callbacks are appended to it.
    for (std::size_t i = 0; i < _pass.size(); ++i) {
        KrPath* path = _pass[i];
        if (path == nullptr) {
            continue;
        }
        path->_passIndex = -1;
        if (path->active) {
            path->update();
        }
    }
    _passing = false;
    _pass.clear();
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
    Path->_listIndex = static_cast<std::int32_t>(_paths.size());
    _paths.push_back(Path);
    if (_passing && Path->_passIndex < 0) {
        Path->_passIndex = static_cast<std::int32_t>(_pass.size());
        _pass.push_back(Path.get());
    }
}

void PathManager::remove(const std::shared_ptr<KrPath>& Path, bool) {
    if (!Path) {
        return;
    }
    std::size_t index = _paths.size();
    const std::int32_t known = Path->_listIndex;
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
}

void PathManager::clear() {
    for (const std::shared_ptr<KrPath>& path : _paths) {
        path->_inManager = false;
        path->_listIndex = -1;
        skipInPass(*path);
    }
    if (_passing) {
        for (std::shared_ptr<KrPath>& path : _paths) {
            _released.push_back(std::move(path));
        }
    }
    _paths.clear();
}

void PathManager::removeAt(std::size_t index) {
    std::shared_ptr<KrPath>& slot = _paths[index];
    slot->_listIndex = -1;
    if (_passing) {
        _released.push_back(std::move(slot));
    }
    if (index + 1 != _paths.size()) {
        slot = std::move(_paths.back());
        slot->_listIndex = static_cast<std::int32_t>(index);
    }
    _paths.pop_back();
}

void PathManager::skipInPass(KrPath& path) {
    if (_passing && path._passIndex >= 0) {
        _pass[static_cast<std::size_t>(path._passIndex)] = nullptr;
    }
    path._passIndex = -1;
}

} // namespace kestrel
