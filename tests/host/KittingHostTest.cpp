// Kitting runs of two users at the same time, each twice, as separate host processes on one
// database: every run ends well with the same figures, and each user's result table holds
// the rows of both of that user's runs, apart by run. (The file is read with plain SQLite, which
// lacks the runner's text collation: texts are compared as bytes.)
#include "tests/support/FileText.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = fs::path(NORV_BINARY_DIR) / "bin" / "norvshop";

std::vector<std::string> Column(const fs::path& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    std::vector<std::string> values;
    if (sqlite3_open_v2(db.string().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return values;
}

TEST(KittingHost, TwoUsersRunAtTheSameTime) {
    if (!fs::exists(kProgram)) {
        GTEST_SKIP() << "norvshop not built";
    }
    const fs::path dir = TestProcessFolder() / "kitting_host";
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const fs::path db = dir / "demo.db";
    const std::string env = "NORV_DATA_DIR='" + (dir / "data").string() + "' QT_QPA_PLATFORM=offscreen ";
    ASSERT_EQ(std::system((env + "'" + kProgram.string() + "' demo create '" + db.string() +
                           "' --orders 120 --seed 7 >/dev/null")
                              .c_str()),
              0);
    std::string bills;
    for (const std::string& bill :
         Column(db, "SELECT FBillNo FROM ICMO WHERE FStatus = 0 ORDER BY FInterID LIMIT 8")) {
        bills += (bills.empty() ? "" : ",") + bill;
    }
    ASSERT_FALSE(bills.empty());

    const std::vector<int> users = {16394, 16396, 16394, 16396};
    std::vector<int> status(users.size(), -1);
    std::vector<std::thread> runs;
    for (size_t i = 0; i < users.size(); ++i) {
        runs.emplace_back([&, i] {
            const std::string command =
                env + "'" + kProgram.string() + "' run NorvShopRpt.Rpt542 --db '" + db.string() +
                "' --user " + std::to_string(users[i]) + " --set vaSpreadBills=" + bills +
                " --format csv >'" + (dir / ("out" + std::to_string(i))).string() + "' 2>'" +
                (dir / ("err" + std::to_string(i))).string() + "'";
            const int rc = std::system(command.c_str());
            status[i] = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        });
    }
    for (std::thread& run : runs) {
        run.join();
    }
    const std::string first = ReadWholeFile(dir / "out0");
    EXPECT_GT(first.size(), 100u);
    for (size_t i = 0; i < users.size(); ++i) {
        EXPECT_EQ(status[i], 0) << ReadWholeFile(dir / ("err" + std::to_string(i)));
        EXPECT_EQ(ReadWholeFile(dir / ("out" + std::to_string(i))), first) << "run " << i;
    }
    for (int user : {16394, 16396}) {
        const std::string table = "MAResultDetail" + std::to_string(user);
        EXPECT_EQ(Column(db, "SELECT COUNT(DISTINCT FRunID COLLATE BINARY) FROM " + table),
                  std::vector<std::string>{"2"})
            << table;
    }
    fs::remove_all(dir);
}

} // namespace
