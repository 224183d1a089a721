/*
 * Routes the dispatch callable through the virtual dispatch0 to the handler walk.
 */
#include "kestrel/util/KrSignal0.hpp"

namespace kestrel {

KrSignal0::KrSignal0() {
    dispatch = [this] { dispatch0(); };
}

void KrSignal0::dispatch0() {
    dispatchToHandlers();
}

} // namespace kestrel
