// Runs the plain-text case files under tests/tsql/cases: each file is one session on a fresh
// in-memory database; each case is a batch and its expected CSV rows, "ok" or error. Every
// file runs twice: with temp tables in memory (the default) and with everything in SQLite,
// so that both ways are held to the same results.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "platform/automation/AutomationError.h"
#include "platform/tsql/CsvWriter.h"
#include "platform/tsql/Session.h"
#include "tests/tsql/CaseFiles.h"

namespace {

std::string StripTrailingBlankLines(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

class TsqlCaseFile : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(TsqlCaseFile, CasesPass) {
    const std::string path = std::get<0>(GetParam());
    std::vector<TsqlCase> cases = CaseFiles::Read(path);
    ASSERT_FALSE(cases.empty()) << path << " holds no case";
    tsql::Session session(":memory:");
    session.SetNativeEnabled(std::get<1>(GetParam()));
    for (const TsqlCase& c : cases) {
        std::string actual;
        long number = 0;
        std::string description;
        bool failed = false;
        try {
            tsql::ResultTable result = session.ExecuteTable(c.batch);
            std::ostringstream out;
            tsql::CsvWriter::Write(result, out);
            actual = out.str();
        } catch (const AutomationError& e) {
            failed = true;
            number = e.Number();
            description = e.Description();
        }
        switch (c.expect) {
        case TsqlCase::Expect::Rows:
            if (failed) {
                ADD_FAILURE_AT(path.c_str(), c.line)
                    << "case \"" << c.title << "\": unexpected error " << number << ": "
                    << description;
            } else if (StripTrailingBlankLines(actual) != StripTrailingBlankLines(c.rows)) {
                ADD_FAILURE_AT(path.c_str(), c.line)
                    << "case \"" << c.title << "\": rows differ\n--- expected\n"
                    << StripTrailingBlankLines(c.rows) << "\n--- actual\n"
                    << StripTrailingBlankLines(actual);
            }
            break;
        case TsqlCase::Expect::Ok:
            if (failed) {
                ADD_FAILURE_AT(path.c_str(), c.line)
                    << "case \"" << c.title << "\": unexpected error " << number << ": "
                    << description;
            }
            break;
        case TsqlCase::Expect::Error:
            if (!failed) {
                ADD_FAILURE_AT(path.c_str(), c.line)
                    << "case \"" << c.title << "\": expected error " << c.errorNumber
                    << ", the batch succeeded with\n"
                    << actual;
            } else if (number != c.errorNumber ||
                       description.find(c.errorText) == std::string::npos) {
                ADD_FAILURE_AT(path.c_str(), c.line)
                    << "case \"" << c.title << "\": expected error " << c.errorNumber << " \""
                    << c.errorText << "\", got " << number << ": " << description;
            }
            break;
        }
    }
}

std::string ModeTestName(const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
    const ::testing::TestParamInfo<std::string> file(std::get<0>(info.param), info.index);
    return CaseFiles::TestName(file) + (std::get<1>(info.param) ? "_in_memory" : "_in_sqlite");
}

INSTANTIATE_TEST_SUITE_P(Cases, TsqlCaseFile,
                         ::testing::Combine(::testing::ValuesIn(CaseFiles::Paths()),
                                            ::testing::Bool()),
                         ModeTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TsqlCaseFile);

} // namespace
