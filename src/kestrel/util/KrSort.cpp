#include "kestrel/util/KrSort.hpp"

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

} // namespace kestrel
