#pragma once
// Memory for large arrays: the tables and intermediate results the T-SQL runner holds in
// memory and the cells of large recordsets. Fresh memory is costly to touch (each page is
// cleared on first use), and a report's statements make and drop arrays of many megabytes one
// after another. Large blocks therefore come from one reserved stretch of address space, in
// huge pages: a freed block is merged with its free neighbours and the lowest free range that
// fits serves the next array, whatever its size, so the pages touched stay about as many as
// the arrays alive at once. Freed ranges keep their pages up to a bound (a block of tens of
// megabytes freed past it gives its pages back at once), and while no user of the pool (a
// session running in memory) is left, all freed pages go back to the system.
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

class MemoryPool {
public:
    // Blocks below this size come from the ordinary heap. Kept low: the heap hands blocks of
    // a few hundred kilobytes back to the system on free (and threads' heaps do so readily),
    // so that each new one is cleared page by page again; the pool keeps them.
    static constexpr size_t kLarge = size_t{1} << 16;

    static void* Allocate(size_t bytes);
    static void Free(void* p, size_t bytes);

    // A user of the pool (a session's engine) begins or ends; when the last one ends, the
    // kept blocks go back to the system.
    static void Acquire();
    static void Release();

    // Bytes of freed blocks held for reuse while the pool has a user.
    static size_t KeptBytes();

    // A user of the pool for as long as it lives.
    class User {
    public:
        User() { Acquire(); }
        ~User() { Release(); }
        User(const User&) = delete;
        User& operator=(const User&) = delete;
    };
};

// An allocator for std::vector that takes large arrays from the pool.
template <class T> struct PoolAllocator {
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(MemoryPool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { MemoryPool::Free(p, n * sizeof(T)); }
    template <class U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
};

template <class T> using PoolVector = std::vector<T, PoolAllocator<T>>;

// The same for arrays whose every element is written before it is read: growing by resize
// leaves the new elements of a trivial type as they are, so that the writer (several threads,
// say) is the first to touch the memory.
template <class T> struct RawPoolAllocator : PoolAllocator<T> {
    using value_type = T;
    RawPoolAllocator() noexcept = default;
    template <class U> RawPoolAllocator(const RawPoolAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T> using RawPoolVector = std::vector<T, RawPoolAllocator<T>>;
