#pragma once

#include "kestrel/util/KrSignalBase.hpp"

namespace kestrel {

/// A signal whose listeners take no arguments.
class KrSignal0 : public KrSignalBase<void()> {
public:
    KrSignal0();
    ~KrSignal0() override = default;

    virtual void dispatch0();
};

} // namespace kestrel
