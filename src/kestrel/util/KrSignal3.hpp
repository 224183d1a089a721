#pragma once

#include "kestrel/util/KrSignalBase.hpp"

namespace kestrel {

/// A signal whose listeners take three values; every listener gets the arguments unchanged and in order.
template <class A, class B, class C>
class KrSignal3 : public KrSignalBase<void(A, B, C)> {
public:
    KrSignal3() {
        this->dispatch = [this](A a, B b, C c) { dispatch3(a, b, c); };
    }
    ~KrSignal3() override = default;

    virtual void dispatch3(A a, B b, C c) { this->dispatchToHandlers(a, b, c); }
};

} // namespace kestrel
