#include "kestrel/KrStatics.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kit/Class.hpp"

namespace kestrel {

namespace {

bool isInitialised = false;

// Each class that takes part in reflection, base classes before derived ones.
void registerClasses() {}

// Each class's static initialiser, in dependency order: pools first, then the services.
void runStaticInitialisers() {
    KrRandom::initStatics();
}

} // namespace

void KrStatics::init() {
    if (isInitialised) {
        return;
    }
    isInitialised = true;
    registerClasses();
    runStaticInitialisers();
}

void KrStatics::reset() {
    kit::ClassRegistry::clear();
    isInitialised = false;
    init();
}

bool KrStatics::initialised() {
    return isInitialised;
}

} // namespace kestrel
