#include "platform/tsql/BusyWait.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace tsql {

namespace {

std::atomic<int64_t> g_budgetMs{BusyWait::kDefaultBudget.count()};
std::atomic<int64_t> g_waitedMs{0};

// SQLite's busy handler: sleeps a little and asks again while the run's budget lasts.
// Sleeps the attempt's step, at most `left` milliseconds; the time slept.
int64_t Sleep(int attempt, int64_t left) {
    static constexpr int64_t kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr size_t kLast = sizeof kSteps / sizeof kSteps[0] - 1;
    const size_t at = static_cast<size_t>(attempt) < kLast ? static_cast<size_t>(attempt) : kLast;
    const int64_t step = kSteps[at] < left ? kSteps[at] : left;
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
    return step;
}

int WaitALittle(void*, int attempt) {
    const int64_t left = g_budgetMs.load() - g_waitedMs.load();
    if (left <= 0) {
        return 0;
    }
    g_waitedMs += Sleep(attempt, left);
    return 1;
}

// The busy handler while a write transaction is being opened: waits until the deadline.
int WaitForWriter(void* deadline, int attempt) {
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(
                          *static_cast<const steady_clock::time_point*>(deadline) -
                          steady_clock::now())
                          .count();
    if (left <= 0) {
        return 0;
    }
    Sleep(attempt, left);
    return 1;
}

} // namespace

void BusyWait::Install(sqlite3* db) {
    sqlite3_busy_handler(db, WaitALittle, nullptr);
}

int BusyWait::BeginWrite(sqlite3* db, std::chrono::milliseconds wait) {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + wait;
    sqlite3_busy_handler(db, WaitForWriter, &deadline);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    Install(db);
    return rc;
}

void BusyWait::StartRun() {
    g_waitedMs = 0;
}

void BusyWait::SetBudget(std::chrono::milliseconds budget) {
    g_budgetMs = budget.count();
}

std::chrono::milliseconds BusyWait::Budget() {
    return std::chrono::milliseconds(g_budgetMs.load());
}

} // namespace tsql
