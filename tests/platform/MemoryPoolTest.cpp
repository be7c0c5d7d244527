// The memory pool for large arrays: blocks never overlap, freed neighbours merge and serve a
// later block of any size, and the allocator works for vectors.
#include "platform/memory/MemoryPool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Under a limit on the address space (ulimit -v) the pool still keeps freed blocks for reuse:
// it takes a smaller region than usual instead of none. Exits 0 when a freed block is kept.
[[noreturn]] void FreeABlockUnderALimit() {
    size_t pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%zu", &pages) != 1) {
        std::_Exit(2);
    }
    std::fclose(statm);
    rlimit limit{};
    limit.rlim_cur = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + 1024 * kMiB;
    limit.rlim_max = RLIM_INFINITY;
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        std::_Exit(3);
    }
    MemoryPool::Acquire();
    void* block = MemoryPool::Allocate(64 * kMiB);
    MemoryPool::Free(block, 64 * kMiB);
    std::_Exit(MemoryPool::KeptBytes() >= 64 * kMiB ? 0 : 1);
}

// In a process of its own, so that the pool takes its region there, under the limit.
TEST(MemoryPoolLimitTest, FreedBlocksAreKeptUnderAnAddressSpaceLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FreeABlockUnderALimit(), ::testing::ExitedWithCode(0), "");
}

TEST(MemoryPoolTest, FreedNeighboursMergeAndServeOneLargerBlock) {
    MemoryPool::User user;
    // Large enough that no earlier free range can hold them: they come from the top, in a row.
    const size_t size = 256 * kMiB;
    char* a = static_cast<char*>(MemoryPool::Allocate(size));
    char* b = static_cast<char*>(MemoryPool::Allocate(size));
    char* c = static_cast<char*>(MemoryPool::Allocate(size));
    void* guard = MemoryPool::Allocate(kMiB);
    ASSERT_EQ(b, a + size);
    ASSERT_EQ(c, b + size);
    const size_t kept = MemoryPool::KeptBytes();
    // Freed out of order: the middle one last.
    MemoryPool::Free(a, size);
    MemoryPool::Free(c, size);
    MemoryPool::Free(b, size);
    EXPECT_EQ(MemoryPool::KeptBytes(), kept + 3 * size);
    void* whole = MemoryPool::Allocate(3 * size);
    EXPECT_EQ(whole, a);
    EXPECT_EQ(MemoryPool::KeptBytes(), kept);
    // A smaller block takes the start of a free range and leaves the rest free.
    MemoryPool::Free(whole, 3 * size);
    void* part = MemoryPool::Allocate(size + 1);
    EXPECT_EQ(part, a);
    EXPECT_EQ(MemoryPool::KeptBytes(), kept + 3 * size - (size + MemoryPool::kLarge));
    MemoryPool::Free(part, size + 1);
    MemoryPool::Free(guard, kMiB);
}

// The pages of this process held in memory, in bytes.
size_t ResidentBytes() {
    size_t pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) {
        resident = 0;
    }
    if (statm) {
        std::fclose(statm);
    }
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST(MemoryPoolTest, LargeFreedBlocksBeyondWhatIsKeptGiveTheirPagesBack) {
    // Two large blocks written through and freed: the pool keeps a bounded amount of freed
    // memory in pages (less than both), so the process holds at least one block's pages less;
    // the range stays usable and reads as a fresh block.
    MemoryPool::User user;
    const size_t size = 160 * kMiB;
    const long page = sysconf(_SC_PAGESIZE);
    char* a = static_cast<char*>(MemoryPool::Allocate(size));
    char* b = static_cast<char*>(MemoryPool::Allocate(size));
    for (size_t at = 0; at < size; at += static_cast<size_t>(page)) {
        a[at] = 1;
        b[at] = 1;
    }
    const size_t before = ResidentBytes();
    MemoryPool::Free(a, size);
    MemoryPool::Free(b, size);
    const size_t after = ResidentBytes();
    EXPECT_GE(before, after + size - 8 * kMiB) << before << " then " << after;
    char* c = static_cast<char*>(MemoryPool::Allocate(size));
    c[0] = c[size - 1] = 7;
    EXPECT_EQ(c[0] + c[size - 1], 14);
    MemoryPool::Free(c, size);
}

TEST(MemoryPoolTest, BlocksKeepTheirBytesThroughAnyOrderOfUse) {
    // Random sizes (small ones from the heap, large ones from the pool) allocated and freed in
    // random order, each filled with its own byte: a block given twice or merged wrongly shows
    // as another block's bytes.
    MemoryPool::User user;
    std::mt19937 random(7);
    struct Block {
        unsigned char* p;
        size_t bytes;
        unsigned char fill;
    };
    std::vector<Block> live;
    auto check = [](const Block& b) {
        for (size_t at : {size_t{0}, b.bytes / 2, b.bytes - 1}) {
            if (b.p[at] != b.fill) {
                return false;
            }
        }
        return true;
    };
    for (int step = 0; step < 400; ++step) {
        if (!live.empty() && (random() % 3 == 0 || live.size() > 24)) {
            const size_t i = random() % live.size();
            ASSERT_TRUE(check(live[i])) << "block " << i << " at step " << step;
            MemoryPool::Free(live[i].p, live[i].bytes);
            live.erase(live.begin() + static_cast<long>(i));
            continue;
        }
        const size_t bytes =
            random() % 2 == 0 ? 1 + random() % (512 * 1024) : kMiB + random() % (20 * kMiB);
        Block b{static_cast<unsigned char*>(MemoryPool::Allocate(bytes)), bytes,
                static_cast<unsigned char>(step)};
        // Only the bytes checked are written: the test stays light on memory.
        b.p[0] = b.p[bytes / 2] = b.p[bytes - 1] = b.fill;
        live.push_back(b);
    }
    for (const Block& b : live) {
        EXPECT_TRUE(check(b));
        MemoryPool::Free(b.p, b.bytes);
    }
}

TEST(MemoryPoolTest, VectorsGrowAcrossBlocks) {
    MemoryPool::User user;
    PoolVector<uint64_t> a, b;
    for (uint64_t i = 0; i < 3'000'000; ++i) {
        a.push_back(i);
        b.push_back(~i);
    }
    for (uint64_t i = 0; i < 3'000'000; i += 997) {
        ASSERT_EQ(a[i], i);
        ASSERT_EQ(b[i], ~i);
    }
}

} // namespace
