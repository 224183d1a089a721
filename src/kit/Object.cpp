/*
 * Gives the root class its descriptor, named Object with no parent. Class identity and ancestry
 * are tested through whichever descriptor getClass returns.
 */
#include "kit/Object.hpp"

#include "kit/Class.hpp"

namespace kit {

Class& Object::staticClass() {
    static Class descriptor("Object", nullptr);
    return descriptor;
}

const Class& Object::getClass() const {
    return staticClass();
}

bool Object::isExactly(const Class& type) const {
    // Compares descriptor addresses, since each class has one function-local static descriptor.
    return &getClass() == &type;
}

bool Object::isInstanceOf(const Class& type) const {
    return getClass().isSubclassOf(type);
}

} // namespace kit
