#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <type_traits>

namespace kestrel {

/// The allocator of `FrameRecord::KeyList`. A list made the plain way takes the heap. A list read
/// from a replay text takes its room from the memory its text was read into, and the allocator
/// keeps that memory: a buffer stays valid wherever the list is moved or swapped, however long it
/// is kept. A copy of a list takes the heap, owing nothing to the text.
template <class T>
class KeyListAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    KeyListAllocator() noexcept = default;
    /// Room from `room`, kept as long as the allocator or a copy of it.
    explicit KeyListAllocator(std::shared_ptr<std::pmr::memory_resource> room) noexcept
        : _room(std::move(room)) {}
    template <class U>
    KeyListAllocator(const KeyListAllocator<U>& other) noexcept : _room(other.room()) {}

    T* allocate(std::size_t count) {
        return _room ? static_cast<T*>(_room->allocate(count * sizeof(T), alignof(T)))
                     : std::allocator<T>().allocate(count);
    }
    void deallocate(T* at, std::size_t count) {
        if (_room) {
            _room->deallocate(at, count * sizeof(T), alignof(T));
        } else {
            std::allocator<T>().deallocate(at, count);
        }
    }
    KeyListAllocator select_on_container_copy_construction() const { return KeyListAllocator(); }

    const std::shared_ptr<std::pmr::memory_resource>& room() const { return _room; }

    template <class U>
    bool operator==(const KeyListAllocator<U>& other) const noexcept {
        return _room == other.room();
    }

private:
    // Null for the heap.
    std::shared_ptr<std::pmr::memory_resource> _room;
};

} // namespace kestrel
