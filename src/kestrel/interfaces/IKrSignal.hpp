#pragma once

#include "kestrel/util/KrSignalListener.hpp"

#include <functional>

namespace kestrel {

template <class Signature>
class IKrSignal;

/// A signal as its users see it, for listeners of the given signature. Listeners are matched by
/// the identity `KrSignalListener` describes.
template <class... Args>
class IKrSignal<void(Args...)> {
public:
    using Listener = KrSignalListener<void(Args...)>;

    IKrSignal() = default;
    IKrSignal(const IKrSignal&) = delete;
    IKrSignal& operator=(const IKrSignal&) = delete;
    virtual ~IKrSignal() = default;

    virtual void add(const Listener& listener) = 0;
    virtual void addOnce(const Listener& listener) = 0;
    virtual void remove(const Listener& listener) = 0;
    virtual void removeAll() = 0;
    virtual bool has(const Listener& listener) const = 0;

    /// Calls every listener with the arguments; bound to the signal by its constructor.
    std::function<void(Args...)> dispatch;
};

} // namespace kestrel
