// The consumption summary's batch on a small database whose figures are worked by hand.
//
// Product P01 (件; production unit 箱 of 10) has task orders WO001 (released, 普通生产, passed
// 100) and WO002 (closed, 返工生产, passed 50); WO003 is cancelled. P02 has WO004 (passed 0).
// Material M01 (千克, 2 decimals; production unit 袋 of 25), M02 (件, 0 decimals; 箱 of 10).
// Range 2024-03-01 to 2024-03-31. Production requisitions (type 24):
//   bill 10 blue 03-05: M01 40 for WO001, M01 20 for WO002, M02 300 for WO001
//   bill 11 blue 03-10: M01 30 for WO002
//   bill 12 red 03-12:  M01 -5 for WO001
//   bill 13 red 04-02:  M01 -7 for WO001 (outside the range)
//   bill 14 red 03-15:  M01 -11 for WO001, but a sales delivery (type 21)
//   bill 15 blue 02-20: M01 1000 for WO001 (outside the range)
//   bill 19 blue 03-20: M02 77 for the cancelled WO003
//   bill 20 blue 03-06: M01 500 for WO001, not checked (FStatus 0)
//   bill 21 blue 03-07: M02 10 for WO004
//   bill 16 blue 03-08: M01 8, M02 50, no task order; bill 17 red 03-09: M01 -3, no task order;
//   bill 18 red 05-01: M02 -20, no task order (outside the range)
// Tied: P01/M01 = 40 + 20 + 30 - 5 = 85 on one row (bill 10, WO001), 袋 85 / 25 = 3.4;
//   P01/M02 = 300, 箱 30; P01's output 100 + 50 = 150 (箱 15); per unit 85 / 150 = 0.57
//   (2 decimals), 3.4 / 15 = 0.23; 300 / 150 = 2, 30 / 15 = 2. P02/M02 = 10 (箱 1), output 0,
//   per unit 0. Untied: M01 8 - 3 = 5 (袋 0.2), M02 50 (箱 5).
#include "core/MMTS.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/NamedValues.h"
#include "platform/tsql/Session.h"
#include "reports/schedule/Rpt433Batch.h"
#include "tests/support/BatchSessionTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>


namespace {

const char* const kFixture = R"SQL(
INSERT INTO t_Department (FItemID, FNumber, FShortNumber, FName, FParentID)
VALUES (20, '01', 'D1', '一车间', 0), (21, '02', 'D2', '二车间', 0);
INSERT INTO t_WorkType (FInterID, FName) VALUES (1, '普通生产'), (2, '返工生产');
INSERT INTO t_MeasureUnit (FMeasureUnitID, FUnitGroupID, FNumber, FName, FCoefficient)
VALUES (1, 1, 'PCS', '件', 1), (2, 1, 'BOX', '箱', 10), (3, 2, 'KG', '千克', 1), (4, 2, 'BAG', '袋', 25);
INSERT INTO t_ICItem (FItemID, FNumber, FShortNumber, FName, FModel, FErpClsID, FUnitGroupID,
  FUnitID, FProductUnitID, FOrderUnitID, FSaleUnitID, FStoreUnitID, FQtyDecimal)
VALUES (200, 'P01', 'SP1', '电机', 'Y90', 2, 1, 1, 2, 1, 1, 1, 0),
       (201, 'P02', 'SP2', '风扇', NULL, 2, 1, 1, 9, 1, 1, 1, 0),
       (300, 'M01', 'SM1', '钢板', 'Q235', 1, 2, 3, 4, 3, 3, 3, 2),
       (301, 'M02', 'SM2', '螺钉', 'M8', 1, 1, 1, 2, 1, 1, 1, 0);
INSERT INTO ICMO (FInterID, FBillNo, FTranType, FStatus, FSuspend, FCancellation, FDate, FType,
  FWorkTypeID, FItemID, FUnitID, FQty, FQtyPass, FAuxQtyPass, FWorkShop)
VALUES (1, 'WO001', 85, 1, 0, 0, '2024-02-01', 1, 1, 200, 1, 120, 100, 10, 20),
       (2, 'WO002', 85, 3, 0, 0, '2024-02-01', 1, 2, 200, 1, 60, 50, 5, 20),
       (3, 'WO003', 85, 1, 0, 1, '2024-02-01', 1, 1, 200, 1, 999, 999, 99, 20),
       (4, 'WO004', 85, 1, 1, 0, '2024-02-01', 1, 1, 201, 1, 10, 0, 0, 21);
INSERT INTO ICStockBill (FInterID, FBillNo, FTranType, FDate, FStatus, FRob, FDeptID)
VALUES (10, 'SOUT10', 24, '2024-03-05 00:00:00.000', 1, 1, 20), (11, 'SOUT11', 24, '2024-03-10 00:00:00.000', 1, 1, 20),
       (12, 'SOUT12', 24, '2024-03-12 00:00:00.000', 1, -1, 20), (13, 'SOUT13', 24, '2024-04-02 00:00:00.000', 1, -1, 20),
       (14, 'SOUT14', 21, '2024-03-15 00:00:00.000', 1, -1, 20), (15, 'SOUT15', 24, '2024-02-20 00:00:00.000', 1, 1, 20),
       (16, 'SOUT16', 24, '2024-03-08 00:00:00.000', 1, 1, 21), (17, 'SOUT17', 24, '2024-03-09 00:00:00.000', 1, -1, 21),
       (18, 'SOUT18', 24, '2024-05-01 00:00:00.000', 1, -1, 21), (19, 'SOUT19', 24, '2024-03-20 00:00:00.000', 1, 1, 20),
       (20, 'SOUT20', 24, '2024-03-06 00:00:00.000', 0, 1, 20), (21, 'SOUT21', 24, '2024-03-07 00:00:00.000', 1, 1, 21);
INSERT INTO ICStockBillEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, FAuxQty, FSourceTranType,
  FSourceInterID)
VALUES (10, 1, 300, 3, 40, 1.6, 85, 1), (10, 2, 300, 3, 20, 0.8, 85, 2), (10, 3, 301, 1, 300, 30, 85, 1),
       (11, 1, 300, 3, 30, 1.2, 85, 2), (12, 1, 300, 3, -5, -0.2, 85, 1), (13, 1, 300, 3, -7, -0.28, 85, 1),
       (14, 1, 300, 3, -11, -0.44, 85, 1), (15, 1, 300, 3, 1000, 40, 85, 1),
       (16, 1, 300, 3, 8, 0.32, 0, 0), (16, 2, 301, 1, 50, 5, 0, 0), (17, 1, 300, 3, -3, -0.12, 0, 0),
       (18, 1, 301, 1, -20, -2, 0, 0), (19, 1, 301, 1, 77, 7.7, 85, 3), (20, 1, 300, 3, 500, 20, 85, 1),
       (21, 1, 301, 1, 10, 1, 85, 4);
)SQL";

std::shared_ptr<NamedValues> Criteria(int scope) {
    auto c = std::make_shared<NamedValues>();
    c->SetValue("dtpBDate", "2024-03-01");
    c->SetValue("dtpEDate", "2024-03-31");
    c->SetValue("cboStock", int16_t(scope));
    c->SetValue("cboIcmo", int16_t{0});
    c->SetValue("cboSuspend", int16_t{0});
    c->SetValue("cboState", LocalizeText("全部"));
    for (const char* key : {"BProc", "EProc", "BItem", "EItem", "BIcmo", "EIcmo", "BDept", "EDept"}) {
        c->SetValue(key, "");
    }
    return c;
}

const std::vector<std::string> kFields = {"FNumber", "FChildNumber", "FBillNo", "FQty", "FQtyUse",
                                          "FUseAver", "FQtyCu", "FQtyUseCu", "FUseAverCu", "FSumSort"};

class Rpt433BatchTest : public BatchSessionTest {
protected:
    Rpt433BatchTest() : BatchSessionTest(kFixture) {}

    std::vector<std::string> Run(const NamedValues& criteria, bool longNumber = true) {
        return BatchLines(Rpt433Batch::Build(Rpt433Batch::InputsOf(criteria, longNumber)), kFields);
    }
};

TEST_F(Rpt433BatchTest, TiedRequisitionsOncePerLineInRangeWithTheOutputOfBothOrders) {
    const std::vector<std::string> expected = {
        "P01|M01|WO001|150|85|0.57|15|3.4|0.23|0",
        "P01|M02|WO001|150|300|2|15|30|2|0",
        "P01(小计)|-|-|150|385|-|15|33.4|-|110",
        "P02|M02|WO004|0|10|0|0|1|0|0",
        "P02(小计)|-|-|0|10|-|0|1|-|110",
        "总计|-|-|150|395|-|15|34.4|-|100",
    };
    EXPECT_EQ(Run(*Criteria(1)), expected);
}

// Output 101 + 50 = 151 (箱 15.1) and M01 issued 85.004: the detail rows show them rounded to
// their material's decimals (M02 none, M01 two), the subtotal and the total the exact sums.
TEST_F(Rpt433BatchTest, SubtotalAndTotalKeepTheUnroundedSums) {
    Exec("UPDATE ICMO SET FQtyPass = 101 WHERE FInterID = 1;"
         "UPDATE ICStockBillEntry SET FQty = 40.004 WHERE FInterID = 10 AND FEntryID = 1;");
    const std::vector<std::string> expected = {
        "P01|M01|WO001|151|85|0.56|15.1|3.4|0.23|0",
        "P01|M02|WO001|151|300|2|15|30|2|0",
        "P01(小计)|-|-|151|385.004|-|15.1|33.40016|-|110",
        "P02|M02|WO004|0|10|0|0|1|0|0",
        "P02(小计)|-|-|0|10|-|0|1|-|110",
        "总计|-|-|151|395.004|-|15.1|34.40016|-|100",
    };
    EXPECT_EQ(Run(*Criteria(1)), expected);
}

TEST_F(Rpt433BatchTest, UntiedRequisitionsPerMaterialWithOnlyTheirOwnRedLines) {
    const std::vector<std::string> expected = {
        "-|M01|-|0|5|0|0|0.2|0|0",
        "-|M01(小计)|-|0|5|-|0|0.2|-|110",
        "-|M02|-|0|50|0|0|5|0|0",
        "-|M02(小计)|-|0|50|-|0|5|-|110",
        "-|总计|-|0|55|-|0|5.2|-|100",
    };
    EXPECT_EQ(Run(*Criteria(2)), expected);
}

TEST_F(Rpt433BatchTest, BothScopesPutTheUntiedRowsFirst) {
    const std::vector<std::string> expected = {
        "-|M01|-|0|5|0|0|0.2|0|0",
        "-|M02|-|0|50|0|0|5|0|0",
        "(小计)|-|-|0|55|-|0|5.2|-|110",
        "P01|M01|WO001|150|85|0.57|15|3.4|0.23|0",
        "P01|M02|WO001|150|300|2|15|30|2|0",
        "P01(小计)|-|-|150|385|-|15|33.4|-|110",
        "P02|M02|WO004|0|10|0|0|1|0|0",
        "P02(小计)|-|-|0|10|-|0|1|-|110",
        "总计|-|-|150|450|-|15|39.6|-|100",
    };
    EXPECT_EQ(Run(*Criteria(0)), expected);
    // a scope the list does not have selects no requisitions
    EXPECT_EQ(Run(*Criteria(3)), std::vector<std::string>{"总计|-|-|0|0|-|0|0|-|100"});
}

TEST_F(Rpt433BatchTest, TaskOrderCriteriaChooseTheOrdersAndTheirOutput) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, Variant>> set;
        std::string firstRow;
        std::string total;
    };
    const Case cases[] = {
        // released only: WO002 (closed) goes with its 20 + 30 and its output
        {"released", {{"cboIcmo", Variant(int16_t{1})}}, "P01|M01|WO001|100|35|0.35|10|1.4|0.14|0",
         "总计|-|-|100|345|-|10|32.4|-|100"},
        {"closed", {{"cboIcmo", Variant(int16_t{2})}}, "P01|M01|WO002|50|50|1|5|2|0.4|0",
         "总计|-|-|50|50|-|5|2|-|100"},
        {"type", {{"cboState", Variant("返工生产")}}, "P01|M01|WO002|50|50|1|5|2|0.4|0",
         "总计|-|-|50|50|-|5|2|-|100"},
        {"suspended", {{"cboSuspend", Variant(int16_t{1})}}, "P02|M02|WO004|0|10|0|0|1|0|0",
         "总计|-|-|0|10|-|0|1|-|100"},
        {"order numbers", {{"BIcmo", Variant("WO002")}, {"EIcmo", Variant("WO003")}},
         "P01|M01|WO002|50|50|1|5|2|0.4|0", "总计|-|-|50|50|-|5|2|-|100"},
        {"products", {{"BProc", Variant("P02")}}, "P02|M02|WO004|0|10|0|0|1|0|0",
         "总计|-|-|0|10|-|0|1|-|100"},
        // the material range leaves WO001 alone with M02: its output is the product's
        {"materials", {{"BItem", Variant("M02")}, {"EItem", Variant("M02 ")}},
         "P01|M02|WO001|100|300|3|10|30|3|0", "总计|-|-|100|310|-|10|31|-|100"},
        {"department", {{"BDept", Variant("02")}, {"EDept", Variant("02")}},
         "P02|M02|WO004|0|10|0|0|1|0|0", "总计|-|-|0|10|-|0|1|-|100"},
        // blank bounds take no part
        {"blank bounds", {{"BProc", Variant("  ")}, {"EDept", Variant(" ")}},
         "P01|M01|WO001|150|85|0.57|15|3.4|0.23|0", "总计|-|-|150|395|-|15|34.4|-|100"},
    };
    for (const Case& c : cases) {
        auto criteria = Criteria(1);
        for (const auto& [key, value] : c.set) {
            criteria->SetValue(key, value);
        }
        const auto lines = Run(*criteria);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.front(), c.firstRow) << c.name;
        EXPECT_EQ(lines.back(), c.total) << c.name;
    }
}

TEST_F(Rpt433BatchTest, ShortCodesCompareOnTheShortCodeColumn) {
    auto criteria = Criteria(1);
    criteria->SetValue("BProc", "SP2");
    criteria->SetValue("EProc", "SP2");
    const auto lines = Run(*criteria, false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "P02|M02|WO004|0|10|0|0|1|0|0");
}

TEST_F(Rpt433BatchTest, OneDayRangeTakesThatDay) {
    auto criteria = Criteria(0);
    criteria->SetValue("dtpBDate", "2024-03-12");
    criteria->SetValue("dtpEDate", "2024-03-12");
    const auto lines = Run(*criteria);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "P01|M01|WO001|100|-5|-0.05|10|-0.2|-0.02|0");
    EXPECT_EQ(lines.back(), "总计|-|-|100|-5|-|10|-0.2|-|100");
}

// A bill stamped by another program at the last day's last moment, between datetime's ticks
// (past the last one, .997), counts with the day; so does every bill when the range ends on
// the last day the database holds, which has no next midnight to bound it.
TEST_F(Rpt433BatchTest, TheLastDayCountsWholeWhateverTheMilliseconds) {
    Exec("UPDATE ICStockBill SET FDate = '2024-03-12 23:59:59.998' WHERE FInterID = 12;"
         "UPDATE ICStockBill SET FDate = '9999-12-31 23:59:59.998' WHERE FInterID = 18;");
    auto criteria = Criteria(0);
    criteria->SetValue("dtpBDate", "2024-03-12");
    criteria->SetValue("dtpEDate", "2024-03-12");
    const auto lines = Run(*criteria);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "P01|M01|WO001|100|-5|-0.05|10|-0.2|-0.02|0");
    criteria->SetValue("dtpBDate", "9999-12-31");
    criteria->SetValue("dtpEDate", "9999-12-31");
    EXPECT_EQ(Run(*criteria),
              (std::vector<std::string>{"-|M02|-|0|-20|0|0|-2|0|0", "(小计)|-|-|0|-20|-|0|-2|-|110",
                                        "总计|-|-|0|-20|-|0|-2|-|100"}));
}

TEST_F(Rpt433BatchTest, CriteriaTextsEnterQuoted) {
    auto criteria = Criteria(1);
    criteria->SetValue("cboState", "x' OR '1'='1");
    criteria->SetValue("BItem", "M0'1");
    const Rpt433Batch::Inputs in = Rpt433Batch::InputsOf(*criteria, true);
    EXPECT_NE(in.tiedWhere.find("w.FName = 'x'' OR ''1''=''1'"), std::string::npos);
    EXPECT_EQ(in.itemWhere, " AND c.FNumber >= 'M0''1'");
    EXPECT_EQ(Run(*criteria), std::vector<std::string>{"总计|-|-|0|0|-|0|0|-|100"});
    criteria->SetValue("dtpBDate", "2024-13-01");
    EXPECT_THROW(Rpt433Batch::InputsOf(*criteria, true), AutomationError);
    criteria->SetValue("dtpBDate", "2024-03-01");
    criteria->SetValue("cboStock", "x");
    EXPECT_THROW(Rpt433Batch::InputsOf(*criteria, true), AutomationError);
}

} // namespace
