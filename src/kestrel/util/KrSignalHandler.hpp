#pragma once

#include "kestrel/util/KrSignalListener.hpp"

#include <cstdint>

namespace kestrel {

template <class Signature>
class KrSignalHandler;

/// One registration of a listener in one signal's list.
template <class... Args>
class KrSignalHandler<void(Args...)> {
public:
    using Listener = KrSignalListener<void(Args...)>;

    KrSignalHandler(Listener listener_, bool dispatchOnce_, std::uint64_t order)
        : listener(std::move(listener_)), dispatchOnce(dispatchOnce_), _order(order) {}

    /// Drops the listener; done when the handler leaves its signal's list.
    void destroy() { listener = Listener(); }

    Listener listener;
    /// Registered with `addOnce`: removed right after its first call.
    bool dispatchOnce = false;
    /// The handler's call is running: a dispatch nested in a once-handler's call passes it over,
    /// so that it runs at most once. Cleared when the call ends, by an error too (a once-handler
    /// then stays).
    bool _calling = false;
    /// Registration number within the signal; grows along the list, which lets a dispatch find
    /// its place again after handlers were removed or added by a listener.
    std::uint64_t _order = 0;
};

} // namespace kestrel
