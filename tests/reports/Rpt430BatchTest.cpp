// The production schedule's batch on a small database whose figures are worked by hand:
// the shares of a task order's planned quantity, the cycle columns, one subtotal per
// department (a parent with rows of its own included) in the order of the department tree,
// the three groupings, the common unit, the stale schedule rows, the empty result, and a run
// that fails half-way and so leaves the schedule tables as they were.
//
// Worked figures (cycles 5 and 6, locked rows only):
//   WO001 (轴, plan 100) in 机加车间 01.01: cycle 5 40, cycle 6 60 -> shares 50 + 50
//   WO002 (板, plan 30) in 装配车间 01.02: cycle 5 30 (its unlocked cycle-6 row is not taken)
//   WO003 (轴, plan 9) in 生产部 01 itself: cycle 6 9 (its cycle-7 row lies outside)
//   WO004 is of type 54; WO005 is cancelled, WO006 changed since it was scheduled, order 99
//   deleted and WO008's row has no schedule: their rows go or are never taken.
//   机加车间 100 (40 | 60), 装配车间 30 (30 | -), 生产部 139 (70 | 69), total 139 (70 | 69);
//   by product 轴 109 (40 | 69), 板 30 (30 | -). 轴 has a production unit 箱 of 10: 100 -> 10,
//   9 -> 0.9; 板 has none in its unit group.
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/NamedValues.h"
#include "platform/tsql/Session.h"
#include "reports/schedule/Rpt430Batch.h"
#include "tests/support/BatchSessionTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

namespace {

const char* const kFixture = R"SQL(
INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FShortNumber, FName, FParentID, FLevel, FDetail)
VALUES (10, 2, '01', '01', '生产部', 0, 1, 0), (11, 2, '01.01', '01', '机加车间', 10, 2, 1),
       (12, 2, '01.02', '02', '装配车间', 10, 2, 1), (13, 2, '02', '02', '品质部', 0, 1, 1);
INSERT INTO t_Department (FItemID, FNumber, FShortNumber, FName, FParentID)
VALUES (10, '01', '01', '生产部', 0), (11, '01.01', '01', '机加车间', 10),
       (12, '01.02', '02', '装配车间', 10), (13, '02', '02', '品质部', 0);
INSERT INTO t_MeasureUnit (FMeasureUnitID, FUnitGroupID, FNumber, FName, FCoefficient)
VALUES (1, 1, 'PCS', '件', 1), (2, 1, 'BOX', '箱', 10), (3, 2, 'SHT', '张', 1);
INSERT INTO t_ICItem (FItemID, FNumber, FShortNumber, FName, FModel, FErpClsID, FUnitGroupID,
  FUnitID, FProductUnitID, FOrderUnitID, FSaleUnitID, FStoreUnitID, FQtyDecimal)
VALUES (100, 'P01', 'S01', '轴', 'M8', 2, 1, 1, 2, 1, 1, 1, 2),
       (101, 'P02', 'S02', '板', '', 2, 2, 3, 9, 3, 3, 3, 0);
INSERT INTO ICMO (FInterID, FBillNo, FTranType, FCancellation, FDate, FType, FWorkTypeID, FItemID,
  FUnitID, FQty, FAuxQty, FWorkShop, FPlanFinishDate)
VALUES (1, 'WO001', 85, 0, '2024-01-02', 1, 1, 100, 1, 100, 100, 11, '2024-03-10'),
       (2, 'WO002', 85, 0, '2024-01-02', 1, 1, 101, 3, 30, 30, 12, '2024-03-12'),
       (3, 'WO003', 85, 0, '2024-01-02', 1, 1, 100, 1, 9, 9, 10, '2024-03-14'),
       (4, 'WO004', 54, 0, '2024-01-02', 1, 1, 100, 1, 50, 50, 11, '2024-03-10'),
       (5, 'WO005', 85, 1, '2024-01-02', 1, 1, 101, 3, 20, 20, 12, '2024-03-10'),
       (6, 'WO006', 85, 0, '2024-01-02', 1, 1, 100, 1, 40, 40, 11, '2024-03-10'),
       (8, 'WO008', 85, 0, '2024-01-02', 1, 1, 101, 3, 3, 3, 11, '2024-03-10');
INSERT INTO t_WoSchedule (FInterID, FItemID, FWorkShop, FQty, FPlanFinishDate)
VALUES (1, 100, 11, 100, '2024-03-10'), (2, 101, 12, 30, NULL), (3, 100, 10, 9, '2024-03-14'),
       (4, 100, 11, 50, '2024-03-10'), (5, 101, 12, 20, '2024-03-10'),
       (6, 100, 11, 45, '2024-03-10'), (99, 100, 11, 7, '2024-03-10');
INSERT INTO t_WoScheduleDetail (FInterID, FDeptID, FSeqID, FQtySchedule, FDetailStatus)
VALUES (1, 11, 5, 40, 1), (1, 11, 6, 60, 1), (2, 12, 5, 30, 1), (2, 12, 6, 5, 0),
       (3, 10, 6, 9, 1), (3, 10, 7, 1, 1), (4, 11, 5, 50, 1), (5, 12, 5, 20, 1),
       (6, 11, 6, 40, 1), (99, 11, 5, 7, 1), (8, 11, 5, 3, 1);
)SQL";

class Rpt430BatchTest : public BatchSessionTest {
protected:
    Rpt430BatchTest() : BatchSessionTest(kFixture) {}

    int64_t Count(const std::string& table) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(session->Handle(), ("SELECT count(*) FROM " + table).c_str(), -1, &st,
                           nullptr);
        sqlite3_step(st);
        const int64_t n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }

    static Rpt430Batch::Inputs Inputs(int sumMode, int32_t start = 5, int32_t end = 6) {
        Rpt430Batch::Inputs in;
        in.sumMode = sumMode;
        in.displayUnLocked = false;
        in.startCycleSeq = start;
        in.endCycleSeq = end;
        in.bDept = "01";
        in.eDept = "02";
        in.bItem = "P01";
        in.eItem = "P02";
        in.bCust = 1;
        in.eCust = 99;
        return in;
    }

    // One line per row: the fields joined by "|".
    std::vector<std::string> Run(const Rpt430Batch::Inputs& in,
                                 const std::vector<std::string>& fields) {
        return BatchLines(Rpt430Batch::Build(in), fields);
    }
};

TEST_F(Rpt430BatchTest, ByDepartmentOneSubtotalPerDepartmentInTreeOrder) {
    const auto lines = Run(Inputs(2), {"FDeptName", "FItemName", "FQty", "FSumSort", "F5", "F6",
                                       "FWorkShop", "FItemID", "FRow"});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "|轴 (M8)|9|-|-|9|10|100|0",
                         "|轴 (M8)|100|-|40|60|11|100|0",
                         "    机加车间|-|100|110|40|60|11|0|0",
                         "|板|30|-|30|-|12|101|0",
                         "    装配车间|-|30|110|30|-|12|0|0",
                         "生产部|-|139|110|70|69|10|0|0",
                         "最终合计|-|139|100|70|69|0|0|10",
                     }));
}

TEST_F(Rpt430BatchTest, ByTaskOrderEachProductRowLeadsItsTaskOrders) {
    const auto lines = Run(Inputs(1), {"FDeptName", "FItemName", "FBillNO", "FInterID", "FQty",
                                       "FSumSort", "F5", "F6"});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "|轴 (M8)|-|0|9|-|-|9",
                         "|轴 (M8)|WO003|3|9|-|-|9",
                         "|轴 (M8)|-|0|100|-|40|60",
                         "|轴 (M8)|WO001|1|100|-|40|60",
                         "    机加车间|-|-|0|100|110|40|60",
                         "|板|-|0|30|-|30|-",
                         "|板|WO002|2|30|-|30|-",
                         "    装配车间|-|-|0|30|110|30|-",
                         "生产部|-|-|0|139|110|70|69",
                         "最终合计|-|-|0|139|100|70|69",
                     }));
    // the planned finish date stands on the task-order rows only
    rs->MoveFirst();
    rs->Move(1);
    EXPECT_EQ(FormatDateYMD(rs->Value("FPlanFinishDate").ToDate()), "2024-03-14");
    rs->MoveFirst();
    EXPECT_TRUE(rs->Value("FPlanFinishDate").IsNull());
}

TEST_F(Rpt430BatchTest, ByProductWithUnitsAndCommonUnit) {
    const auto lines = Run(Inputs(3), {"FItemNumber", "FShortNumber", "FItemName", "FUnitName",
                                       "FQty", "FUnitNameCu", "FQtyCu", "FSumSort", "F5", "F6"});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "P02|S02|板|张|30|-|0|-|30|-",
                         "P01|S01|轴 (M8)|件|109|箱|10.9|-|40|69",
                         "-|-|最终合计|-|139|-|-|100|70|69",
                     }));
    // no department or level columns in this grouping
    EXPECT_THROW(rs->Value("FNumber1"), AutomationError);
}

TEST_F(Rpt430BatchTest, AnOrderScheduledInTwoDepartmentsCountsItsShareInEach) {
    // WO007 (板, plan 30): one row in 机加车间, one in 装配车间 -> 15 in each, 30 in the total
    Exec("INSERT INTO ICMO (FInterID, FBillNo, FTranType, FCancellation, FDate, FType, FWorkTypeID, "
         "FItemID, FUnitID, FQty, FAuxQty, FWorkShop, FPlanFinishDate) VALUES (7, 'WO007', 85, 0, "
         "'2024-01-02', 1, 1, 101, 3, 30, 30, 11, '2024-03-10');"
         "INSERT INTO t_WoSchedule (FInterID, FItemID, FWorkShop, FQty, FPlanFinishDate) "
         "VALUES (7, 101, 11, 30, '2024-03-10');"
         "INSERT INTO t_WoScheduleDetail (FInterID, FDeptID, FSeqID, FQtySchedule, FDetailStatus) "
         "VALUES (7, 11, 5, 10, 1), (7, 12, 6, 20, 1);");
    EXPECT_EQ(Run(Inputs(2), {"FDeptName", "FItemName", "FQty", "F5", "F6"}),
              (std::vector<std::string>{
                  "|轴 (M8)|9|-|9",
                  "|轴 (M8)|100|40|60",
                  "|板|15|10|-",
                  "    机加车间|-|115|50|60",
                  "|板|45|30|20",
                  "    装配车间|-|45|30|20",
                  "生产部|-|169|80|89",
                  "最终合计|-|169|80|89",
              }));
}

TEST_F(Rpt430BatchTest, UnlockedRowsAndBoundsChooseTheRows) {
    Rpt430Batch::Inputs in = Inputs(3);
    in.displayUnLocked = true; // WO002's cycle-6 row of 5 joins
    in.bItem = "P02";
    EXPECT_EQ(Run(in, {"FItemName", "FQty", "F5", "F6"}),
              (std::vector<std::string>{"板|30|30|5", "最终合计|30|30|5"}));
    in = Inputs(2);
    in.bDept = "01.01";
    in.eDept = "01.01";
    EXPECT_EQ(Run(in, {"FDeptName", "FQty", "F5", "F6"}),
              (std::vector<std::string>{"|100|40|60", "    机加车间|100|40|60",
                                        "生产部|100|40|60", "最终合计|100|40|60"}));
}

TEST_F(Rpt430BatchTest, StaleScheduleRowsGoAndTheRestStays) {
    Run(Inputs(2), {"FQty"});
    EXPECT_EQ(Count("t_WoSchedule"), 4);       // 1, 2 (a null date is no change), 3, 4
    EXPECT_EQ(Count("t_WoScheduleDetail"), 7); // two each of 1 to 3, one of 4
    EXPECT_EQ(Count("t_WoSchedule WHERE FInterID IN (5, 6, 99)"), 0);
}

TEST_F(Rpt430BatchTest, NothingScheduledGivesEveryColumnAndNoRows) {
    const auto lines = Run(Inputs(1, 50, 52), {"FQty"});
    EXPECT_TRUE(lines.empty());
    for (const char* field : {"FDeptName", "FItemNumber", "FShortNumber", "FItemName", "FUnitName",
                              "FUnitNameCu", "FBillNO", "FQty", "FQtyCu", "FPlanFinishDate",
                              "FSumSort", "F50", "F51", "F52"}) {
        EXPECT_NO_THROW(rs->Fields().Item(std::string(field))) << field;
    }
    EXPECT_EQ(Count("t_WoSchedule"), 4); // stale rows go all the same
}

TEST_F(Rpt430BatchTest, ACycleWithoutRowsHasAnEmptyColumn) {
    EXPECT_EQ(Run(Inputs(3, 4, 6), {"FItemName", "F4", "F5", "F6"}),
              (std::vector<std::string>{"板|-|30|-", "轴 (M8)|-|40|69", "最终合计|-|70|69"}));
}

TEST_F(Rpt430BatchTest, AFailedRunLeavesTheScheduleTablesAsTheyWere) {
    Exec("ALTER TABLE t_MeasureUnit RENAME TO t_MeasureUnitGone");
    EXPECT_THROW(session->Execute(Rpt430Batch::Build(Inputs(2))), AutomationError);
    EXPECT_EQ(Count("t_WoSchedule"), 7);
    EXPECT_EQ(Count("t_WoScheduleDetail"), 11);
    // and the session goes on: a later run deletes them
    Exec("ALTER TABLE t_MeasureUnitGone RENAME TO t_MeasureUnit");
    Run(Inputs(2), {"FQty"});
    EXPECT_EQ(Count("t_WoSchedule"), 4);
}

TEST_F(Rpt430BatchTest, CriteriaEnterAsCheckedValues) {
    auto criteria = [](const char* key, const Variant& value) {
        auto c = std::make_shared<NamedValues>();
        c->SetValue("SumMode", int32_t{2});
        c->SetValue("DisplayUnLocked", false);
        c->SetValue("StartCycleSeq", int32_t{5});
        c->SetValue("EndCycleSeq", "6");
        c->SetValue("BDeptNumberInner", "0'1");
        c->SetValue("EDeptNumberInner", "02");
        c->SetValue("BItemNumberInner", "P01");
        c->SetValue("EItemNumberInner", "P02");
        c->SetValue("BCustNumberInner", int32_t{1});
        c->SetValue("ECustNumberInner", 99.0);
        if (key) {
            c->SetValue(key, value);
        }
        return c;
    };
    const std::string lines = Rpt430Batch::CriteriaLines(Rpt430Batch::InputsOf(*criteria(nullptr, {})));
    EXPECT_NE(lines.find("SET @BDept = '0''1'"), std::string::npos);
    EXPECT_NE(lines.find("SET @EndCycleSeq = 6"), std::string::npos);
    EXPECT_NE(lines.find("SET @optDisplay = 0"), std::string::npos);
    const std::vector<std::pair<const char*, Variant>> wrong = {
        {"SumMode", Variant(int32_t{4})},
        {"BCustNumberInner", Variant("1 OR 1=1")},
        {"ECustNumberInner", Variant::Null()},
        {"StartCycleSeq", Variant("")}};
    for (const auto& [key, bad] : wrong) {
        EXPECT_THROW(Rpt430Batch::InputsOf(*criteria(key, bad)), AutomationError) << key;
    }
}

} // namespace
