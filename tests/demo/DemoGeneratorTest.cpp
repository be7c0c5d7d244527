// The demo database: deterministic, complete, and its figures reconcile.
#include "demo/DemoGenerator.h"
#include "demo/DemoCommand.h"
#include "demo/DemoSchema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const double kAnchor = 46310; // 2026-10-15: fixed, so that runs on any day agree

// A folder of this test process (ctest runs the tests of a file in parallel processes),
// removed when the process ends.
struct TempFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("norv_demo_test_" + std::to_string(::getpid()));
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string TempPath(const std::string& name) {
    static TempFolder folder;
    return (folder.path / name).string();
}

class Db {
public:
    explicit Db(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Db() { sqlite3_close(m_db); }
    // First column of every row as text ("" for NULL).
    std::vector<std::string> Column(const std::string& sql) const {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << " in " << sql;
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(stmt, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(stmt);
        return out;
    }
    std::string Scalar(const std::string& sql) const {
        auto c = Column(sql);
        return c.empty() ? std::string("<no row>") : c.front();
    }
    // A hash over every row of every table, in table-name and insertion order.
    uint64_t ContentHash() const {
        uint64_t h = 1469598103934665603ULL;
        auto mix = [&](const void* p, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ULL;
            }
        };
        for (const auto& table :
             Column("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                    "'sqlite%' ORDER BY name")) {
            mix(table.data(), table.size());
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(m_db, ("SELECT * FROM " + table + " ORDER BY rowid").c_str(), -1,
                               &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const int type = sqlite3_column_type(stmt, i);
                    mix(&type, sizeof type);
                    const auto* t = sqlite3_column_text(stmt, i);
                    if (t) {
                        mix(t, static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
                    }
                }
            }
            sqlite3_finalize(stmt);
        }
        return h;
    }

private:
    sqlite3* m_db = nullptr;
};

std::string Create(const std::string& name, int orders, uint64_t seed) {
    const std::string path = TempPath(name);
    DemoOptions options;
    options.orders = orders;
    options.seed = seed;
    options.anchorDate = kAnchor;
    DemoGenerator(options).Create(path);
    return path;
}

// One default-size database shared by the checks that only read it.
const std::string& SharedDb() {
    static const std::string path = Create("shared.db", 300, 1);
    return path;
}

} // namespace

TEST(DemoGenerator, SameSeedGivesTheSameDatabaseAndAnotherSeedAnother) {
    const auto a = Create("a.db", 120, 42);
    const auto b = Create("b.db", 120, 42);
    const auto c = Create("c.db", 120, 43);
    EXPECT_EQ(Db(a).ContentHash(), Db(b).ContentHash());
    EXPECT_NE(Db(a).ContentHash(), Db(c).ContentHash());
}

TEST(DemoGenerator, BuiltInSchemaIsTheSchemaFile) {
    std::ifstream in(std::string(NORV_SOURCE_DIR) + "/demo/schema.sql", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), DemoSchemaSql());
}

TEST(DemoGenerator, SizeFollowsTheOrderCount) {
    Db db(SharedDb());
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM ICMO"), "300");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM ICMO WHERE FBillNo IS NULL OR FBillNo = ''"), "0");
    EXPECT_EQ(db.Scalar("SELECT count(DISTINCT FBillNo) FROM ICMO"), "300");
    // every kind of order the reports tell apart is there
    EXPECT_EQ(db.Scalar("SELECT count(DISTINCT FStatus) FROM ICMO"), "5");
    EXPECT_EQ(db.Scalar("SELECT count(DISTINCT FType) FROM ICMO"), "7");
    EXPECT_NE(db.Scalar("SELECT count(*) FROM ICMO WHERE FSuspend = 1"), "0");
    EXPECT_NE(db.Scalar("SELECT count(*) FROM ICSubContract"), "0");
    // consumption recorded from every kind of source bill the consumption report reads
    EXPECT_EQ(db.Scalar("SELECT group_concat(t) FROM (SELECT DISTINCT FSourceTranType AS t FROM "
                        "ICShop_ItemConsume "
                        "ORDER BY t)"),
              "2,5,551,582,1002520,1002521");
    EXPECT_NE(db.Scalar("SELECT count(*) FROM ICStockBill WHERE FTranType = 24 AND FRob = -1"),
              "0");
}

// Each query counts the rows that break one rule; every count must be 0.
TEST(DemoGenerator, FiguresReconcile) {
    struct Rule {
        const char* what;
        const char* sql;
    };
    const Rule rules[] = {
        {"issued = blue minus red requisitions of the task-order plan line",
         "SELECT count(*) FROM PPBOMEntry p WHERE p.FOrderEntryID = 0 AND abs(p.FStockQty - "
         "coalesce((SELECT "
         "sum(e.FQty) FROM ICStockBillEntry e JOIN ICStockBill b ON b.FInterID = e.FInterID WHERE "
         "b.FTranType = 24 "
         "AND e.FICMOInterID = p.FICMOInterID AND e.FPPBomEntryID = p.FEntryID), 0)) > 1e-6"},
        {"issued = subcontract issues of the subcontract plan line",
         "SELECT count(*) FROM PPBOMEntry p WHERE p.FOrderEntryID > 0 AND abs(p.FStockQty - "
         "coalesce((SELECT "
         "sum(e.FQty) FROM ICStockBillEntry e JOIN ICStockBill b ON b.FInterID = e.FInterID WHERE "
         "b.FTranType = 28 "
         "AND e.FOrderInterID = p.FICMOInterID AND e.FOrderEntryID = p.FOrderEntryID AND "
         "e.FPPBomEntryID = "
         "p.FEntryID), 0)) > 1e-6"},
        {"scrapped = scrap bills of the plan line",
         "SELECT count(*) FROM PPBOMEntry p WHERE abs(p.FDiscardQty - coalesce((SELECT sum(e.FQty) "
         "FROM "
         "ICItemScrapEntry e WHERE e.FPPBOMInterID = p.FInterID AND e.FPPBomEntryID = p.FEntryID), "
         "0)) > 1e-6"},
        {"consumed = consumption records of the plan line",
         "SELECT count(*) FROM PPBOMEntry p WHERE abs(p.FQtyConsume - coalesce((SELECT "
         "sum(e.FQtyConsume) FROM "
         "ICShop_ItemConsumeEntry e JOIN ICShop_ItemConsume c ON c.FInterID = e.FInterID WHERE "
         "c.FCancellation = 0 "
         "AND c.FPPBOMInterID = p.FInterID AND e.FPPBomEntryID = p.FEntryID), 0)) > 1e-6"},
        {"in process = issued - scrapped - consumed, never negative",
         "SELECT count(*) FROM PPBOMEntry WHERE abs(FWIPQty - (FStockQty - FDiscardQty - "
         "FQtyConsume)) > 1e-6 OR "
         "FWIPQty < 0"},
        {"supplementary issue = issued beyond the plan",
         "SELECT count(*) FROM PPBOMEntry WHERE abs(FQtySupply - max(0, FStockQty - FQtyMust)) > "
         "1e-6"},
        {"order finished, passed, scrapped, lost = its approved completion reports",
         "SELECT count(*) FROM ICMO m WHERE abs(m.FQtyFinish - coalesce((SELECT sum(e.FQtyFinish) "
         "FROM ICMORptEntry "
         "e JOIN ICMORpt r ON r.FInterID = e.FInterID WHERE r.FStatus > 0 AND e.FSourceInterID = "
         "m.FInterID AND "
         "e.FSourceTranType = m.FTranType), 0)) > 1e-6 OR abs(m.FQtyPass - coalesce((SELECT "
         "sum(e.FQtyPass) "
         "FROM "
         "ICMORptEntry e JOIN ICMORpt r ON r.FInterID = e.FInterID WHERE r.FStatus > 0 AND "
         "e.FSourceInterID = "
         "m.FInterID), 0)) > 1e-6 OR abs(m.FQtyScrap - coalesce((SELECT sum(e.FQtyScrap) FROM "
         "ICMORptEntry e JOIN "
         "ICMORpt r ON r.FInterID = e.FInterID WHERE r.FStatus > 0 AND e.FSourceInterID = "
         "m.FInterID), 0)) > 1e-6 "
         "OR abs(m.FQtyLost - coalesce((SELECT sum(e.FQtyLoss) FROM ICMORptEntry e JOIN ICMORpt r "
         "ON r.FInterID = "
         "e.FInterID WHERE r.FStatus > 0 AND e.FSourceInterID = m.FInterID), 0)) > 1e-6"},
        {"passed = finished - scrapped (work and material)",
         "SELECT count(*) FROM ICMORptEntry WHERE abs(FQtyPass - (FQtyFinish - FQtyScrap - "
         "FQtyForItem)) > 1e-6"},
        {"order received = its product receipts, never above passed",
         "SELECT count(*) FROM ICMO m WHERE abs(m.FStockQty - coalesce((SELECT sum(e.FQty) FROM "
         "ICStockBillEntry e "
         "JOIN ICStockBill b ON b.FInterID = e.FInterID WHERE b.FTranType = 2 AND e.FSourceInterID "
         "= m.FInterID AND e.FSourceTranType = m.FTranType), "
         "0)) > 1e-6 OR m.FStockQty > m.FQtyPass + 1e-6"},
        {"subcontract line received = its subcontract receipts",
         "SELECT count(*) FROM ICSubContractEntry s WHERE abs(s.FStockQty - coalesce((SELECT "
         "sum(e.FQty) FROM "
         "ICStockBillEntry e JOIN ICStockBill b ON b.FInterID = e.FInterID WHERE b.FTranType = 5 "
         "AND "
         "e.FOrderInterID = s.FInterID AND e.FOrderEntryID = s.FEntryID), 0)) > 1e-6"},
        {"planned orders have no activity: nothing issued, reported or received",
         "SELECT count(*) FROM ICMO WHERE FStatus = 0 AND (FQtyFinish <> 0 OR FStockQty <> 0 OR "
         "FInterID IN (SELECT "
         "FICMOInterID FROM PPBOMEntry WHERE FStockQty <> 0))"},
        {"common-unit figures = base figures / production-unit coefficient",
         "SELECT count(*) FROM PPBOMEntry p JOIN t_ICItem i ON i.FItemID = p.FItemID JOIN "
         "t_MeasureUnit u ON "
         "u.FMeasureUnitID = i.FProductUnitID WHERE abs(p.FAuxQtyMust - p.FQtyMust / "
         "u.FCoefficient) > 1e-6 OR "
         "abs(p.FAuxWIPQty - p.FWIPQty / u.FCoefficient) > 1e-6"},
        {"every bill points at rows that exist",
         "SELECT (SELECT count(*) FROM PPBOM p WHERE p.FOrderEntryID = 0 AND p.FICMOInterID NOT IN "
         "(SELECT FInterID "
         "FROM ICMO)) + (SELECT count(*) FROM ICMO WHERE FItemID NOT IN (SELECT FItemID FROM "
         "t_ICItem) OR FWorkShop "
         "NOT IN (SELECT FItemID FROM t_Department) OR FType NOT IN (SELECT FInterID FROM "
         "t_SubMessage WHERE "
         "FTypeID = 243)) + (SELECT count(*) FROM t_ICItem i WHERE NOT EXISTS (SELECT 1 FROM "
         "t_MeasureUnit u WHERE "
         "u.FMeasureUnitID = i.FProductUnitID AND u.FUnitGroupID = i.FUnitGroupID))"},
        {"item codes are dotted paths of their categories",
         "SELECT count(*) FROM t_Item i WHERE i.FItemClassID = 4 AND i.FLevel > 1 AND NOT EXISTS "
         "(SELECT 1 FROM "
         "t_Item c WHERE c.FItemClassID = 4 AND c.FDetail = 0 AND c.FItemID = i.FParentID AND "
         "i.FNumber LIKE "
         "c.FNumber || '.%')"},
    };
    Db db(SharedDb());
    for (const auto& rule : rules) {
        EXPECT_EQ(db.Scalar(rule.sql), "0") << rule.what;
    }
}

TEST(DemoGenerator, SettingsUsersAndListsThatCallersNeed) {
    Db db(SharedDb());
    EXPECT_EQ(db.Scalar("SELECT FValue FROM t_SystemProfile WHERE FCategory = 'IC' AND FKey = "
                        "'UseShortNumber'"),
              "0");
    EXPECT_EQ(
        db.Scalar(
            "SELECT FValue FROM t_SystemProfile WHERE FCategory = 'IC' AND FKey = 'PlanCycle'"),
        "周");
    EXPECT_EQ(
        db.Scalar("SELECT FValue FROM t_SystemProfile WHERE FCategory = 'GL' AND FKey = 'TaxRate'"),
        "13");
    EXPECT_EQ(
        db.Scalar(
            "SELECT FValue FROM t_SystemProfile WHERE FCategory = 'IC' AND FKey = 'StartYear'"),
        "2025");
    EXPECT_EQ(
        db.Scalar(
            "SELECT count(*) FROM t_SystemProfile WHERE FKey IN ('StartPeriod', 'DoubleUnit')"),
        "2");
    EXPECT_EQ(db.Scalar("SELECT group_concat(FListID) FROM (SELECT FListID FROM ICListDefine ORDER "
                        "BY FListID)"),
              "32,36,603");
    EXPECT_EQ(db.Scalar("SELECT FAdministrator FROM t_User WHERE FUserID = 16394"), "1");
    EXPECT_EQ(db.Scalar("SELECT FAdministrator + (SELECT count(*) FROM t_AccessRight WHERE FUserID "
                        "= 16395) FROM "
                        "t_User WHERE FUserID = 16395"),
              "0");
    EXPECT_EQ(db.Scalar("SELECT FInterID > 0 FROM t_SubMessage WHERE FTypeID = 281 AND FID = '0'"),
              "1");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM t_SubMessage WHERE FTypeID = 243 AND FID = 'LX4'"),
              "1");
    EXPECT_EQ(db.Scalar("SELECT FName_CHS FROM ICClassType WHERE FID = -24"), "生产领料");
    // the month start that the monthly report takes from the calendar exists for every month
    EXPECT_EQ(db.Scalar("SELECT count(DISTINCT substr(FDay, 1, 7)) >= 24 FROM t_Workcalendar"),
              "1");
    EXPECT_NE(
        db.Scalar(
            "SELECT count(*) FROM t_WoScheduleDetail d JOIN t_WoCycle c ON c.FCycleName = '周' AND "
            "c.FSeqID = d.FSeqID"),
        "0");
}

TEST(DemoCommand, CreatesTheFileAndRefusesBadArguments) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const std::string path = TempPath("cmd.db");
    const Case cases[] = {
        {{"create", path, "--orders", "20", "--seed", "5"}, 0},
        {{"create"}, 2},
        {{"drop", path}, 2},
        {{"create", path, "--orders", "0"}, 2},
        {{"create", path, "--orders", "ten"}, 2},
        {{"create", path, "--seed"}, 2},
        {{"create", path, "--colour", "red"}, 2},
        {{"create", "/nonexistent-folder/x/demo.db"}, 1},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunDemoCommand(c.args, out, err), c.status) << c.args.size() << " " << err.str();
    }
    EXPECT_EQ(Db(path).Scalar("SELECT count(*) FROM ICMO"), "20");
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder/x/demo.db"));
}
