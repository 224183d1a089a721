#pragma once

#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrArena.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// The checking build poisons waiting objects when the address sanitizer is there to catch a use.
#if defined(KR_CHECKING) && defined(__SANITIZE_ADDRESS__)
#define KR_POOL_POISONING 1
#elif defined(KR_CHECKING) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KR_POOL_POISONING 1
#endif
#endif

#ifdef KR_POOL_POISONING
// The address sanitizer's manual poisoning (its header ships with clang only).
extern "C" void __asan_poison_memory_region(void const volatile* addr, std::size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, std::size_t size);
#endif

namespace kestrel {

/// A pooled class whose waiting objects the checking build poisons: `pooledRange()` names the
/// bytes no one may touch while the object is in its pool (its data, not the parts that a second
/// `put` may still read, such as the virtual table and the pooled flags).
template <class T>
concept KrPoisonedInPool = requires(T& object) {
    { object.pooledRange() } -> std::same_as<std::pair<void*, std::size_t>>;
};

/// An unbounded free list of one pooled class.
///
/// The pool owns every object it ever created and hands out raw pointers to them: an object
/// that is never put back simply stays in the pool's storage, so it can neither leak nor
/// dangle. Only objects this pool created are ever accepted back; anything else given to
/// `put` or `putUnsafe` (an object of a derived class owned by someone else, an object of
/// another pool) is ignored, so a derived type can never be handed out in place of a `T`.
///
/// In the checking build with the address sanitizer the data of an object waiting in the pool is poisoned
/// (see `KrPoisonedInPool`): a pointer kept after `put` fails at its first use instead of silently sharing
/// the object with its next user.
///
/// New objects come from an arena of the pool's own, so the objects one owner takes in a row (a
/// sprite's points) lie together even in a heap that earlier scenes left scattered.
///
/// `T` needs a `destroy()` operation, which runs every time an object goes back into the pool.
template <class T>
class KrPool {
public:
    KrPool() = default;
    KrPool(const KrPool&) = delete;
    KrPool& operator=(const KrPool&) = delete;
    ~KrPool() { clear(); }

    /// The most recently returned object, taken out of the pool, or a new one made with no
    /// arguments when the pool is empty. The object is not reset: the caller sets it up.
    T* get() {
        if (_pool.empty()) {
            return create();
        }
        T* object = _pool.back();
        _pool.pop_back();
        release(object);
        return object;
    }

    /// Destroys the object and keeps it for a later `get`. Ignores nullptr, an object already in
    /// the pool and an object this pool did not make; answers whether the object was taken.
    bool put(T* object) {
        auto found = object == nullptr ? _storage.end() : _storage.find(object);
        if (found == _storage.end() || found->second.pooled) {
            return false;
        }
        object->destroy();
        found->second.pooled = true;
        _pool.push_back(object);
        poison(object, true);
        return true;
    }

    /// The same as `put`: the pool's own records tell whether the object is already in it, so
    /// callers need no flag of their own to skip the search.
    bool putUnsafe(T* object) { return put(object); }

    /// Adds `count` new objects to the pool; nothing when the count is 0 or negative.
    void preAllocate(std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            T* object = create();
            _storage.find(object)->second.pooled = true;
            _pool.push_back(object);
            poison(object, true);
        }
    }

    /// Empties the pool and returns the objects that were in it. They stay owned by the pool.
    std::vector<T*> clear() {
        std::vector<T*> old;
        old.swap(_pool);
        for (T* object : old) {
            release(object);
        }
        return old;
    }

    /// The number of objects waiting in the pool.
    std::int32_t get_length() const { return static_cast<std::int32_t>(_pool.size()); }
    std::int32_t length() const { return get_length(); }

    /// True when the object was made by this pool, whether it is in the pool or handed out.
    bool owns(const T* object) const { return _storage.find(object) != _storage.end(); }

    /// True when the object is waiting in this pool. Asks the pool's own records, never the
    /// object, which may be poisoned.
    bool contains(const T* object) const {
        auto found = _storage.find(object);
        return found != _storage.end() && found->second.pooled;
    }

private:
    struct Entry {
        std::shared_ptr<T> object;
        bool pooled = false;
    };

    T* create() {
        std::shared_ptr<T> object = makeAllocated<T>(KrArena::Allocator<T>(_arena));
        T* raw = object.get();
        _storage.emplace(raw, Entry{std::move(object), false});
        return raw;
    }

    // Marks an object as out of the pool and usable again.
    void release(T* object) {
        poison(object, false);
        _storage.find(object)->second.pooled = false;
    }

    static void poison([[maybe_unused]] T* object, [[maybe_unused]] bool on) {
#ifdef KR_POOL_POISONING
        if constexpr (KrPoisonedInPool<T>) {
            const auto [bytes, size] = object->pooledRange();
            if (on) {
                __asan_poison_memory_region(bytes, size);
            } else {
                __asan_unpoison_memory_region(bytes, size);
            }
        }
#endif
    }

    std::shared_ptr<KrArena> _arena = std::make_shared<KrArena>();
    std::vector<T*> _pool;
    std::unordered_map<const T*, Entry> _storage;
};

} // namespace kestrel
