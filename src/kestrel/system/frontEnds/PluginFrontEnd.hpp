#pragma once

#include "kestrel/plugin/KrPlugin.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Class;
}

namespace kestrel {

/// The plugin list. Its passes index `list` afresh at every step, so a plugin added during a
/// pass is visited in that same pass. The list never holds two plugins whose classes have the
/// same short name.
class PluginFrontEnd {
public:
    PluginFrontEnd() = default;
    virtual ~PluginFrontEnd() = default;
    /// Creates the timer and tween managers, installs them as `KrTimer::manager` and
    /// `KrTween::manager` and adds them in that order, so every step advances timers before
    /// tweens.
    void construct();

    std::vector<std::shared_ptr<KrPlugin>> list;

    /// Appends the plugin unless one whose class has the same short name is listed; returns it.
    template <class T>
    std::shared_ptr<T> add(const std::shared_ptr<T>& Plugin) {
        const std::string name = shortClassName(*Plugin);
        for (const std::shared_ptr<KrPlugin>& listed : list) {
            if (shortClassName(*listed) == name) {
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

    static std::string shortClassName(const KrPlugin& plugin);
};

} // namespace kestrel
