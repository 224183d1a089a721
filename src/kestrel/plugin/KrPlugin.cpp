/*
 * Registers the plugin class; both hooks do nothing unless a plugin overrides them.
 */
#include "kestrel/plugin/KrPlugin.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrPlugin, "kestrel.plugin.KrPlugin")

void KrPlugin::onStateSwitch() {}

void KrPlugin::onResize(std::int32_t, std::int32_t) {}

} // namespace kestrel
