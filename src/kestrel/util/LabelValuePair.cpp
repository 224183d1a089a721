/*
 * Keeps one static pool of LabelValuePair objects. staticInit makes or empties the pool, weak
 * takes a pair from it and fills both fields, and put hands a pair back to it. destroy empties a
 * pair's fields.
 */
#include "kestrel/util/LabelValuePair.hpp"

#include "kestrel/util/KrPool.hpp"
#include "kit/Error.hpp"

namespace kestrel {

std::unique_ptr<KrPool<LabelValuePair>> LabelValuePair::_pool;

void LabelValuePair::staticInit() {
    if (_pool) {
        _pool->clear();
    } else {
        _pool = std::make_unique<KrPool<LabelValuePair>>();
    }
}

LabelValuePair* LabelValuePair::weak(std::string label, kit::Value value) {
    // weak throws when staticInit has not run, while put quietly does nothing without a pool.
    if (!_pool) {
        throw kit::Error("LabelValuePair's pool does not exist yet: run KrStatics::init() first");
    }
    return _pool->get()->create(std::move(label), std::move(value));
}

LabelValuePair* LabelValuePair::create(std::string label_, kit::Value value_) {
    label = std::move(label_);
    value = std::move(value_);
    return this;
}

void LabelValuePair::put() {
    if (_pool) {
        _pool->put(this);
    }
}

void LabelValuePair::destroy() {
    label.clear();
    value = kit::Value();
}

} // namespace kestrel
