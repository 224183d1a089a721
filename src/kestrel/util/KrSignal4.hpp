#pragma once

#include "kestrel/util/KrSignalBase.hpp"

namespace kestrel {

/// A signal whose listeners take four values; every listener gets the arguments unchanged and in order.
template <class A, class B, class C, class D>
class KrSignal4 : public KrSignalBase<void(A, B, C, D)> {
public:
    KrSignal4() {
        this->dispatch = [this](A a, B b, C c, D d) { dispatch4(a, b, c, d); };
    }
    ~KrSignal4() override = default;

    virtual void dispatch4(A a, B b, C c, D d) { this->dispatchToHandlers(a, b, c, d); }
};

} // namespace kestrel
