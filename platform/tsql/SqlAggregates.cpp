#include "platform/tsql/SqlAggregates.h"

#include <sqlite3.h>

#include <cmath>
#include <string>

#include "platform/tsql/SqlFunctions.h"
#include "platform/tsql/TsqlError.h"

namespace tsql {

namespace {

struct SumState {
    int64_t count;
    int64_t iSum;
    double rSum;
    bool overflow;
    bool approx;
};

void Fail(sqlite3_context* ctx, const AutomationError& e) {
    const std::string m = SqlFunctions::EncodeError(e.Number(), e.Description());
    sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
}

void SumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* p = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (!p || type == SQLITE_NULL) {
        return;
    }
    ++p->count;
    if (type == SQLITE_INTEGER) {
        const int64_t v = sqlite3_value_int64(argv[0]);
        p->rSum += static_cast<double>(v);
        if (!p->approx && !p->overflow && __builtin_add_overflow(p->iSum, v, &p->iSum)) {
            p->approx = p->overflow = true;
        }
    } else {
        p->rSum += sqlite3_value_double(argv[0]);
        p->approx = true;
    }
}

// A row leaves a sliding window frame (a frame that starts n rows back).
void SumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* p = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (!p || type == SQLITE_NULL) {
        return;
    }
    if (--p->count == 0) {
        *p = SumState{};
        return;
    }
    if (type == SQLITE_INTEGER) {
        const int64_t v = sqlite3_value_int64(argv[0]);
        p->rSum -= static_cast<double>(v);
        if (!p->approx && !p->overflow && __builtin_sub_overflow(p->iSum, v, &p->iSum)) {
            p->approx = p->overflow = true;
        }
    } else {
        p->rSum -= sqlite3_value_double(argv[0]);
    }
}

// The sum so far: the value of a window frame, or of the group at its end.
void SumValue(sqlite3_context* ctx) {
    auto* p = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (!p || p->count == 0) {
        return;
    }
    try {
        if (p->overflow) {
            SqlAggregates::RaiseBigintOverflow();
        }
        if (p->approx) {
            SqlAggregates::CheckFloat(p->rSum);
            sqlite3_result_double(ctx, p->rSum);
        } else {
            sqlite3_result_int64(ctx, p->iSum);
        }
    } catch (const AutomationError& e) {
        Fail(ctx, e);
    }
}

void SumFinal(sqlite3_context* ctx) {
    SumValue(ctx);
}

void AvgFinal(sqlite3_context* ctx) {
    auto* p = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (!p || p->count == 0) {
        return;
    }
    const double average = p->rSum / static_cast<double>(p->count);
    try {
        SqlAggregates::CheckFloat(average);
        sqlite3_result_double(ctx, average);
    } catch (const AutomationError& e) {
        Fail(ctx, e);
    }
}

} // namespace

void SqlAggregates::Register(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // sum() serves SUM(x) OVER (...) too.
    sqlite3_create_window_function(db, "sum", 1, flags, nullptr, SumStep, SumFinal, SumValue,
                                   SumInverse, nullptr);
    sqlite3_create_function_v2(db, "avg", 1, flags, nullptr, nullptr, SumStep, AvgFinal, nullptr);
}

void SqlAggregates::RaiseBigintOverflow() {
    RaiseSql(8115, "Arithmetic overflow error converting expression to data type bigint.");
}

void SqlAggregates::CheckFloat(double value) {
    if (!std::isfinite(value)) {
        RaiseSql(8115, "Arithmetic overflow error converting expression to data type float.");
    }
}

} // namespace tsql
