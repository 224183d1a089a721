#pragma once

#include "kestrel/util/KrSignalBase.hpp"

namespace kestrel {

/// A signal whose listeners take two values; every listener gets the arguments unchanged and in order.
template <class A, class B>
class KrSignal2 : public KrSignalBase<void(A, B)> {
public:
    KrSignal2() {
        this->dispatch = [this](A a, B b) { dispatch2(a, b); };
    }
    ~KrSignal2() override = default;

    virtual void dispatch2(A a, B b) { this->dispatchToHandlers(a, b); }
};

} // namespace kestrel
