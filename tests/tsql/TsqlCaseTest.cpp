// Runs the plain-text case files under tests/tsql/cases: each file is one session on a fresh
// in-memory database; each case is a batch and its expected CSV rows, "ok" or error. Every
// file runs twice: with temp tables in memory (the default) and with everything in SQLite,
// so that both ways are held to the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/AutomationError.h"
#include "platform/tsql/CsvWriter.h"
#include "platform/tsql/Session.h"

namespace {

struct Case {
    std::string title;
    int line = 0;
    std::string batch;
    enum class Expect { Rows, Ok, Error } expect = Expect::Ok;
    std::string rows;
    long errorNumber = 0;
    std::string errorText;
};

std::string StripTrailingBlankLines(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::vector<Case> ReadCases(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<Case> cases;
    std::string line;
    int lineNo = 0;
    static const std::regex marker(R"(^--- (rows|ok|error (\d+)(?: (.*))?)\s*$)");
    bool inExpected = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("=== ", 0) == 0 || line == "===") {
            Case c;
            c.title = line.size() > 4 ? line.substr(4) : "";
            c.line = lineNo;
            cases.push_back(c);
            inExpected = false;
            continue;
        }
        if (cases.empty()) {
            continue; // file comments
        }
        Case& c = cases.back();
        std::smatch m;
        if (!inExpected && std::regex_match(line, m, marker)) {
            inExpected = true;
            if (m[1] == "rows") {
                c.expect = Case::Expect::Rows;
            } else if (m[1] == "ok") {
                c.expect = Case::Expect::Ok;
            } else {
                c.expect = Case::Expect::Error;
                c.errorNumber = std::stol(m[2]);
                c.errorText = m[3];
            }
            continue;
        }
        if (inExpected) {
            c.rows += line + "\n";
        } else {
            // Batch lines end with CR LF, as the reports send them.
            c.batch += line + "\r\n";
        }
    }
    return cases;
}

std::vector<std::string> CaseFiles() {
    std::vector<std::string> files;
    std::filesystem::path dir = std::filesystem::path(NORV_SOURCE_DIR) / "tests/tsql/cases";
    if (std::filesystem::exists(dir)) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() == ".test") {
                files.push_back(entry.path().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class TsqlCaseFile : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(TsqlCaseFile, CasesPass) {
    const std::string path = std::get<0>(GetParam());
    std::vector<Case> cases = ReadCases(path);
    ASSERT_FALSE(cases.empty()) << path << " holds no case";
    tsql::Session session(":memory:");
    session.SetNativeEnabled(std::get<1>(GetParam()));
    for (const Case& c : cases) {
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
        case Case::Expect::Rows:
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
        case Case::Expect::Ok:
            if (failed) {
                ADD_FAILURE_AT(path.c_str(), c.line)
                    << "case \"" << c.title << "\": unexpected error " << number << ": "
                    << description;
            }
            break;
        case Case::Expect::Error:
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

std::string FileTestName(const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
    std::string stem = std::filesystem::path(std::get<0>(info.param)).stem().string();
    for (char& ch : stem) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return stem + (std::get<1>(info.param) ? "_in_memory" : "_in_sqlite");
}

INSTANTIATE_TEST_SUITE_P(Cases, TsqlCaseFile,
                         ::testing::Combine(::testing::ValuesIn(CaseFiles()), ::testing::Bool()),
                         FileTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TsqlCaseFile);

} // namespace
