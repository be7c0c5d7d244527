#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "platform/tsql/native/ParallelRows.h"
#include "platform/tsql/native/SortOrder.h"

using namespace tsql;
using namespace tsql::native;

namespace {

// Rows sorted in stretches on several threads and merged come out as one stable sort gives
// them: by the keys, ties in their first order.
TEST(SortOrderTest, SortingOnThreadsKeepsTiesInTheirOrder) {
    const size_t saved = ParallelRows::Threshold();
    ParallelRows::SetThreshold(1);
    auto dictionary = std::make_shared<TextDictionary>();
    std::mt19937 random(7);
    for (size_t count : {2u, 3u, 9u, 1000u, 4099u}) {
        std::vector<SortKey> keys(2);
        keys[1].desc = true;
        std::vector<int64_t> a(count), b(count);
        for (size_t i = 0; i < count; ++i) {
            a[i] = static_cast<int64_t>(random() % 5);
            b[i] = static_cast<int64_t>(random() % 3);
            keys[0].values.push_back(SqlValue::Int(a[i]));
            keys[1].values.push_back(i % 17 == 0 ? SqlValue::Null() : SqlValue::Int(b[i]));
        }
        PoolVector<uint32_t> rows = SortOrder::Of(keys, count, *dictionary);
        std::vector<uint32_t> expected(count);
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t x, uint32_t y) {
            if (a[x] != a[y]) {
                return a[x] < a[y];
            }
            // Descending, NULL last (it sorts first ascending).
            const int bx = x % 17 == 0 ? -1 : static_cast<int>(b[x]);
            const int by = y % 17 == 0 ? -1 : static_cast<int>(b[y]);
            return bx > by;
        });
        EXPECT_EQ(std::vector<uint32_t>(rows.begin(), rows.end()), expected) << count << " rows";
    }
    ParallelRows::SetThreshold(saved);
}

} // namespace
