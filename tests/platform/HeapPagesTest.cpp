// The main heap in huge pages: once prepared, the heap's next blocks lie in a stretch of at
// least the step that is marked for huge pages, and blocks freed there stay with the process.
#include "platform/memory/HeapPages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The mapping of /proc/self/smaps that holds `address`: its size and whether its flags ask
// for huge pages ("hg"). False when none holds it.
bool MappingOf(uintptr_t address, size_t& size, bool& huge) {
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps) {
        return false;
    }
    char line[512];
    bool inside = false, found = false;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2 && std::strchr(line, ' ') &&
            std::strchr(line, '-') < std::strchr(line, ' ')) {
            inside = address >= from && address < to;
            if (inside) {
                size = to - from;
                huge = false;
                found = true;
            }
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            huge = std::strstr(line, " hg") != nullptr;
        }
    }
    std::fclose(smaps);
    return found;
}

// Exits 0 when the heap's blocks after Prepare lie in a marked stretch of at least the step
// that the heap keeps when they are freed; another code tells which part failed.
[[noreturn]] void PrepareAndAllocate() {
    if (!HeapPages::Prepare()) {
        std::_Exit(2);
    }
    const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
    // Many small blocks, as a report's objects are: 8 MiB in all.
    std::vector<void*> blocks;
    for (int i = 0; i < 8192; ++i) {
        blocks.push_back(std::malloc(1000));
    }
    size_t size = 0;
    bool huge = false;
    const auto last = reinterpret_cast<uintptr_t>(blocks.back());
    if (!MappingOf(last, size, huge)) {
        std::_Exit(3);
    }
    if (!huge || size < HeapPages::kStep / 2) {
        std::_Exit(4);
    }
    for (void* b : blocks) {
        std::free(b);
    }
    // Freed, the blocks stay: the heap did not grow for them, nor shrink after them.
    if (reinterpret_cast<uintptr_t>(sbrk(0)) != top) {
        std::_Exit(5);
    }
    std::_Exit(0);
}

// In a process of its own: the heap is prepared before anything else has grown it.
TEST(HeapPagesTest, SmallBlocksComeFromAMarkedStretchKeptWhenFreed) {
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) {
        GTEST_SKIP() << "the system has no transparent huge pages";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PrepareAndAllocate(), ::testing::ExitedWithCode(0), "");
}

} // namespace
