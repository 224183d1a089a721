/*
 * Every bitmap-log operation has an empty body and ignores its arguments, so calling it changes
 * nothing.
 */
#include "kestrel/system/frontEnds/BitmapLogFrontEnd.hpp"

namespace kestrel {

void BitmapLogFrontEnd::add(const std::shared_ptr<kit::BitmapData>&, const std::string&) {}

void BitmapLogFrontEnd::clear() {}

void BitmapLogFrontEnd::clearAt(std::int32_t) {}

void BitmapLogFrontEnd::viewCache() {}

} // namespace kestrel
