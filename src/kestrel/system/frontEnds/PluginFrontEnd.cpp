/*
 * Manages the plugin list: lookup and removal by class or by pointer, and the passes that forward
 * update, draw, state switch and resize to the listed plugins. `construct` fills the list with the
 * path, timer and tween managers and also stores each one as its class's static manager. Every
 * pass checks `exists` at each plugin's turn. Update also needs `active`, and draw needs
 * `visible`, so a plugin failing these is skipped for that pass only.
 */
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/plugin/PathManager.hpp"
#include "kestrel/plugin/TimerManager.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "kestrel/util/KrListWalk.hpp"
#include "kestrel/util/KrPath.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"

namespace kestrel {

void PluginFrontEnd::construct() {
    KrPath::manager = make<PathManager>();
    add(KrPath::manager);
    KrTimer::manager = make<TimerManager>();
    add(KrTimer::manager);
    KrTween::manager = make<TweenManager>();
    add(KrTween::manager);
}

std::shared_ptr<KrPlugin> PluginFrontEnd::get(const kit::Class& ClassType) {
    // Scans in list order, so when two plugins match, the one added earlier is returned.
    for (const std::shared_ptr<KrPlugin>& plugin : list) {
        if (plugin->isInstanceOf(ClassType)) {
            return plugin;
        }
    }
    return nullptr;
}

std::shared_ptr<KrPlugin> PluginFrontEnd::remove(const std::shared_ptr<KrPlugin>& Plugin) {
    // `i-- > 0` tests before it decrements, so an empty list runs no iteration and index 0 is
    // still visited; with a duplicate entry, the later one is removed.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] == Plugin) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return Plugin;
}

bool PluginFrontEnd::removeType(const kit::Class& ClassType) {
    bool removed = false;
    // Walks backwards so an erase at i leaves the lower, not yet visited indices in place; for [A,
    // B, A], removing A's class erases index 2 and then index 0, leaving [B].
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i]->isInstanceOf(ClassType)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed;
}

// Each pass goes through `KrListWalk`: a plugin may add or remove plugins, itself included, while
// it runs, and every plugin still listed when its turn comes is still called once. The front end
// is held for the pass, whose list it owns: a plugin may give `KrG::plugins` another front end.
void PluginFrontEnd::update() {
    // The lock yields null when the front end is not owned by a shared pointer; the pass still
    // runs.
    const std::shared_ptr<PluginFrontEnd> held = weak_from_this().lock();
    KrListWalk::each(list, [](const std::shared_ptr<KrPlugin>& plugin) {
        if (plugin->exists && plugin->active) {
            plugin->update();
        }
    });
}

void PluginFrontEnd::draw() {
    const std::shared_ptr<PluginFrontEnd> held = weak_from_this().lock();
    KrListWalk::each(list, [](const std::shared_ptr<KrPlugin>& plugin) {
        if (plugin->exists && plugin->visible) {
            plugin->draw();
        }
    });
}

void PluginFrontEnd::onStateSwitch() {
    const std::shared_ptr<PluginFrontEnd> held = weak_from_this().lock();
    KrListWalk::each(list, [](const std::shared_ptr<KrPlugin>& plugin) {
        if (plugin->exists) {
            plugin->onStateSwitch();
        }
    });
}

void PluginFrontEnd::onResize(std::int32_t Width, std::int32_t Height) {
    const std::shared_ptr<PluginFrontEnd> held = weak_from_this().lock();
    // Width and Height are captured by value and passed unchanged to each plugin.
    KrListWalk::each(list, [Width, Height](const std::shared_ptr<KrPlugin>& plugin) {
        if (plugin->exists) {
            plugin->onResize(Width, Height);
        }
    });
}

} // namespace kestrel
