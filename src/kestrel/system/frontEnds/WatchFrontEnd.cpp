/*
 * Every watch operation ignores its arguments and returns at once, leaving no state behind.
 */
#include "kestrel/system/frontEnds/WatchFrontEnd.hpp"

namespace kestrel {

void WatchFrontEnd::add(const kit::Value&, const std::string&, const std::string&) {}

void WatchFrontEnd::remove(const kit::Value&, const std::string&) {}

void WatchFrontEnd::addQuick(const std::string&, const kit::Value&) {}

void WatchFrontEnd::removeQuick(const std::string&) {}

void WatchFrontEnd::addMouse() {}

void WatchFrontEnd::removeMouse() {}

} // namespace kestrel
