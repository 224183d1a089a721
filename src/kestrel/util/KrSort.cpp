/*
 * Implements the numeric comparison and the y lookup behind the header's byY comparisons.
 */
#include "kestrel/util/KrSort.hpp"

#include "kestrel/KrObject.hpp"

#include <limits>

namespace kestrel {

std::int32_t KrSort::byValues(std::int32_t order, double value1, double value2) {
    if (value1 < value2) {
        return order;
    }
    if (value1 > value2) {
        return -order;
    }
    return 0;
}

double KrSort::yOf(const KrObject* object) {
    return object != nullptr ? object->y : std::numeric_limits<double>::quiet_NaN();
}

double KrSort::yOf(const KrBasic* object) {
    // A member that is not a KrObject casts to null and so yields NaN.
    return yOf(dynamic_cast<const KrObject*>(object));
}

} // namespace kestrel
