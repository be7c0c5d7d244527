#include "platform/memory/MemoryPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kClasses = 48;
// At most this much is kept for reuse; a block beyond it goes back at once.
constexpr size_t kKeepLimit = size_t{512} << 20;

struct Pool {
    std::mutex mutex;
    std::vector<void*> kept[kClasses];
    std::vector<std::pair<void*, size_t>> lent; // blocks given for a smaller size: their class
    size_t keptBytes = 0;
    int users = 0;
};

Pool& ThePool() {
    static Pool* pool = new Pool; // lives as long as the process, also past static destructors
    return *pool;
}

// Blocks come in powers of two from 2 MiB up, so that a freed one fits the next array of
// about its size (arrays grow by doubling).
size_t ClassOf(size_t bytes) {
    const size_t size = std::max(bytes, kHugePage);
    return static_cast<size_t>(std::bit_width(size - 1));
}

void* MapBlock(size_t size) {
    // Mapped with room to align it to a huge page, the rest given back.
    const size_t span = size + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const uintptr_t end = start + span;
    if (end > aligned + size) {
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    }
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

} // namespace

void* MemoryPool::Allocate(size_t bytes) {
    if (bytes < kLarge) {
        return ::operator new(bytes > 0 ? bytes : 1);
    }
    const size_t cls = ClassOf(bytes);
    if (cls >= kClasses) {
        throw std::bad_alloc();
    }
    Pool& pool = ThePool();
    {
        // A kept block of the size, or up to four times it: its pages are there already.
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (size_t c = cls; c < std::min(cls + 3, kClasses); ++c) {
            if (!pool.kept[c].empty()) {
                void* p = pool.kept[c].back();
                pool.kept[c].pop_back();
                pool.keptBytes -= size_t{1} << c;
                if (c != cls) {
                    // Remembered as the block it is, for its freeing.
                    pool.lent.emplace_back(p, c);
                }
                return p;
            }
        }
    }
    return MapBlock(size_t{1} << cls);
}

void MemoryPool::Free(void* p, size_t bytes) {
    if (!p) {
        return;
    }
    if (bytes < kLarge) {
        ::operator delete(p);
        return;
    }
    size_t cls = ClassOf(bytes);
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (auto it = pool.lent.begin(); it != pool.lent.end(); ++it) {
            if (it->first == p) {
                cls = it->second;
                pool.lent.erase(it);
                break;
            }
        }
        const size_t size = size_t{1} << cls;
        if (pool.users > 0 && pool.keptBytes + size <= kKeepLimit) {
            pool.kept[cls].push_back(p);
            pool.keptBytes += size;
            return;
        }
    }
    munmap(p, size_t{1} << cls);
}

void MemoryPool::Acquire() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    ++pool.users;
}

void MemoryPool::Release() {
    Pool& pool = ThePool();
    std::vector<std::pair<void*, size_t>> blocks;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (--pool.users > 0) {
            return;
        }
        for (size_t cls = 0; cls < kClasses; ++cls) {
            for (void* p : pool.kept[cls]) {
                blocks.emplace_back(p, size_t{1} << cls);
            }
            pool.kept[cls].clear();
        }
        pool.keptBytes = 0;
    }
    for (const auto& [p, size] : blocks) {
        munmap(p, size);
    }
}

size_t MemoryPool::KeptBytes() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.keptBytes;
}

