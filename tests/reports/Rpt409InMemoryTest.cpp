// The work-in-process batches give the same rows with their temp tables in memory as with
// everything in SQLite, for both modules and every grouping choice, on the demo database;
// and they run in memory from start to end (no statement goes back to SQLite).
#include "platform/automation/NamedValues.h"
#include "platform/tsql/CsvWriter.h"
#include "platform/tsql/Session.h"
#include "reports/materialplan/Rpt409Batch.h"
#include "reports/materialplan/Rpt409Clauses.h"
#include "tests/reports/ReportRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Batch(const std::string& module, int cobSum) {
    NamedValues criteria;
    criteria.SetValue("BDate", "2000-01-01");
    criteria.SetValue("EDate", "2099-12-31");
    criteria.SetValue("CheckState", int16_t{0});
    criteria.SetValue("CheckMode", int16_t(module == "SUBC" ? 2 : 1));
    criteria.SetValue("cobSum", int16_t(cobSum));
    criteria.SetValue("SuspendState", int16_t(module == "SUBC" ? -1 : 0));
    const Rpt409Clauses clauses = Rpt409Clauses::Build(criteria, module, module, true);
    Rpt409Batch::Inputs in{clauses.m_sDeptWhere, clauses.m_sUnitWhere, clauses.m_sItemWhere,
                           criteria.Value("cobSum")};
    return Rpt409Batch(in).BuildSql(module);
}

struct Outcome {
    std::vector<std::string> lines; // header first
    int64_t inMemory = 0;
    int64_t givenBack = 0;
};

Outcome RunBatch(const std::string& path, const std::string& batch, bool inMemory) {
    tsql::Session session(path);
    session.SetNativeEnabled(inMemory);
    const tsql::ResultTable table = session.ExecuteTable(batch);
    std::ostringstream out;
    tsql::CsvWriter::Write(table, out);
    Outcome o;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        o.lines.push_back(line);
    }
    o.inMemory = session.NativeStatements();
    o.givenBack = session.FallbackStatements();
    return o;
}

TEST(Rpt409InMemory, BatchesGiveTheRowsOfSqliteAndRunInMemory) {
    const std::string path = reportrun::CreateDemoDatabase("rpt409-in-memory.db", 150, 5);
    struct Case {
        const char* module;
        int cobSum;
    };
    const Case cases[] = {{"CJ", 0}, {"CJ", 1}, {"SUBC", 0}, {"SUBC", 1}, {"SUBC", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " cobSum " + std::to_string(c.cobSum));
        const std::string batch = Batch(c.module, c.cobSum);
        Outcome sqlite = RunBatch(path, batch, false);
        Outcome memory = RunBatch(path, batch, true);
        ASSERT_GT(sqlite.lines.size(), 2u);
        EXPECT_EQ(memory.givenBack, 0);
        EXPECT_GT(memory.inMemory, 20);
        // Rows of equal sort keys come in no set order: compared as sets, with the header.
        ASSERT_EQ(memory.lines.size(), sqlite.lines.size());
        EXPECT_EQ(memory.lines[0], sqlite.lines[0]);
        std::vector<std::string> a(sqlite.lines.begin() + 1, sqlite.lines.end());
        std::vector<std::string> b(memory.lines.begin() + 1, memory.lines.end());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
}

} // namespace
