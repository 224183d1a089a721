#pragma once

#include "kestrel/util/KrSignalBase.hpp"

namespace kestrel {

/// A signal whose listeners take one value; every listener gets the arguments unchanged and in order.
template <class A>
class KrSignal1 : public KrSignalBase<void(A)> {
public:
    KrSignal1() {
        this->dispatch = [this](A a) { dispatch1(a); };
    }
    ~KrSignal1() override = default;

    virtual void dispatch1(A a) { this->dispatchToHandlers(a); }
};

} // namespace kestrel
