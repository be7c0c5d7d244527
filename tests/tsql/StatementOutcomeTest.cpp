#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tsql/native/StatementOutcome.h"

using namespace tsql;
using namespace tsql::native;

namespace {

struct StatementRun {
    std::vector<std::vector<SqlValue>> rows;
    int64_t changes = -1;
    long error = 0;
    std::string description;
    bool ordered = false; // the statement has an ORDER BY
};

StatementOutcome Outcome(const StatementRun& run) {
    StatementOutcome o;
    for (const auto& row : run.rows) {
        o.AddRow(row.data(), row.size());
    }
    o.SetChanges(run.changes);
    if (run.error) {
        o.SetError(run.error, run.description);
    }
    if (run.ordered) {
        o.SetOrdered();
    }
    return o;
}

// The check mode holds the two ways of a statement to the same outcome: the same rows in any
// order (in the same order under an ORDER BY), each value of the same kind, the same rows changed and the same error.
TEST(StatementOutcome, AgreesOnlyOnTheSameRowsKindsChangesAndErrors) {
    const SqlValue one = SqlValue::Int(1), two = SqlValue::Int(2);
    const struct {
        const char* what;
        StatementRun a, b;
        bool agree;
    } cases[] = {
        {"rows in another order", {{{one}, {two}}}, {{{two}, {one}}}, true},
        {"ordered rows in another order",
         {{{one}, {two}}, -1, 0, "", true},
         {{{two}, {one}}, -1, 0, "", true},
         false},
        {"ordered rows in the same order",
         {{{one}, {two}}, -1, 0, "", true},
         {{{one}, {two}}, -1, 0, "", true},
         true},
        {"an integer and a real of one value", {{{one}}}, {{{SqlValue::Real(1)}}}, false},
        {"a text and a number", {{{SqlValue::Text("1")}}}, {{{one}}}, false},
        {"a null and an empty text", {{{SqlValue::Null()}}}, {{{SqlValue::Text("")}}}, false},
        {"texts differing in case", {{{SqlValue::Text("a")}}}, {{{SqlValue::Text("A")}}}, false},
        {"reals differing in the last bit",
         {{{SqlValue::Real(0.1 + 0.2)}}},
         {{{SqlValue::Real(0.3)}}},
         false},
        {"a row more", {{{one}, {one}}}, {{{one}}}, false},
        {"rows changed", {{}, 1}, {{}, 2}, false},
        {"the same error", {{}, -1, 245, "x"}, {{}, -1, 245, "x"}, true},
        {"errors naming other rows", {{}, -1, 245, "x"}, {{}, -1, 245, "y"}, false},
        {"an error and rows", {{}, -1, 8134, "x"}, {{{one}}}, false},
    };
    for (const auto& c : cases) {
        StatementOutcome a = Outcome(c.a), b = Outcome(c.b);
        const std::string difference = a.Difference("in memory", b, "SQLite");
        EXPECT_EQ(difference.empty(), c.agree) << c.what << ": " << difference;
    }
}

} // namespace
