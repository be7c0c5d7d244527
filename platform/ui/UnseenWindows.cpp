#include "platform/ui/UnseenWindows.h"

#include <atomic>

namespace {

std::atomic<bool> s_active{false};

} // namespace

bool UnseenWindows::Active() {
    return s_active.load();
}

bool UnseenWindows::Set(bool active) {
    return s_active.exchange(active);
}
