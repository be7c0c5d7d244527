#include "platform/tsql/native/ParallelRows.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tsql::native {

namespace {

// A pause in a spin: the processor is told, and a sibling thread of its core gets the time.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Below this, handing work to other threads costs more than it saves.
std::atomic<size_t> g_threshold{32768};

// Threads kept waiting for work, so that a statement's many short parallel steps do not each
// start threads of their own. One piece of work at a time: a caller that finds the threads
// busy (another session's statement, or a step started from within a step) does its work
// alone.
class ThreadPool {
public:
    static ThreadPool& Instance() {
        // Made again in a child process after fork: the parent's threads are not there.
        static std::atomic<ThreadPool*> pool{nullptr};
        static std::mutex making;
        ThreadPool* p = pool.load();
        if (!p || p->m_pid != getpid()) {
            std::lock_guard<std::mutex> lock(making);
            p = pool.load();
            if (!p || p->m_pid != getpid()) {
                p = new ThreadPool; // lives as long as the process: its threads never end
                pool.store(p);
            }
        }
        return *p;
    }

    // Runs body(0) here and body(1) ... body(threads-1) on waiting threads; false (nothing
    // run) when the threads are busy.
    bool Run(size_t threads, const std::function<void(size_t)>& body) {
        if (threads - 1 > kMaxHelpers) {
            return false;
        }
        std::unique_lock<std::mutex> busy(m_busy, std::try_to_lock);
        if (!busy.owns_lock() || t_inPool) {
            return false;
        }
        const size_t helpers = threads - 1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            while (m_threads.size() < helpers) {
                const size_t index = m_threads.size() + 1;
                // It waits for the step after the last one begun.
                const uint64_t seen = m_generation.load(std::memory_order_relaxed);
                m_threads.emplace_back([this, index, seen] { Wait(index, seen); });
                m_threads.back().detach();
            }
            // Published as a sequence lock: odd while the step's fields change. The fields are
            // stored with release, so that a helper that reads a field of this step also sees
            // the odd generation stored before it (and reads its step again).
            const uint64_t generation = m_generation.load(std::memory_order_relaxed);
            m_generation.store(generation + 1, std::memory_order_relaxed);
            m_body.store(&body, std::memory_order_release);
            m_wanted.store(helpers + 1, std::memory_order_release);
            m_left.store(helpers, std::memory_order_release);
            m_generation.store(generation + 2, std::memory_order_release);
        }
        m_wake.notify_all();
        body(0);
        // The helpers mostly finish about when this thread does: waited for briefly before
        // sleeping, as a wake-up costs more than the short steps between them.
        SpinWhile([this] { return m_left.load(std::memory_order_acquire) != 0; });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_left.load(std::memory_order_acquire) == 0; });
        m_body.store(nullptr, std::memory_order_relaxed);
        return true;
    }

private:
    static constexpr size_t kMaxHelpers = 15;
    static constexpr std::chrono::microseconds kSpin{50};
    static thread_local bool t_inPool;

    // Spins while `busy` holds, for a short while at most; whether it still holds.
    template <class Busy> static bool SpinWhile(const Busy& busy) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                if (!busy()) {
                    return false;
                }
                CpuRelax();
            }
            if (std::chrono::steady_clock::now() - start > kSpin) {
                return true;
            }
        }
    }

    void Wait(size_t index, uint64_t seen) {
        t_inPool = true;
        for (;;) {
            // A step of the same statement usually follows soon: looked for briefly before
            // sleeping.
            if (SpinWhile([&] { return m_generation.load(std::memory_order_acquire) == seen; })) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] {
                    return m_generation.load(std::memory_order_acquire) != seen;
                });
            }
            // The step's body and threads, read as one (a thread not wanted in a step may find
            // the next one being begun meanwhile): read again until the generation, even, is
            // the same before and after.
            uint64_t generation = 0;
            size_t wanted = 0;
            const std::function<void(size_t)>* body = nullptr;
            for (;;) {
                generation = m_generation.load(std::memory_order_acquire);
                if (generation & 1) {
                    CpuRelax();
                    continue;
                }
                // Read with acquire: the generation read after them is then no older than
                // the one under which the values read were stored.
                wanted = m_wanted.load(std::memory_order_acquire);
                body = m_body.load(std::memory_order_acquire);
                if (m_generation.load(std::memory_order_relaxed) == generation) {
                    break;
                }
            }
            seen = generation;
            if (index >= wanted) {
                continue;
            }
            (*body)(index);
            if (m_left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_done.notify_one();
            }
        }
    }

    pid_t m_pid = getpid();
    std::mutex m_busy;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    std::atomic<const std::function<void(size_t)>*> m_body{nullptr};
    std::atomic<size_t> m_wanted{0};
    std::atomic<size_t> m_left{0};
    std::atomic<uint64_t> m_generation{0};
};

thread_local bool ThreadPool::t_inPool = false;

// body(0) ... body(threads-1), on as many threads when they are free, else one after the
// other here.
void OnThreads(size_t threads, const std::function<void(size_t)>& body) {
    if (threads > 1 && ThreadPool::Instance().Run(threads, body)) {
        return;
    }
    for (size_t t = 0; t < threads; ++t) {
        body(t);
    }
}

} // namespace

size_t ParallelRows::Threshold() {
    return g_threshold.load();
}

void ParallelRows::SetThreshold(size_t rows) {
    g_threshold.store(std::max<size_t>(rows, 1));
}

size_t ParallelRows::Processors() {
    // The processors this process may run on, which a pinned process (taskset, a container's
    // cpuset) has fewer of than the machine: more threads than those only take turns, each
    // waking and filling a heap of its own. Asked each time: it is one system call.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<size_t>(CPU_COUNT(&set));
    }
    // Read from a file each time: asked once.
    static const size_t machine = std::max<size_t>(std::thread::hardware_concurrency(), 1);
    return machine;
}

size_t ParallelRows::Threads(size_t rows) {
    return Threads(rows, 1);
}

size_t ParallelRows::Threads(size_t rows, size_t weight) {
    const size_t work = weight > 1 && rows > SIZE_MAX / weight ? SIZE_MAX : rows * weight;
    if (work < Threshold()) {
        return 1;
    }
    return std::clamp<size_t>(std::min(Processors(), rows), 1, 8);
}

void ParallelRows::RunTasks(size_t count, const std::function<void(size_t task)>& task) {
    RunTasks(count, SIZE_MAX, task);
}

void ParallelRows::RunTasks(size_t count, size_t rows,
                            const std::function<void(size_t task)>& task) {
    std::vector<std::exception_ptr> errors(count);
    auto run = [&](size_t i) {
        try {
            task(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    // As many threads as the machine runs at once, each taking the next task.
    std::atomic<size_t> next{0};
    OnThreads(std::min(count, Threads(rows)), [&](size_t) {
        for (size_t i = next++; i < count; i = next++) {
            run(i);
        }
    });
    for (const std::exception_ptr& e : errors) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

size_t ParallelRows::Stretches(size_t rows, size_t weight) {
    const size_t threads = Threads(rows, weight);
    // More stretches than threads, so that a slow stretch does not hold the others up.
    return threads <= 1 ? 1 : std::min(rows, threads * 8);
}

void ParallelRows::Run(size_t rows, const Work& work, size_t weight) {
    Run(
        rows,
        NumberedWork([&](size_t thread, size_t, size_t first, size_t last) {
            work(thread, first, last);
        }),
        true, weight);
}

void ParallelRows::Run(size_t rows, const NumberedWork& work, bool parallel, size_t weight) {
    const size_t threads = parallel ? Threads(rows, weight) : 1;
    if (threads <= 1) {
        if (rows > 0) {
            work(0, 0, 0, rows);
        }
        return;
    }
    const size_t count = Stretches(rows, weight);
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
    OnThreads(threads, run);
    for (const std::exception_ptr& e : errors) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

} // namespace tsql::native
