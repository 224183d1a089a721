#pragma once

#include "kit/Class.hpp"
#include "kit/Object.hpp"

#include <memory>
#include <utility>

namespace kestrel {

/// Creates an engine object in two phases: the C++ constructor sets plain defaults, then the
/// class's `construct(args...)` runs its construction steps, where overridable setters and
/// `initVars` reach the subclass. Every engine object is made through this function.
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    auto object = std::make_shared<T>();
    if constexpr (requires { object->construct(std::forward<Args>(args)...); }) {
        object->construct(std::forward<Args>(args)...);
    } else {
        static_assert(sizeof...(Args) == 0, "this class has no construct() taking these arguments");
    }
    return object;
}

/// As `make`, with the object's memory from `allocator` (see `std::allocate_shared`).
template <class T, class Allocator, class... Args>
std::shared_ptr<T> makeAllocated(const Allocator& allocator, Args&&... args) {
    auto object = std::allocate_shared<T>(allocator);
    if constexpr (requires { object->construct(std::forward<Args>(args)...); }) {
        object->construct(std::forward<Args>(args)...);
    } else {
        static_assert(sizeof...(Args) == 0, "this class has no construct() taking these arguments");
    }
    return object;
}

/// Registers a class under its dotted name, with a factory that makes it with no arguments.
template <class T>
kit::Class& registerClass() {
    kit::Class& type = T::staticClass();
    if constexpr (!std::is_abstract_v<T>) {
        type.setFactory([] { return std::static_pointer_cast<kit::Object>(make<T>()); });
    }
    kit::ClassRegistry::add(type);
    return type;
}

} // namespace kestrel
