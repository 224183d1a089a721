#pragma once

#include "kestrel/KrMake.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestrel {

/// An unbounded free list of one pooled class.
///
/// The pool owns every object it ever created and hands out raw pointers to them: an object
/// that is never put back simply stays in the pool's storage, so it can neither leak nor
/// dangle. Only objects this pool created are ever accepted back; anything else given to
/// `put` or `putUnsafe` (an object of a derived class owned by someone else, an object of
/// another pool) is ignored, so a derived type can never be handed out in place of a `T`.
///
/// `T` needs a `destroy()` operation, which runs every time an object goes back into the pool.
template <class T>
class KrPool {
public:
    KrPool() = default;
    KrPool(const KrPool&) = delete;
    KrPool& operator=(const KrPool&) = delete;

    /// The most recently returned object, taken out of the pool, or a new one made with no
    /// arguments when the pool is empty. The object is not reset: the caller sets it up.
    T* get() {
        if (_pool.empty()) {
            return create();
        }
        T* object = _pool.back();
        _pool.pop_back();
        return object;
    }

    /// Destroys the object and keeps it for a later `get`. Ignores nullptr, an object already in
    /// the pool (searched for by identity, in linear time) and an object this pool did not make.
    void put(T* object) {
        if (object == nullptr || !owns(object)) {
            return;
        }
        for (const T* pooled : _pool) {
            if (pooled == object) {
                return;
            }
        }
        object->destroy();
        _pool.push_back(object);
    }

    /// As `put` without the search for a duplicate: for callers that already know the object is
    /// not in the pool (points and rectangles keep a flag for that).
    void putUnsafe(T* object) {
        if (object == nullptr || !owns(object)) {
            return;
        }
        object->destroy();
        _pool.push_back(object);
    }

    /// Adds `count` new objects to the pool; nothing when the count is 0 or negative.
    void preAllocate(std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            _pool.push_back(create());
        }
    }

    /// Empties the pool and returns the objects that were in it. They stay owned by the pool.
    std::vector<T*> clear() {
        std::vector<T*> old;
        old.swap(_pool);
        return old;
    }

    /// The number of objects waiting in the pool.
    std::int32_t get_length() const { return static_cast<std::int32_t>(_pool.size()); }
    std::int32_t length() const { return get_length(); }

    /// True when the object was made by this pool, whether it is in the pool or handed out.
    bool owns(const T* object) const { return _storage.find(object) != _storage.end(); }

private:
    T* create() {
        std::shared_ptr<T> object = make<T>();
        T* raw = object.get();
        _storage.emplace(raw, std::move(object));
        return raw;
    }

    std::vector<T*> _pool;
    std::unordered_map<const T*, std::shared_ptr<T>> _storage;
};

} // namespace kestrel
