#pragma once

#include "kestrel/util/KrRandom.hpp"
#include "kit/Value.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrel {

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};
} // namespace detail

/// List operations that shrink, empty or reorder lists in place, without allocating.
class KrArrayUtil {
public:
    KrArrayUtil() = delete;

    /// Shortens the list to `newLength` by removing elements from its end. A negative length,
    /// or one not smaller than the list's, changes nothing: a list is never lengthened.
    template <class T>
    static std::vector<T>& setLength(std::vector<T>& list, std::int32_t newLength);

    /// Removes the first element equal to `element`, moving the last element into its place;
    /// an element not in the list changes nothing. Returns the list.
    template <class T>
    static std::vector<T>& fastSplice(std::vector<T>& list, const T& element);

    /// Writes the last element over the one at `index` and removes the last element; the order
    /// of the rest is not kept. An index outside the list changes nothing. Returns the list.
    template <class T>
    static std::vector<T>& swapAndPop(std::vector<T>& list, std::int32_t index);

    /// Removes every element, the last first. With `recursive`, each removed element that is
    /// itself a list (a nested vector, a shared vector or a list value) is cleared the same way.
    /// A null list is ignored.
    template <class T>
    static void clearArray(std::vector<T>* list, bool recursive = false);
    template <class T>
    static void clearArray(std::vector<T>& list, bool recursive = false) {
        clearArray(&list, recursive);
    }

    /// A random element between the indices `start` and `end`, as `KrRandom::getObject` picks it.
    template <class T>
    static T getRandom(const std::vector<T>& list, std::int32_t start = 0, std::int32_t end = 0) {
        return KrRandom::getObject(list, start, end);
    }

private:
    template <class T>
    static void clearElement(T& element);
};

template <class T>
std::vector<T>& KrArrayUtil::setLength(std::vector<T>& list, std::int32_t newLength) {
    if (newLength < 0 || static_cast<std::size_t>(newLength) >= list.size()) {
        return list;
    }
    list.erase(list.begin() + newLength, list.end());
    return list;
}

template <class T>
std::vector<T>& KrArrayUtil::fastSplice(std::vector<T>& list, const T& element) {
    auto found = std::find(list.begin(), list.end(), element);
    if (found != list.end()) {
        swapAndPop(list, static_cast<std::int32_t>(found - list.begin()));
    }
    return list;
}

template <class T>
std::vector<T>& KrArrayUtil::swapAndPop(std::vector<T>& list, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return list;
    }
    auto position = static_cast<std::size_t>(index);
    // Moving the last element onto itself would leave it in a moved-from state.
    if (position != list.size() - 1) {
        list[position] = std::move(list.back());
    }
    list.pop_back();
    return list;
}

template <class T>
void KrArrayUtil::clearArray(std::vector<T>* list, bool recursive) {
    if (list == nullptr) {
        return;
    }
    while (!list->empty()) {
        if (!recursive) {
            list->pop_back();
            continue;
        }
        // Taken out before it is cleared, so a list that holds itself still ends.
        T element = std::move(list->back());
        list->pop_back();
        clearElement(element);
    }
}

template <class T>
void KrArrayUtil::clearElement(T& element) {
    if constexpr (std::is_same_v<T, kit::Value>) {
        if (element.isList()) {
            clearArray(&element.asList(), true);
        }
    } else if constexpr (detail::IsVector<T>::value) {
        clearArray(&element, true);
    } else if constexpr (requires { typename T::element_type; }) {
        if constexpr (detail::IsVector<typename T::element_type>::value) {
            clearArray(element.get(), true);
        }
    }
}

} // namespace kestrel
