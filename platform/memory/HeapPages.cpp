#include "platform/memory/HeapPages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

} // namespace

bool HeapPages::Prepare() {
    // The heap grows by the step at least and keeps that much free at its top when it shrinks.
    if (mallopt(M_TOP_PAD, static_cast<int>(kStep)) == 0) {
        return false;
    }
    // The heap's end moves once its free top is used up: small blocks taken until it does
    // (none as large as the blocks the system maps by themselves), then given back.
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    constexpr size_t kBlock = size_t{64} << 10;
    void* blocks[64] = {};
    size_t taken = 0;
    while (taken < 64 && reinterpret_cast<uintptr_t>(sbrk(0)) == before) {
        blocks[taken++] = std::malloc(kBlock);
    }
    for (size_t i = 0; i < taken; ++i) {
        std::free(blocks[i]);
    }
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t from = (before + kHugePage - 1) / kHugePage * kHugePage;
    const uintptr_t to = after / kHugePage * kHugePage;
    if (after == before || to <= from) {
        return false;
    }
    return madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
}
