#include "kestrel/tweens/KrEase.hpp"

namespace kestrel {

double KrEase::quadOut(double t) {
    return -t * (t - 2);
}

} // namespace kestrel
