#include "kit/Point.hpp"

namespace kit {

void Point::setTo(double px, double py) {
    x = px;
    y = py;
}

} // namespace kit
