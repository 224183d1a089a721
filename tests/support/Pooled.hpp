#pragma once

#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/KrRect.hpp"

#include <memory>

namespace kittest {

/// Whether the point or rectangle is waiting in its pool, asked of the pool: a pooled object is
/// poisoned in the sanitized checking build, so tests never read its own flag.
inline bool pooled(const kestrel::KrPoint* point) {
    return kestrel::KrPoint::_pool && kestrel::KrPoint::_pool->contains(point);
}

inline bool pooled(const kestrel::KrRect* rect) {
    return kestrel::KrRect::_pool && kestrel::KrRect::_pool->contains(rect);
}

template <class T>
bool pooled(const std::shared_ptr<T>& object) {
    return pooled(object.get());
}

} // namespace kittest
