#pragma once

#include "kestrel/plugin/KrPlugin.hpp"
#include "kestrel/util/KrStringUtil.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {
class Class;
}

namespace kestrel {

/// The plugin list. Its passes call every plugin that is still listed when its turn comes, once,
/// whatever the plugins add or remove while they run: a plugin added during a pass is called in
/// that same pass, one removed before its turn is not. The list never holds two plugins whose
/// classes have the same short name.
///
/// A pass holds the front end, so a plugin may put another front end in `KrG::plugins` while it
/// runs: the pass goes on over this front end's list to its end.
class PluginFrontEnd : public std::enable_shared_from_this<PluginFrontEnd> {
public:
    PluginFrontEnd() = default;
    virtual ~PluginFrontEnd() = default;
    /// Creates the path, timer and tween managers, installs them as `KrPath::manager`,
    /// `KrTimer::manager` and `KrTween::manager` and adds them in that order, so every step
    /// advances paths, then timers, then tweens.
    void construct();

    std::vector<std::shared_ptr<KrPlugin>> list;

    /// Appends the plugin unless one whose class has the same short name (the part after the
    /// last ".") is listed; returns it either way.
    template <class T>
    std::shared_ptr<T> add(const std::shared_ptr<T>& Plugin) {
        if (!Plugin) {
            return Plugin;
        }
        for (const std::shared_ptr<KrPlugin>& listed : list) {
            if (KrStringUtil::sameClassName(*listed, *Plugin)) {
                return Plugin;
            }
        }
        list.push_back(Plugin);
        return Plugin;
    }

    /// The first plugin that is an instance of the class or a subclass, or nullptr.
    virtual std::shared_ptr<KrPlugin> get(const kit::Class& ClassType);
    /// Removes the last entry that is this plugin; returns the plugin either way.
    virtual std::shared_ptr<KrPlugin> remove(const std::shared_ptr<KrPlugin>& Plugin);
    /// Removes every instance of the class; true when at least one was removed.
    virtual bool removeType(const kit::Class& ClassType);
    virtual void update();
    virtual void draw();
    virtual void onStateSwitch();
    virtual void onResize(std::int32_t Width, std::int32_t Height);
};

} // namespace kestrel
