/*
 * Lets one template, keyed by the listener signature, stand for any of the fixed-arity signals.
 * The constructor picks KrSignal0 to KrSignal4 by the number of arguments and stores it behind the
 * shared IKrSignal interface. Every member forwards to that one held signal. Copies of the wrapper
 * copy the shared_ptr, so they share one signal and one set of listeners.
 */
#pragma once

#include "kestrel/interfaces/IKrSignal.hpp"
#include "kestrel/util/KrSignal0.hpp"
#include "kestrel/util/KrSignal1.hpp"
#include "kestrel/util/KrSignal2.hpp"
#include "kestrel/util/KrSignal3.hpp"
#include "kestrel/util/KrSignal4.hpp"

#include <memory>

namespace kestrel {

template <class Signature>
class KrTypedSignal;

/// A signal typed by its listeners' signature (`KrTypedSignal<void(int, int)>`): holds a new
/// `KrSignal0` to `KrSignal4`, picked by the number of arguments, and forwards to it.
template <class... Args>
class KrTypedSignal<void(Args...)> {
    // Four is the cap because makeSignal has no class above KrSignal4; a five-argument signature
    // fails here with a clear message instead of deep inside KrSignal4.
    static_assert(sizeof...(Args) <= 4, "signals take at most four arguments");

public:
    using Signal = IKrSignal<void(Args...)>;
    using Listener = KrSignalListener<void(Args...)>;

    KrTypedSignal() : _signal(makeSignal()) {}

    void add(const Listener& listener) { _signal->add(listener); }
    void addOnce(const Listener& listener) { _signal->addOnce(listener); }
    void remove(const Listener& listener) { _signal->remove(listener); }
    bool has(const Listener& listener) const { return _signal->has(listener); }
    void removeAll() { _signal->removeAll(); }

    /// The held signal's dispatch callback.
    const std::function<void(Args...)>& get_dispatch() const { return _signal->dispatch; }
    void dispatch(Args... args) const { _signal->dispatch(args...); }

private:
    // if constexpr throws away the branches that do not match, so only the chosen class is
    // instantiated; for example, void(int, int) instantiates KrSignal2<int, int> alone.
    static std::shared_ptr<Signal> makeSignal() {
        if constexpr (sizeof...(Args) == 0) {
            return std::make_shared<KrSignal0>();
        } else if constexpr (sizeof...(Args) == 1) {
            return std::make_shared<KrSignal1<Args...>>();
        } else if constexpr (sizeof...(Args) == 2) {
            return std::make_shared<KrSignal2<Args...>>();
        } else if constexpr (sizeof...(Args) == 3) {
            return std::make_shared<KrSignal3<Args...>>();
        } else {
            return std::make_shared<KrSignal4<Args...>>();
        }
    }

    std::shared_ptr<Signal> _signal;
};

} // namespace kestrel
