/*
 * Creates all ten signals up front, so every member is non-null from construction and listeners
 * can attach before the game loop first dispatches them.
 */
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"

namespace kestrel {

SignalFrontEnd::SignalFrontEnd()
    : stateSwitched(std::make_shared<KrSignal0>()),
      gameResized(std::make_shared<KrSignal2<std::int32_t, std::int32_t>>()),
      gameReset(std::make_shared<KrSignal0>()), gameStarted(std::make_shared<KrSignal0>()),
      preUpdate(std::make_shared<KrSignal0>()), postUpdate(std::make_shared<KrSignal0>()),
      preDraw(std::make_shared<KrSignal0>()), postDraw(std::make_shared<KrSignal0>()),
      focusGained(std::make_shared<KrSignal0>()), focusLost(std::make_shared<KrSignal0>()) {}

} // namespace kestrel
