#include "platform/tsql/native/ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace tsql::native {

namespace {

// Below this, starting threads costs more than it saves.
std::atomic<size_t> g_threshold{32768};

} // namespace

size_t ParallelRows::Threshold() {
    return g_threshold.load();
}

void ParallelRows::SetThreshold(size_t rows) {
    g_threshold.store(std::max<size_t>(rows, 1));
}

size_t ParallelRows::Threads(size_t rows) {
    if (rows < Threshold()) {
        return 1;
    }
    const size_t machine = std::max<size_t>(std::thread::hardware_concurrency(), 1);
    return std::clamp<size_t>(std::min(machine, rows), 1, 8);
}

size_t ParallelRows::Stretches(size_t rows) {
    const size_t threads = Threads(rows);
    // More stretches than threads, so that a slow stretch does not hold the others up.
    return threads <= 1 ? 1 : std::min(rows, threads * 8);
}

void ParallelRows::Run(size_t rows, const Work& work) {
    Run(rows, NumberedWork([&](size_t thread, size_t, size_t first, size_t last) {
        work(thread, first, last);
    }));
}

void ParallelRows::Run(size_t rows, const NumberedWork& work, bool parallel) {
    const size_t threads = parallel ? Threads(rows) : 1;
    if (threads <= 1) {
        if (rows > 0) {
            work(0, 0, 0, rows);
        }
        return;
    }
    const size_t count = Stretches(rows);
    std::vector<std::exception_ptr> errors(count);
    std::atomic<size_t> next{0};
    std::atomic<size_t> failed{count}; // the first stretch known to have failed
    auto run = [&](size_t thread) {
        for (size_t i = next++; i < count; i = next++) {
            if (i > failed.load()) {
                break; // a row before this stretch has failed: its rows are not reached
            }
            const size_t first = rows * i / count;
            const size_t last = rows * (i + 1) / count;
            try {
                work(thread, i, first, last);
            } catch (...) {
                errors[i] = std::current_exception();
                size_t seen = failed.load();
                while (i < seen && !failed.compare_exchange_weak(seen, i)) {
                }
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        pool.emplace_back(run, t);
    }
    run(0);
    for (std::thread& t : pool) {
        t.join();
    }
    for (const std::exception_ptr& e : errors) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

} // namespace tsql::native
