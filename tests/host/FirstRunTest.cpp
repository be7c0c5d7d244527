// A new machine's first runs: the demo database laid around today holds orders released,
// planned and finished today, so every report shows rows with its default criteria (today in
// its date ranges), but the three that need orders named first; the copied orders keep the
// database's figures reconciled.
#include "demo/DemoGenerator.h"
#include "demo/DemoReconciliation.h"
#include "demo/DemoTodayOrders.h"
#include "host/HostMain.h"
#include "reports/frame/ReportClasses.h"
#include "platform/suite/ConnectionPool.h"
#include "platform/tsql/TextCollation.h"
#include "tests/support/TestFolder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <vector>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class FirstRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_db = TestProcessFolder() / "first-run.db";
        DemoOptions options; // no anchor date: laid around today
        options.orders = 80;
        options.seed = 5;
        DemoGenerator(options).Create(s_db.string());
    }

    // A number from the database.
    static long long Count(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(s_db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        tsql::TextCollation::Register(db);
        sqlite3_stmt* stmt = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            value = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    }

    static fs::path s_db;
};

fs::path FirstRun::s_db;

TEST_F(FirstRun, TheDemoDatabaseHoldsOrdersOfTodayAndStillReconciles) {
    const std::string today = "'" + DemoTodayOrders::Today() + " 00:00:00.000'";
    // Released and closed orders, each released, planned to start and to finish today.
    EXPECT_EQ(Count("SELECT count(DISTINCT FStatus) FROM ICMO WHERE FCommitDate = " + today +
                    " AND FPlanCommitDate = " + today + " AND FPlanFinishDate = " + today),
              2);
    EXPECT_GE(Count("SELECT count(*) FROM ICMO WHERE FStatus = 3 AND FFinishDate = " + today), 1);
    // Their plan lines, reports, issues and receipts came with them, dated today.
    EXPECT_GT(Count("SELECT count(*) FROM PPBOMEntry e JOIN ICMO m ON m.FInterID = e.FICMOInterID"
                    " WHERE m.FCommitDate = " + today),
              0);
    EXPECT_GT(Count("SELECT count(*) FROM ICMORpt WHERE FDate = " + today), 0);
    EXPECT_GT(Count("SELECT count(*) FROM ICStockBill WHERE FTranType = 24 AND FDate = " + today),
              0);
    // Every id and bill number stays unique.
    EXPECT_EQ(Count("SELECT count(*) - count(DISTINCT FBillNo) FROM ICMO"), 0);
    for (const std::string& broken : CheckDemoFigures(s_db.string())) {
        ADD_FAILURE() << broken;
    }
}

// The fields of one CSV line (quoted fields may hold commas and doubled quotes).
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// With the remembered criteria of a fresh data folder (the dialogs' defaults), each report's
// first run shows rows other than subtotals and totals; but the three that need orders named
// first, which say so and exit 1.
TEST_F(FirstRun, EveryReportShowsRowsWithItsDefaultCriteria) {
    const std::map<std::string, std::string> needOrders = {
        {"NorvShopRpt.Rpt542", "您至少需要选择一张生产任务单！"},
        {"NorvShopRpt.Rpt543", "ICMO_FInterID"},
        {"NorvShopRpt.Rpt544", "FInterID"},
    };
    RegisterHostClasses();
    ASSERT_EQ(ReportClassList().size(), 16u);
    for (const ReportClassInfo& info : ReportClassList()) {
        const std::string& report = info.progId;
        SCOPED_TRACE(report);
        std::ostringstream out, err, prompts;
        // Without a screen a dialog's messages go to standard error as well.
        std::streambuf* const cerr = std::cerr.rdbuf(prompts.rdbuf());
        const int status =
            HostMain({"run", report, "--db", s_db.string(), "--format", "csv"}, out, err);
        std::cerr.rdbuf(cerr);
        if (const auto need = needOrders.find(report); need != needOrders.end()) {
            EXPECT_EQ(status, 1) << err.str();
            EXPECT_NE((prompts.str() + err.str()).find(need->second), std::string::npos)
                << prompts.str() << err.str();
            continue;
        }
        ASSERT_EQ(status, 0) << err.str();
        std::istringstream csv(out.str());
        std::string line;
        ASSERT_TRUE(std::getline(csv, line));
        const std::vector<std::string> names = CsvFields(line);
        const auto sumSort = std::find(names.begin(), names.end(), "FSumSort");
        int details = 0;
        while (std::getline(csv, line)) {
            const std::vector<std::string> fields = CsvFields(line);
            const size_t at = static_cast<size_t>(sumSort - names.begin());
            if (sumSort == names.end() || (at < fields.size() && (fields[at] == "0" || fields[at].empty()))) {
                ++details;
            }
        }
        EXPECT_GT(details, 0) << out.str().substr(0, 600);
    }
}

// A run, its dialog, its settings, its remembered criteria and its batches, opens the database
// once: every middle-tier call of the run shares that connection.
TEST_F(FirstRun, EachRunOpensTheDatabaseOnce) {
    for (const char* report : {"NorvShopRpt.Rpt400", "NorvShopRpt.Rpt401", "NorvShopRpt.Rpt404",
                               "NorvShopRpt.Rpt405", "NorvShopRpt.Rpt409"}) {
        SCOPED_TRACE(report);
        std::ostringstream out, err;
        const int64_t before = ConnectionPool::OpenedCount();
        ASSERT_EQ(HostMain({"run", report, "--db", s_db.string(), "--format", "csv"}, out, err), 0)
            << err.str();
        EXPECT_EQ(ConnectionPool::OpenedCount() - before, 1);
    }
}

} // namespace
