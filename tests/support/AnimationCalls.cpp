/*
 * Test helpers that record each call of an animation controller's callback into a caller's vector,
 * and that set the global frame time and then update a sprite a fixed number of times.
 */
#include "support/AnimationCalls.hpp"

#include "kestrel/KrG.hpp"

#include <optional>
#include <string_view>

namespace kittest {

void recordAnimationCalls(kestrel::KrAnimationController& controller, std::vector<AnimationCall>& calls) {
    controller.callback = [&calls](std::optional<std::string_view> name, std::int32_t number,
                                   std::int32_t index) {
        calls.push_back({name ? std::string(*name) : std::string("<none>"), number, index});
    };
}

void updateSprite(kestrel::KrSprite& sprite, int n, double elapsed) {
    kestrel::KrG::elapsed = elapsed;
    for (int i = 0; i < n; ++i) {
        sprite.update();
    }
}

} // namespace kittest
