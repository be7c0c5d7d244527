#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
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

} // namespace
