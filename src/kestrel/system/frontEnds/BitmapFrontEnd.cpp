#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"

namespace kestrel {

void BitmapFrontEnd::clearCache() {}

void BitmapFrontEnd::onContext() {}

} // namespace kestrel
