#include "platform/memory/MemoryPool.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Freed blocks at least this large keep their pages only while the free ranges that may hold
// pages stay under kResidentFree: past that, a freed block's pages go back to the system at
// once (the range stays free). Large arrays that grow (a table's columns copied into larger
// blocks) leave ranges a later block of their size may not fit; kept whole, they would add
// to the process's memory as much as the arrays alive.
constexpr size_t kDiscardBlock = size_t{16} << 20;
constexpr size_t kResidentFree = size_t{256} << 20;
// Address space taken once for all large blocks; a page costs memory only once touched.
constexpr size_t kMaxRegionBytes = size_t{64} << 30;
// The region's size: kMaxRegionBytes, or less under a limit on the address space.
size_t g_regionBytes = kMaxRegionBytes;

size_t RoundUp(size_t bytes, size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

struct Pool {
    std::mutex mutex;
    char* base = nullptr;
    bool reserved = false;
    // Free ranges of the region below `top`, by offset, neighbours merged.
    std::map<size_t, size_t> free;
    size_t top = 0; // the region's part ever handed out
    size_t freeBytes = 0;
    size_t residentFree = 0; // of freeBytes, those that may still hold pages (about)
    int users = 0;
};

Pool& ThePool() {
    static Pool* pool = new Pool; // lives as long as the process, also past static destructors
    return *pool;
}

// Under a limit on the process's address space (ulimit -v) the whole region would be
// refused, and every large block then mapped and unmapped by itself, on fresh pages each time:
// the region takes half of the room the limit leaves instead, the rest staying for the others.
size_t RegionBytes() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMaxRegionBytes;
    }
    size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    const size_t used = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const auto allowed = static_cast<size_t>(limit.rlim_cur);
    if (pages == 0 || allowed <= used) {
        return 0;
    }
    return std::min(kMaxRegionBytes, (allowed - used) / 2 / kHugePage * kHugePage);
}

void Reserve(Pool& pool) {
    pool.reserved = true;
    const size_t region = g_regionBytes = RegionBytes();
    if (region < kHugePage) {
        return; // blocks are then mapped one by one
    }
    void* raw = mmap(nullptr, region + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
        return; // blocks are then mapped one by one
    }
    // Aligned to a huge page, the rest given back.
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const uintptr_t end = start + region + kHugePage;
    if (end > aligned + region) {
        munmap(reinterpret_cast<void*>(aligned + region), end - (aligned + region));
    }
    pool.base = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(pool.base, region, MADV_HUGEPAGE);
#endif
}

bool InRegion(const Pool& pool, const void* p) {
    const char* c = static_cast<const char*>(p);
    return pool.base && c >= pool.base && c < pool.base + g_regionBytes;
}

// Gives a free range's pages back to the system; the range stays free.
void Discard(Pool& pool, size_t offset, size_t length) {
    madvise(pool.base + offset, length, MADV_DONTNEED);
}

// Takes `size` bytes of the region: the lowest free range that holds them (its pages are
// there already), else the top. Returns false when the region is full.
bool Take(Pool& pool, size_t size, size_t& offset) {
    for (auto it = pool.free.begin(); it != pool.free.end(); ++it) {
        if (it->second >= size) {
            offset = it->first;
            const size_t rest = it->second - size;
            pool.free.erase(it);
            if (rest > 0) {
                pool.free.emplace(offset + size, rest);
            }
            pool.freeBytes -= size;
            pool.residentFree -= std::min(pool.residentFree, size);
            return true;
        }
    }
    // A free range that ends at the top grows into it.
    size_t start = pool.top;
    if (!pool.free.empty()) {
        auto last = std::prev(pool.free.end());
        if (last->first + last->second == pool.top) {
            start = last->first;
        }
    }
    if (start + size > g_regionBytes) {
        return false;
    }
    if (start < pool.top) {
        pool.freeBytes -= pool.top - start;
        pool.residentFree -= std::min(pool.residentFree, pool.top - start);
        pool.free.erase(start);
    }
    offset = start;
    pool.top = start + size;
    return true;
}

// Returns a range and merges it with its free neighbours.
void Give(Pool& pool, size_t offset, size_t size) {
    pool.freeBytes += size;
    auto next = pool.free.lower_bound(offset);
    if (next != pool.free.end() && offset + size == next->first) {
        size += next->second;
        next = pool.free.erase(next);
    }
    if (next != pool.free.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == offset) {
            prev->second += size;
            return;
        }
    }
    pool.free.emplace(offset, size);
}

} // namespace

void* MemoryPool::Allocate(size_t bytes) {
    if (bytes < kLarge) {
        return ::operator new(bytes > 0 ? bytes : 1);
    }
    if (bytes > kMaxRegionBytes) {
        throw std::bad_alloc();
    }
    const size_t size = RoundUp(bytes, kLarge);
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (!pool.reserved) {
            Reserve(pool);
        }
        size_t offset = 0;
        if (pool.base && Take(pool, size, offset)) {
            return pool.base + offset;
        }
    }
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return block;
}

void MemoryPool::Free(void* p, size_t bytes) {
    if (!p) {
        return;
    }
    if (bytes < kLarge) {
        ::operator delete(p);
        return;
    }
    const size_t size = RoundUp(bytes, kLarge);
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (InRegion(pool, p)) {
            const size_t offset = static_cast<size_t>(static_cast<char*>(p) - pool.base);
            if (pool.users == 0 ||
                (size >= kDiscardBlock && pool.residentFree + size > kResidentFree)) {
                Discard(pool, offset, size);
            } else {
                pool.residentFree += size;
            }
            Give(pool, offset, size);
            return;
        }
    }
    munmap(p, size);
}

void MemoryPool::Acquire() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    ++pool.users;
}

void MemoryPool::Release() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (--pool.users > 0) {
        return;
    }
    for (const auto& [offset, length] : pool.free) {
        Discard(pool, offset, length);
    }
    pool.residentFree = 0;
}

size_t MemoryPool::KeptBytes() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.users > 0 ? pool.freeBytes : 0;
}
