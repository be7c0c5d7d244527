// Golden report cases: each case under tests/golden/cases is a fixture, the host's command line
// and what the host wrote for it when the case was recorded: every field of every row as CSV
// (NAME.csv) and the report as its reader sees it, name, title lines, columns and formatted
// cells (NAME.txt). Every case runs through the real `norvshop` binary in both runner modes
// (the native runner, and every statement sent to SQLite) and must give both byte for byte,
// rows a report's sort leaves tied included.
//
// NAME.case holds, one per line:
//   # a comment saying what the case shows
//   fixture orders=N seed=S anchor=YYYY-MM-DD   the demo database the generator makes
//   sql STATEMENT                                run on that database before the report
//   report PROGID                                the report to run
//   --OPTION VALUE                               a host option (--subid, --set, --filter, ...)
// To record the outputs of a new case (or after a change meant to alter a report's output),
// run the cases with NORV_GOLDEN_RECORD=1 (scripts/record-golden.sh): they then write the files
// from the native mode instead of comparing, and report as skipped.
#include "demo/DemoGenerator.h"
#include "platform/automation/Variant.h"
#include "platform/tsql/Session.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kCaseFolder = fs::path(NORV_SOURCE_DIR) / "tests" / "golden" / "cases";
const fs::path kHost = fs::path(NORV_BINARY_DIR) / "bin" / "norvshop";

struct GoldenCase {
    std::string name; // "rpt409/cj-workshop"
    fs::path caseFile;
    fs::path base; // the case file's path without ".case"
    std::string fixture;          // the fixture line's settings
    std::vector<std::string> sql; // statements run on the fixture
    std::vector<std::string> args;
    std::string problem; // what is wrong with the case file, if anything
};

struct RunMode {
    const char* name;
    const char* native; // NORV_TSQL_NATIVE for the host
};

const RunMode kModes[] = {{"native", "1"}, {"sqlite", "0"}};

// The outputs a case records: every field of every row as CSV, and the report as the reader
// sees it (name, title lines, the columns with their captions and formatted cells).
struct OutputForm {
    const char* format;
    const char* extension;
};

const OutputForm kForms[] = {{"csv", ".csv"}, {"table", ".txt"}};

GoldenCase ParseCase(const fs::path& file) {
    GoldenCase c;
    c.caseFile = file;
    c.base = fs::path(file).replace_extension();
    c.name = fs::relative(file, kCaseFolder).replace_extension().generic_string();
    std::istringstream in(ReadWholeFile(file));
    std::string line;
    std::string report;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "fixture") {
            c.fixture = rest;
        } else if (word == "sql") {
            c.sql.push_back(rest);
        } else if (word == "report") {
            report = rest;
        } else if (word.rfind("--", 0) == 0) {
            c.args.push_back(word);
            if (space != std::string::npos) {
                c.args.push_back(rest);
            }
        } else {
            c.problem = "unknown line: " + line;
        }
    }
    if (report.empty() || c.fixture.empty()) {
        c.problem = "a case needs a fixture line and a report line";
    }
    c.args.insert(c.args.begin(), {"run", report});
    return c;
}

std::vector<GoldenCase> LoadCases() {
    std::vector<GoldenCase> cases;
    if (!fs::is_directory(kCaseFolder)) {
        return cases;
    }
    for (const auto& entry : fs::recursive_directory_iterator(kCaseFolder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".case") {
            cases.push_back(ParseCase(entry.path()));
        }
    }
    std::sort(cases.begin(), cases.end(),
              [](const GoldenCase& a, const GoldenCase& b) { return a.name < b.name; });
    return cases;
}

// The fixture line's settings: orders=N seed=S anchor=YYYY-MM-DD.
DemoOptions FixtureOptions(const std::string& fixture) {
    std::map<std::string, std::string> settings;
    std::istringstream in(fixture);
    std::string pair;
    while (in >> pair) {
        const size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            throw std::runtime_error("fixture setting without '=': " + pair);
        }
        settings[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    DemoOptions options;
    options.orders = std::stoi(settings.at("orders"));
    options.seed = std::stoull(settings.at("seed"));
    const std::string anchor = settings.at("anchor");
    int year = 0, month = 0, day = 0;
    if (std::sscanf(anchor.c_str(), "%d-%d-%d", &year, &month, &day) != 3) {
        throw std::runtime_error("anchor is not YYYY-MM-DD: " + anchor);
    }
    options.anchorDate = DateSerial(year, month, day);
    return options;
}

// Fixture statements go through the runner's session, which knows the schema's collation.
void RunSql(const fs::path& database, const std::vector<std::string>& statements) {
    tsql::Session session(database.string());
    for (const std::string& sql : statements) {
        session.Execute(sql);
    }
}

// The case's database, made once per test process and fixture, then copied for the run so
// that what one run saves (schemes, INI sections) never reaches another.
fs::path FixtureDatabase(const GoldenCase& c, const fs::path& runFolder) {
    static std::map<std::string, fs::path> made;
    std::string key = c.fixture;
    for (const std::string& sql : c.sql) {
        key += "\n" + sql;
    }
    auto found = made.find(key);
    if (found == made.end()) {
        const fs::path path = TestProcessFolder() / ("fixture-" + std::to_string(made.size()) + ".db");
        DemoGenerator(FixtureOptions(c.fixture)).Create(path.string());
        RunSql(path, c.sql);
        found = made.emplace(key, path).first;
    }
    const fs::path copy = runFolder / "golden.db";
    fs::copy_file(found->second, copy, fs::copy_options::overwrite_existing);
    return copy;
}

struct HostResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the host with `args` and the given environment additions; the output goes to a file.
HostResult RunHost(std::vector<std::string> args, const std::string& format,
                   const std::map<std::string, std::string>& env, const fs::path& folder) {
    const fs::path outFile = folder / "out";
    const fs::path errFile = folder / "err.txt";
    args.insert(args.end(), {"--format", format, "--output", outFile.string()});
    // Everything the child needs is made before the fork.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!env.count(text.substr(0, text.find('=')))) {
            environment.push_back(text);
        }
    }
    for (const auto& [name, value] : env) {
        environment.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& text : environment) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::string program = kHost.string();
    std::vector<char*> argv{program.data()};
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        if (err >= 0) {
            ::dup2(err, 1);
            ::dup2(err, 2);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (err >= 0) {
        ::close(err);
    }
    HostResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = ReadWholeFile(outFile);
    result.err = ReadWholeFile(errFile);
    return result;
}

// A readable difference of two outputs: `diff -u` over the two files when the machine has
// it, else the first line that differs.
std::string Difference(const fs::path& expected, const std::string& actual, const fs::path& folder) {
    const fs::path actualFile = folder / "actual";
    std::ofstream(actualFile, std::ios::binary) << actual;
    const std::string command = "diff -u --label expected --label actual '" + expected.string() +
                                "' '" + actualFile.string() + "' 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, n);
        }
        ::pclose(pipe);
    }
    if (!text.empty()) {
        return text;
    }
    const std::string want = ReadWholeFile(expected);
    size_t at = 0;
    while (at < want.size() && at < actual.size() && want[at] == actual[at]) {
        ++at;
    }
    const size_t line = static_cast<size_t>(std::count(want.begin(), want.begin() + at, '\n')) + 1;
    return "first difference on line " + std::to_string(line) + " (byte " + std::to_string(at) +
           ")";
}

struct Param {
    GoldenCase golden;
    RunMode mode;
};

// Test names and failures show the case, not the bytes of the parameter.
void PrintTo(const Param& param, std::ostream* out) {
    *out << param.golden.name << " (" << param.mode.name << ")";
}

class GoldenReport : public ::testing::TestWithParam<Param> {};

TEST_P(GoldenReport, GivesTheRecordedOutput) {
    const GoldenCase& c = GetParam().golden;
    const RunMode& mode = GetParam().mode;
    ASSERT_TRUE(c.problem.empty()) << c.caseFile << ": " << c.problem;
    ASSERT_TRUE(fs::exists(kHost)) << kHost;

    std::string folderName = c.name + "-" + mode.name;
    std::replace(folderName.begin(), folderName.end(), '/', '-');
    const fs::path folder = TestProcessFolder() / folderName;
    fs::create_directories(folder);
    const bool native = std::string(mode.native) == kModes[0].native;
    const char* record = std::getenv("NORV_GOLDEN_RECORD");
    const bool recording = record && std::string(record) == "1";

    for (const OutputForm& form : kForms) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 2, {"--db", ""});
        // Every run starts from the fixture and an empty data folder: nothing one run
        // remembers (criteria, schemes) reaches another.
        auto run = [&](const RunMode& runMode) {
            args[3] = FixtureDatabase(c, folder).string();
            fs::remove_all(folder / "data");
            fs::create_directories(folder / "data");
            return RunHost(args, form.format,
                           {{"NORV_TSQL_NATIVE", runMode.native},
                            {"NORV_DATA_DIR", (folder / "data").string()}},
                           folder);
        };
        const HostResult result = run(mode);
        ASSERT_EQ(result.status, 0) << "norvshop failed:\n" << result.err;

        const fs::path file = c.base.string() + form.extension;
        if (recording) {
            if (native) {
                std::ofstream(file, std::ios::binary) << result.out;
            }
            continue;
        }
        ASSERT_TRUE(fs::exists(file))
            << file << " is missing: record it with NORV_GOLDEN_RECORD=1";
        EXPECT_TRUE(result.out == ReadWholeFile(file))
            << c.name << " (" << mode.name << " runner) differs from " << file << ":\n"
            << Difference(file, result.out, folder);
    }
    if (recording) {
        GTEST_SKIP() << "recorded " << c.name;
    }
}

std::vector<Param> AllRuns() {
    std::vector<Param> runs;
    for (const GoldenCase& c : LoadCases()) {
        for (const RunMode& mode : kModes) {
            runs.push_back({c, mode});
        }
    }
    return runs;
}

std::string RunName(const ::testing::TestParamInfo<Param>& info) {
    std::string name = info.param.golden.name + "_" + info.param.mode.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenReport, ::testing::ValuesIn(AllRuns()), RunName);

} // namespace
