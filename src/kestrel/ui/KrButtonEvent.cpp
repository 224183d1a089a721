#include "kestrel/ui/KrButtonEvent.hpp"

#include "kestrel/system/KrSound.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"

#include <utility>

namespace kestrel {

void KrButtonEvent::construct(std::function<void()> Callback, std::shared_ptr<KrSound> sound_) {
    callback = std::move(Callback);
    sound = std::move(sound_);
}

void KrButtonEvent::destroy() {
    callback = nullptr;
    sound = KrDestroyUtil::destroy(sound);
}

void KrButtonEvent::fire() {
    if (callback) {
        // A copy: the function may destroy the button and this event with it.
        std::function<void()> call = callback;
        call();
    }
    if (sound) {
        sound->play(true);
    }
}

} // namespace kestrel
