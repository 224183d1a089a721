#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/interfaces/IKrPooled.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Value.hpp"

#include <concepts>
#include <memory>
#include <type_traits>
#include <vector>

namespace kestrel {

/// Releases what an object holds, in one assignment per field: every helper accepts an absent
/// argument and returns an absent value of the argument's type to store back,
///
///     _velocity = KrDestroyUtil::put(_velocity);
///     _animation = KrDestroyUtil::destroy(_animation);
///
/// Points and rectangles are released with `put` (their `destroy` does nothing), other objects
/// with `destroy`.
class KrDestroyUtil {
public:
    /// Calls `destroy` on the object when present.
    template <class T>
    requires std::derived_from<T, IKrDestroyable>
    static T* destroy(T* object) {
        if (object != nullptr) {
            object->destroy();
        }
        return nullptr;
    }
    template <class T>
    requires std::derived_from<T, IKrDestroyable>
    static std::shared_ptr<T> destroy(const std::shared_ptr<T>& object) {
        destroy(object.get());
        return nullptr;
    }

    /// Calls `put` on the object when present: a pooled point or rectangle goes back to its
    /// pool; a callback point ignores it.
    template <class T>
    requires std::derived_from<T, IKrPooled>
    static T* put(T* object) {
        if (object != nullptr) {
            object->put();
        }
        return nullptr;
    }

    /// Empties the list from its last element to its first, destroying every element that is an
    /// `IKrDestroyable`; others are only removed. The list itself is left empty, not released.
    template <class E>
    static std::vector<E>* destroyArray(std::vector<E>* list) {
        return emptyFromTheEnd<IKrDestroyable>(list, [](IKrDestroyable& element) { element.destroy(); });
    }
    template <class E>
    static std::shared_ptr<std::vector<E>> destroyArray(const std::shared_ptr<std::vector<E>>& list) {
        destroyArray(list.get());
        return nullptr;
    }

    /// As `destroyArray`, calling `put` on every element that is an `IKrPooled`.
    template <class E>
    static std::vector<E>* putArray(std::vector<E>* list) {
        return emptyFromTheEnd<IKrPooled>(list, [](IKrPooled& element) { element.put(); });
    }
    template <class E>
    static std::shared_ptr<std::vector<E>> putArray(const std::shared_ptr<std::vector<E>>& list) {
        putArray(list.get());
        return nullptr;
    }

    /// Frees the bitmap's pixels when present; it must not be drawn afterwards.
    static std::shared_ptr<kit::BitmapData> dispose(const std::shared_ptr<kit::BitmapData>& bitmap) {
        if (bitmap) {
            bitmap->dispose();
        }
        return nullptr;
    }

private:
    // Removes the elements from the last to the first, releasing those that implement `I`.
    template <class I, class E, class Release>
    static std::vector<E>* emptyFromTheEnd(std::vector<E>* list, Release release) {
        if (list != nullptr) {
            while (!list->empty()) {
                E element = std::move(list->back());
                list->pop_back();
                if (I* object = as<I>(element)) {
                    release(*object);
                }
            }
        }
        return nullptr;
    }

    // The element as the interface, or nullptr when it is absent or does not implement it.
    template <class I, class T>
    static I* as(T* element) {
        if constexpr (std::is_base_of_v<I, T>) {
            return element;
        } else if constexpr (std::is_polymorphic_v<T>) {
            return dynamic_cast<I*>(element);
        } else {
            return nullptr;
        }
    }
    template <class I, class T>
    static I* as(const std::shared_ptr<T>& element) {
        return as<I>(element.get());
    }
    template <class I>
    static I* as(const kit::Value& element) {
        return element.isObject() ? dynamic_cast<I*>(element.asObject().get()) : nullptr;
    }
};

} // namespace kestrel
