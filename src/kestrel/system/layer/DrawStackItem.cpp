/*
 * Clears a batch between frames (`reset`) or for good (`dispose`); `reset` keeps the float
 * storage, so a reused batch does not reallocate.
 */
#include "kestrel/system/layer/DrawStackItem.hpp"

#include "kestrel/util/loaders/CachedGraphics.hpp"

namespace kestrel {

void DrawStackItem::reset() {
    graphics = nullptr;
    initialized = false;
    antialiasing = false;
    position = 0;
}

void DrawStackItem::dispose() {
    graphics = nullptr;
    drawData.clear();
    drawData.shrink_to_fit();
    next = nullptr;
}

} // namespace kestrel
