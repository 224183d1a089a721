#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

/// Memory for many small objects made together and dropped together, handed out from large
/// chunks and given back all at once when the last object made from it goes. Making n objects
/// then costs a few allocations instead of n, and objects made one after another lie next to
/// each other whatever the heap looked like before, as later walks over them read them.
///
/// Objects made through `Allocator` (with `std::allocate_shared`) hold the arena, so an object
/// kept after its maker is gone stays valid.
class KrArena {
public:
    /// Room for `bytes` at `alignment` (a power of two, at most that of std::max_align_t).
    void* allocate(std::size_t bytes, std::size_t alignment) {
        std::size_t skip = (alignment - reinterpret_cast<std::uintptr_t>(_next) % alignment) % alignment;
        if (_next == nullptr || skip + bytes > _left) {
            const std::size_t size = bytes > CHUNK / 4 ? bytes : CHUNK;
            // Not cleared: every record sets up its own memory.
            _chunks.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(
                (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)));
            _next = reinterpret_cast<std::byte*>(_chunks.back().get());
            _left = size;
            skip = 0;
            if (size != CHUNK) {
                // A large block has its own chunk; the next small one starts a new chunk.
                _left = 0;
                return _next;
            }
        }
        std::byte* at = _next + skip;
        _next = at + bytes;
        _left -= skip + bytes;
        return at;
    }

    /// A standard allocator over an arena, for `std::allocate_shared`. Giving back is a no-op:
    /// the memory goes with the arena.
    template <class T>
    class Allocator {
    public:
        using value_type = T;

        explicit Allocator(std::shared_ptr<KrArena> arena) : _arena(std::move(arena)) {}
        template <class U>
        Allocator(const Allocator<U>& other) : _arena(other.arena()) {}

        T* allocate(std::size_t count) {
            return static_cast<T*>(_arena->allocate(count * sizeof(T), alignof(T)));
        }
        void deallocate(T*, std::size_t) {}

        const std::shared_ptr<KrArena>& arena() const { return _arena; }
        template <class U>
        bool operator==(const Allocator<U>& other) const {
            return _arena == other.arena();
        }

    private:
        std::shared_ptr<KrArena> _arena;
    };

private:
    static constexpr std::size_t CHUNK = 256 * 1024;

    std::vector<std::unique_ptr<std::max_align_t[]>> _chunks;
    std::byte* _next = nullptr;
    std::size_t _left = 0;
};

} // namespace kestrel
