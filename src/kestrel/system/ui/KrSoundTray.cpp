#include "kestrel/system/ui/KrSoundTray.hpp"

namespace kestrel {

void KrSoundTray::update(double) {}

void KrSoundTray::screenCenter() {}

} // namespace kestrel
