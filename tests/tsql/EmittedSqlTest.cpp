// The native parser over the SQLite statements the runner really emits: every statement a
// session prepares while it runs the case files is read. SELECT, INSERT, UPDATE and DELETE
// must parse, print to a text that reads back to the same tree, and keep spans that hold their
// nodes' text; a SELECT's printed text must give the same rows as the original at that moment.
// Statements of other kinds (SAVEPOINT, CREATE, DROP, ...) must be refused.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/AutomationError.h"
#include "platform/tsql/Session.h"
#include "platform/tsql/native/SqlParser.h"
#include "platform/tsql/native/SqlPrinter.h"
#include "tests/tsql/CaseFiles.h"
#include "tests/tsql/SqlSpanCheck.h"
#include "tests/tsql/SqliteRows.h"

namespace {

using tsql::native::SqlParser;
using tsql::native::SqlPrinter;
using tsql::native::SqlStatementKind;

// Checks each statement text once, as the session is about to prepare it.
class EmittedStatements {
public:
    explicit EmittedStatements(sqlite3* db) : m_db(db) {}

    void Check(const std::string& sql) {
        if (!m_seen.insert(sql).second) {
            return;
        }
        const size_t begin = sql.find_first_not_of(" \t\r\n");
        std::string word = sql.substr(begin == std::string::npos ? 0 : begin);
        word = word.substr(0, word.find_first_of(" \t\r\n("));
        const bool known = word == "SELECT" || word == "INSERT" || word == "UPDATE" ||
                           word == "DELETE" || word == "WITH";
        auto statement = SqlParser::Parse(sql);
        if (!known) {
            if (statement) {
                problems.push_back("a " + word + " statement was read: " + sql);
            }
            return;
        }
        if (!statement) {
            unparsed.push_back(sql);
            return;
        }
        ++parsed;
        if (statement->text != sql) {
            problems.push_back("the statement does not keep its text: " + sql);
        }
        const std::string printed = SqlPrinter::Print(*statement);
        auto again = SqlParser::Parse(printed);
        if (!again) {
            problems.push_back("the printed text does not parse: " + printed);
        } else if (SqlPrinter::Print(*again) != printed) {
            problems.push_back("printing again changes the text: " + printed + "\n  became " +
                               SqlPrinter::Print(*again));
        }
        for (const auto& mismatch : SqlSpanCheck::Mismatches(*statement)) {
            problems.push_back(mismatch + "\n  in " + sql);
        }
        // The clock moves between two runs; every other function gives the same on the same
        // data.
        if (statement->kind == SqlStatementKind::Select &&
            sql.find("t_getdate(") == std::string::npos) {
            std::map<std::string, int64_t> params;
            const std::string expected = SqliteRows::Of(m_db, sql, params);
            const std::string actual = SqliteRows::Of(m_db, printed, params);
            if (actual != expected) {
                problems.push_back("the printed text gives other rows: " + sql + "\n  printed " +
                                   printed + "\n  rows\n" + expected + "\n  against\n" + actual);
            }
            ++compared;
        }
    }

    std::vector<std::string> unparsed;
    std::vector<std::string> problems;
    int parsed = 0;
    int compared = 0;

private:
    sqlite3* m_db;
    std::set<std::string> m_seen;
};

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line + "\n";
    }
    return out;
}

class EmittedSqlFile : public ::testing::TestWithParam<std::string> {};

TEST_P(EmittedSqlFile, EveryStatementReadsAndPrintsBack) {
    tsql::Session session(":memory:");
    // Everything through SQLite, so that every statement the runner emits is seen here.
    session.SetNativeEnabled(false);
    EmittedStatements statements(session.Handle());
    session.SetStatementObserver([&](const std::string& sql) { statements.Check(sql); });
    for (const TsqlCase& c : CaseFiles::Read(GetParam())) {
        if (c.sqlite) {
            EXPECT_EQ(CaseFiles::RunInSqlite(session.Handle(), c), "") << c.title;
            continue;
        }
        try {
            session.ExecuteTable(c.batch);
        } catch (const AutomationError&) {
            // Cases that expect an error; their statements are checked all the same.
        }
    }
    session.SetStatementObserver(nullptr);
    EXPECT_GT(statements.parsed, 0);
    EXPECT_GT(statements.compared, 0);
    EXPECT_TRUE(statements.unparsed.empty())
        << statements.unparsed.size() << " statements were not read:\n"
        << Lines(statements.unparsed);
    EXPECT_TRUE(statements.problems.empty()) << Lines(statements.problems);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmittedSqlFile, ::testing::ValuesIn(CaseFiles::Paths()),
                         CaseFiles::TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EmittedSqlFile);

} // namespace
