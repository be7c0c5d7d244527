#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/tsql/native/ParallelRows.h"

using tsql::native::ParallelRows;

namespace {

class ParallelRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = ParallelRows::Threshold();
        ParallelRows::SetThreshold(1);
    }
    void TearDown() override { ParallelRows::SetThreshold(m_saved); }

private:
    size_t m_saved = 0;
};

TEST_F(ParallelRowsTest, EveryRowIsWorkedOnceInStretchesInOrderPerThread) {
    for (size_t rows : {1u, 7u, 100u, 100003u}) {
        std::vector<std::atomic<int>> seen(rows);
        std::vector<std::vector<size_t>> firsts(8);
        ParallelRows::Run(rows, [&](size_t thread, size_t first, size_t last) {
            ASSERT_LT(thread, ParallelRows::Threads(rows));
            ASSERT_LT(first, last);
            firsts[thread].push_back(first);
            for (size_t r = first; r < last; ++r) {
                ++seen[r];
            }
        });
        for (size_t r = 0; r < rows; ++r) {
            ASSERT_EQ(seen[r].load(), 1) << "row " << r << " of " << rows;
        }
        for (const auto& f : firsts) {
            EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
        }
    }
}

TEST_F(ParallelRowsTest, TheFirstFailingRowsErrorIsRaised) {
    // Rows 5000 and 90000 fail; whichever thread gets there first, row 5000's error comes out.
    for (int round = 0; round < 20; ++round) {
        try {
            ParallelRows::Run(100000, [&](size_t, size_t first, size_t last) {
                for (size_t r = first; r < last; ++r) {
                    if (r == 5000 || r == 90000) {
                        throw std::runtime_error("row " + std::to_string(r));
                    }
                }
            });
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "row 5000");
        }
    }
}

TEST_F(ParallelRowsTest, FewRowsStayOnOneThread) {
    EXPECT_EQ(ParallelRows::Threads(ParallelRows::Threshold() - 1), 1u);
    EXPECT_GE(ParallelRows::Threads(ParallelRows::Threshold()), 1u);
    EXPECT_LE(ParallelRows::Threads(size_t{1} << 30), 8u);
}

TEST_F(ParallelRowsTest, RowsOfHeavierWorkCountAsManyRows) {
    ParallelRows::SetThreshold(1000);
    struct Case {
        size_t rows, weight;
        bool asManyAsThreshold; // else one thread
    };
    for (const Case& c : std::vector<Case>{{999, 1, false},
                                           {249, 4, false},
                                           {250, 4, true},
                                           {8, 125, true},
                                           {SIZE_MAX / 2, 4, true}}) {
        const size_t expected = c.asManyAsThreshold ? ParallelRows::Threads(1000) : 1u;
        EXPECT_EQ(ParallelRows::Threads(c.rows, c.weight), expected)
            << c.rows << " rows of weight " << c.weight;
        EXPECT_EQ(ParallelRows::Stretches(c.rows, c.weight) > 1, expected > 1 && c.rows > 1);
    }
    // The stretches of weighted rows still cover every row once.
    std::vector<std::atomic<int>> seen(300);
    ParallelRows::Run(300, [&](size_t, size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            ++seen[r];
        }
    }, 4);
    for (size_t r = 0; r < seen.size(); ++r) {
        ASSERT_EQ(seen[r].load(), 1) << "row " << r;
    }
}

TEST_F(ParallelRowsTest, APinnedProcessUsesNoMoreThreadsThanItsProcessors) {
    // Pinned (as taskset pins a process) to one processor, then to two where the machine has
    // them: its rows go to as many threads, however many the machine has.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            allowed.push_back(cpu);
        }
    }
    for (size_t count : {size_t{1}, size_t{2}}) {
        if (count > allowed.size()) {
            continue;
        }
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (size_t i = 0; i < count; ++i) {
            CPU_SET(allowed[i], &pinned);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
        const size_t processors = ParallelRows::Processors();
        const size_t threads = ParallelRows::Threads(1000000);
        std::atomic<size_t> highest{0};
        ParallelRows::Run(1000000, [&](size_t thread, size_t, size_t) {
            size_t seen = highest.load();
            while (thread > seen && !highest.compare_exchange_weak(seen, thread)) {
            }
        });
        ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
        EXPECT_EQ(processors, count);
        EXPECT_EQ(threads, count);
        EXPECT_LT(highest.load(), count);
    }
    EXPECT_EQ(ParallelRows::Processors(), std::min<size_t>(allowed.size(), CPU_SETSIZE));
}

TEST_F(ParallelRowsTest, TasksOverFewRowsRunHereInOrder) {
    // Below the threshold every task runs on the calling thread, in order; from it on, each
    // task still runs once. Either way tasks 3 and 6 fail and task 3's error comes out.
    ParallelRows::SetThreshold(1000);
    for (size_t rows : {999u, 1000u}) {
        std::vector<std::atomic<int>> runs(10);
        std::vector<size_t> order;
        std::atomic<bool> elsewhere{false};
        const std::thread::id here = std::this_thread::get_id();
        try {
            ParallelRows::RunTasks(10, rows, [&](size_t task) {
                ++runs[task];
                if (std::this_thread::get_id() != here) {
                    elsewhere = true;
                } else {
                    order.push_back(task);
                }
                if (task == 3 || task == 6) {
                    throw std::runtime_error("task " + std::to_string(task));
                }
            });
            FAIL() << "no error over " << rows << " rows";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "task 3") << rows << " rows";
        }
        for (size_t t = 0; t < runs.size(); ++t) {
            EXPECT_EQ(runs[t].load(), 1) << "task " << t << " over " << rows << " rows";
        }
        if (rows < ParallelRows::Threshold()) {
            EXPECT_FALSE(elsewhere.load());
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        }
    }
}

TEST_F(ParallelRowsTest, StepsInQuickSuccessionOnVaryingThreadsRunEachTaskOnceWithinTheirStep) {
    // Waiting threads pick up steps that follow each other closely and want a varying number
    // of threads (a thread not wanted in one step may meet the next one being begun): every
    // task runs once, and none after its step has returned.
    constexpr size_t kSteps = 3000;
    constexpr size_t kMost = 8;
    std::vector<std::atomic<int>> runs(kSteps * kMost);
    std::vector<std::atomic<bool>> returned(kSteps);
    std::atomic<size_t> late{0};
    for (size_t step = 0; step < kSteps; ++step) {
        const size_t count = 1 + step % kMost;
        ParallelRows::RunTasks(count, [&, step](size_t task) {
            ++runs[step * kMost + task];
            if (returned[step].load()) {
                ++late;
            }
        });
        returned[step] = true;
        for (size_t task = 0; task < count; ++task) {
            ASSERT_EQ(runs[step * kMost + task].load(), 1) << "step " << step << " task " << task;
        }
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].load(), i % kMost < 1 + (i / kMost) % kMost ? 1 : 0) << i;
    }
    EXPECT_EQ(late.load(), 0u);
}

} // namespace
