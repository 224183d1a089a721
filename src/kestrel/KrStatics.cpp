#include "kestrel/KrStatics.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrCallbackPoint.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/Class.hpp"

namespace kestrel {

namespace {

bool isInitialised = false;

// Each class that takes part in reflection, base classes before derived ones.
void registerClasses() {
    KrPoint::registerReflection(registerClass<KrPoint>());
    registerClass<KrCallbackPoint>();
    KrRect::registerReflection(registerClass<KrRect>());
}

// Each class's static initialiser, in dependency order: pools first, then the services.
void runStaticInitialisers() {
    KrPoint::staticInit();
    KrRect::staticInit();
    LabelValuePair::staticInit();
    KrRandom::staticInit();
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
