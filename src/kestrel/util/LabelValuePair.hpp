#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/Value.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace kestrel {

template <class T>
class KrPool;

/// One "label: value" entry of a debug text, taken from its pool and put back by the function
/// that turns the entries into text.
class LabelValuePair : public IKrDestroyable {
public:
    /// The pair pool, made by `staticInit`.
    static std::unique_ptr<KrPool<LabelValuePair>> _pool;

    /// Creates the pool at start-up. Run again (a statics reset), it only empties the pool.
    static void staticInit();

    /// A pair from the pool with both fields set.
    static LabelValuePair* weak(std::string label, kit::Value value);

    LabelValuePair() = default;
    ~LabelValuePair() override = default;

    /// Empty when absent.
    std::string label;
    kit::Value value;

    /// The label and the value: what the checking build poisons while the pair waits in its pool.
    std::pair<void*, std::size_t> pooledRange() {
        return {&label, static_cast<std::size_t>(reinterpret_cast<char*>(&value + 1) -
                                                 reinterpret_cast<char*>(&label))};
    }

    virtual LabelValuePair* create(std::string label_, kit::Value value_);
    /// Back to the pool (which ignores a pair already there); do not use the pair afterwards.
    virtual void put();
    /// Drops the label and the value.
    void destroy() override;
};

} // namespace kestrel
