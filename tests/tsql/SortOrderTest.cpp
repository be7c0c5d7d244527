#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "platform/tsql/native/ExprEvaluator.h"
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

// Whole-number keys sort by value, NULL first (last descending), ties in their first order,
// whatever the span of the values: within 32 bits, at its edge and past it.
TEST(SortOrderTest, WholeNumbersOfAnySpanSortByValue) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const struct {
        const char* what;
        int64_t low, high;
    } spans[] = {
        {"small", -3, 4},
        {"just within 32 bits", 0, int64_t{UINT32_MAX} - 1},
        {"32 bits", 0, int64_t{UINT32_MAX}},
        {"past 32 bits", -1, int64_t{UINT32_MAX}},
        {"the whole range", kMin, kMax},
    };
    auto dictionary = std::make_shared<TextDictionary>();
    for (const auto& span : spans) {
        for (bool desc : {false, true}) {
            // The ends, their neighbours, the middle and NULLs, each more than once.
            // Halved apart, so that the whole range does not overflow.
            const int64_t mid = span.low / 2 + span.high / 2;
            const std::vector<int64_t> picks = {span.high, span.low,     mid, span.low + 1,
                                                span.high, span.high - 1, mid, span.low};
            std::vector<SortKey> keys(1);
            keys[0].desc = desc;
            std::vector<bool> null;
            for (size_t i = 0; i < picks.size() + 3; ++i) {
                null.push_back(i % 4 == 1);
                keys[0].values.push_back(null.back() ? SqlValue::Null()
                                                     : SqlValue::Int(picks[i % picks.size()]));
            }
            const size_t count = null.size();
            PoolVector<uint32_t> rows = SortOrder::Of(keys, count, *dictionary);
            std::vector<uint32_t> expected(count);
            std::iota(expected.begin(), expected.end(), 0);
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t x, uint32_t y) {
                if (null[x] || null[y]) {
                    return desc ? !null[x] && null[y] : null[x] && !null[y];
                }
                const int64_t a = keys[0].values[x].i, b = keys[0].values[y].i;
                return desc ? a > b : a < b;
            });
            EXPECT_EQ(std::vector<uint32_t>(rows.begin(), rows.end()), expected)
                << span.what << (desc ? " descending" : " ascending");
        }
    }
}

// A rowid key sorts by the rows' numbers, a missing row (the null side of a join) first.
TEST(SortOrderTest, RowidKeySortsByRowMissingRowsFirst) {
    auto dictionary = std::make_shared<TextDictionary>();
    const std::vector<uint32_t> of = {7, kNoRow, 0, 3, kNoRow, 7, 1};
    for (bool desc : {false, true}) {
        std::vector<SortKey> keys(1);
        keys[0].rowIds = true;
        keys[0].rows = of.data();
        keys[0].rowCount = of.size();
        keys[0].desc = desc;
        PoolVector<uint32_t> rows = SortOrder::Of(keys, of.size(), *dictionary);
        const std::vector<uint32_t> expected =
            desc ? std::vector<uint32_t>{0, 5, 3, 6, 2, 1, 4} : std::vector<uint32_t>{1, 4, 2, 6, 3, 0, 5};
        EXPECT_EQ(std::vector<uint32_t>(rows.begin(), rows.end()), expected)
            << (desc ? "descending" : "ascending");
    }
}

// Text keys ranked on several threads sort as the values compare under the key's collation:
// texts that compare equal (another case, trailing blanks) rank alike and keep their rows'
// order, texts without a dictionary number are numbered on the way, NULL first.
TEST(SortOrderTest, TextKeysOnThreadsSortByCollationTiesInTheirOrder) {
    const size_t saved = ParallelRows::Threshold();
    ParallelRows::SetThreshold(1);
    const std::vector<std::string> words = {"b", "B", "a ", "a", "A", "", "ab", "中", "Ab ", "c"};
    std::mt19937 random(11);
    for (Collation collation : {Collation::Binary, Collation::Tsql}) {
        for (bool desc : {false, true}) {
            for (size_t count : {2u, 7u, 500u, 5003u}) {
                auto dictionary = std::make_shared<TextDictionary>();
                std::vector<SortKey> keys(1);
                keys[0].collation = collation;
                keys[0].desc = desc;
                std::vector<SqlValue> values;
                for (size_t i = 0; i < count; ++i) {
                    const size_t pick = random() % (words.size() + 1);
                    if (pick == words.size()) {
                        values.push_back(SqlValue::Null());
                        continue;
                    }
                    SqlValue v = SqlValue::Text(words[pick]);
                    if (random() % 3 != 0) { // most texts carry their number, some do not
                        v.i = dictionary->Intern(words[pick]);
                        v.s = dictionary->Text(static_cast<uint32_t>(v.i));
                    }
                    values.push_back(v);
                }
                keys[0].values.assign(values.begin(), values.end());
                PoolVector<uint32_t> rows = SortOrder::Of(keys, count, *dictionary);
                std::vector<uint32_t> expected(count);
                std::iota(expected.begin(), expected.end(), 0);
                std::stable_sort(expected.begin(), expected.end(), [&](uint32_t x, uint32_t y) {
                    const int c = ExprEvaluator::Compare(values[x], values[y], collation);
                    return desc ? c > 0 : c < 0;
                });
                EXPECT_EQ(std::vector<uint32_t>(rows.begin(), rows.end()), expected)
                    << count << " rows" << (desc ? " descending" : "")
                    << (collation == Collation::Tsql ? " under the TSQL collation" : "");
            }
        }
    }
    ParallelRows::SetThreshold(saved);
}

} // namespace
