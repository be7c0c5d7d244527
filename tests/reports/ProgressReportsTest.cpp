// The progress and completion reports (Rpt437, Rpt600, Rpt438) run whole on a small production
// database whose figures are worked by hand: task orders due and finished around Wednesday
// 2024-06-12, one traced (LX4), one cancelled, one of transaction type 571, one with a planned
// quantity of 0, dates with a time of day on the last day of a range, a factory calendar whose
// June starts on Monday the 3rd, a production unit of the base unit's group (箱, 10) and one of
// another group, and completion reports with hours, teams, devices and workers. Dates are
// stored as the database holds them, 'YYYY-MM-DD HH:MM:SS.mmm'.
#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ShareProps.h"
#include "reports/frame/ProgressWindow.h"
#include "reports/frame/Result.h"
#include "reports/schedule/Rpt437.h"
#include "reports/schedule/Rpt437Batch.h"
#include "reports/schedule/Rpt438.h"
#include "reports/schedule/Rpt438Batch.h"
#include "reports/schedule/Rpt600.h"
#include "reports/schedule/Rpt600Batch.h"
#include "tests/demo/SmallDatabase.h"
#include "tests/support/ReportRunFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::string LongName() {
    std::string name;
    for (int i = 0; i < 250; ++i) {
        name += "长";
    }
    return name;
}

// Items: P01 (个, produced in 箱 of 10 with an offset FScale of 5 that no conversion uses, whole
// numbers), P02 (个, produced in 吨 of another unit group, 2 decimals, a 250-character name).
// Workshops D01, D02. The clerk (16396) sees D01.
// Task orders (due / finished): 1 P01 100 due 06-12, finished 06-12 14:30 with 80 passed, 70 in;
// 2 P01 50 due 06-02 (before the calendar's first June day), finished 06-05; 3 P02 0 due Sunday
// 06-16 18:00; 4 P01 999 traced (LX4) due 06-20; 5 P01 cancelled due 06-12; 6 P02 40 due 06-10,
// finished 06-11 with 20 passed, 10 in; 7 P01 20 due 06-17; 8 P01 type 571 due 06-12;
// 9 P02 0 due 06-19 with 5 in.
std::string Rows() {
    return R"SQL(
INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('IC', 'UseShortNumber', '0'),
 ('IC', 'DoubleUnit', '1');
INSERT INTO t_MeasureUnit (FMeasureUnitID, FUnitGroupID, FNumber, FName, FCoefficient, FScale) VALUES
 (1, 1, 'PCS', '个', 1, 0), (2, 1, 'BOX', '箱', 10, 5), (3, 2, 'T', '吨', 1000, 0);
INSERT INTO t_ICItem (FItemID, FNumber, FShortNumber, FName, FModel, FUnitGroupID, FUnitID,
  FProductUnitID, FOrderUnitID, FSaleUnitID, FStoreUnitID, FQtyDecimal) VALUES
 (101, 'P01', 'S01', 'A', 'M1', 1, 1, 2, 1, 1, 1, 0),
 (102, 'P02', 'S02', ')SQL" + LongName() + R"SQL(', NULL, 1, 1, 3, 1, 1, 1, 2);
INSERT INTO t_SubMessage (FInterID, FTypeID, FID, FName) VALUES
 (1, 243, 'LX1', '普通'), (4, 243, 'lx4', '跟踪'), (50, 62, 'BZ01', '一班');
INSERT INTO t_Department (FItemID, FNumber, FShortNumber, FName) VALUES
 (201, 'D01', 'SD1', '一车间'), (202, 'D02', 'SD2', '二车间');
INSERT INTO t_Resource (FInterID, FNumber, FName) VALUES (60, 'M01', '车床');
INSERT INTO t_Emp (FItemID, FNumber, FShortNumber, FName) VALUES (70, 'E01', 'E01', '张三');
INSERT INTO t_UserDataAccess (FUserID, FDataTable, FItemID) VALUES (16396, 't_Department', 201);
INSERT INTO t_Workcalendar (FDay, FDayOfWeek) VALUES ('2024-05-31 00:00:00.000', 5), ('2024-06-03 00:00:00.000', 1),
 ('2024-06-04 00:00:00.000', 2), ('2024-06-12 00:00:00.000', 3), ('2024-07-01 00:00:00.000', 1);
INSERT INTO ICMO (FInterID, FBillNo, FTranType, FCancellation, FDate, FType, FWorkTypeID, FItemID,
  FUnitID, FQty, FAuxQty, FQtyPass, FAuxQtyPass, FStockQty, FWorkShop, FPlanCommitDate,
  FPlanFinishDate, FFinishDate) VALUES
 (1, 'WORK1', 85, 0, '2024-05-20 00:00:00.000', 1, 1, 101, 1, 100, 10, 80, 8, 70, 201, '2024-06-01 00:00:00.000', '2024-06-12 00:00:00.000', '2024-06-12 14:30:00.000'),
 (2, 'WORK2', 85, 0, '2024-05-20 00:00:00.000', 1, 1, 101, 1, 50, 5, 50, 5, 50, 202, '2024-05-25 00:00:00.000', '2024-06-02 00:00:00.000', '2024-06-05 00:00:00.000'),
 (3, 'WORK3', 85, 0, '2024-05-20 00:00:00.000', 1, 1, 102, 1, 0, 0, 0, 0, 0, 201, '2024-06-10 00:00:00.000', '2024-06-16 18:00:00.000', NULL),
 (4, 'WORK4', 85, 0, '2024-05-20 00:00:00.000', 4, 1, 101, 1, 999, 99.9, 0, 0, 0, 201, '2024-06-10 00:00:00.000', '2024-06-20 00:00:00.000', NULL),
 (5, 'WORK5', 85, 1, '2024-05-20 00:00:00.000', 1, 1, 101, 1, 30, 3, 0, 0, 0, 201, '2024-06-10 00:00:00.000', '2024-06-12 00:00:00.000', NULL),
 (6, 'WORK6', 85, 0, '2024-05-20 00:00:00.000', 1, 1, 102, 1, 40, 0.04, 20, 0.02, 10, 202, '2024-06-08 00:00:00.000', '2024-06-10 00:00:00.000', '2024-06-11 00:00:00.000'),
 (7, 'WORK7', 85, 0, '2024-05-20 00:00:00.000', 1, 1, 101, 1, 20, 2, 0, 0, 0, 202, '2024-06-10 00:00:00.000', '2024-06-17 00:00:00.000', NULL),
 (8, 'WORK8', 571, 0, '2024-05-20 00:00:00.000', 1, 1, 101, 1, 60, 6, 0, 0, 0, 201, '2024-06-10 00:00:00.000', '2024-06-12 00:00:00.000', NULL),
 (9, 'WORK9', 85, 0, '2024-05-20 00:00:00.000', 1, 1, 102, 1, 0, 0, 0, 0, 5, 202, '2024-06-10 00:00:00.000', '2024-06-19 00:00:00.000', NULL);
INSERT INTO ICMORpt (FInterID, FBillNo, FDate, FStatus) VALUES
 (11, 'RPT1', '2024-06-10 00:00:00.000', 1), (12, 'RPT2', '2024-06-11 00:00:00.000', 1), (13, 'RPT3', '2024-06-11 00:00:00.000', 0);
INSERT INTO ICMORptEntry (FInterID, FEntryID, FSourceTranType, FSourceInterID, FItemID, FUnitID,
  FWorkStartDate, FWorkEndDate, FQtyFinish, FAuxQtyFinish, FQtyPass, FAuxQtyPass, FQtyLoss,
  FAuxQtyLoss, FQtyScrap, FAuxQtyScrap, FQtyForItem, FAuxQtyForItem, FBTimeHrWork,
  FBTimeEngPrepare, FBTimeEngWork, FTeamId, FDeviceId, FWorkerId) VALUES
 (11, 1, 85, 1, 101, 1, '2024-06-05 00:00:00.000', '2024-06-10 00:00:00.000', 60, 6, 55, 5.5, 1, 0.1, 2, 0.2, 2, 0.2, 8, 1, 6, 50, 60, 70),
 (11, 2, 85, 1, 101, 1, '2024-06-10 00:00:00.000', '2024-06-12 16:45:00.000', 40, 4, 40, 4, 0, 0, 0, 0, 0, 0, 4, 0.5, 3, 0, 0, 0),
 (12, 1, 85, 6, 102, 1, '2024-06-10 00:00:00.000', '2024-06-11 00:00:00.000', 20, 0.02, 18, 0.018, 0, 0, 1, 0.001, 1, 0.001, 5, 1, 4, 50, 60, 70),
 (13, 1, 85, 1, 101, 1, '2024-06-10 00:00:00.000', '2024-06-11 00:00:00.000', 7, 0.7, 7, 0.7, 0, 0, 0, 0, 0, 0, 1, 1, 1, 50, 60, 70);
)SQL";
}

using RowMap = std::map<std::string, Variant>;

std::vector<RowMap> RowsOf(const std::shared_ptr<Recordset>& rs) {
    std::vector<RowMap> rows;
    if (!rs || rs->RecordCount() == 0) {
        return rows;
    }
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        RowMap row;
        for (long i = 0; i < rs->Fields().Count(); ++i) {
            row[rs->Fields().Item(static_cast<size_t>(i))->Name()] = rs->Value(static_cast<size_t>(i));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

double Num(const RowMap& row, const std::string& field) {
    const Variant& v = row.at(field);
    return v.IsNull() || v.IsEmpty() ? 0 : v.ToDouble();
}
std::string Str(const RowMap& row, const std::string& field) {
    const Variant& v = row.at(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}
bool IsNull(const RowMap& row, const std::string& field) {
    return row.at(field).IsNull();
}

// A report whose criteria were accepted, with readers of its run.
template <class Report>
class Accepted : public AcceptedReport<Report> {
public:
    bool Run(std::shared_ptr<NamedValues> criteria) {
        this->Accept(std::move(criteria));
        this->GetReportData();
        return this->m_Result->Value("OK").ToBoolean();
    }
    std::string Error() const { return this->m_Result->Value("Error").ToString(); }
    std::vector<RowMap> Rows() const { return RowsOf(this->m_rs); }
    std::vector<std::string> Fields() const {
        std::vector<std::string> out;
        for (const auto& item : this->m_Header->Items()) {
            out.push_back(item.template As<NamedValues>()->Value("FColName").ToString());
        }
        return out;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& item : this->m_Header->Items()) {
            out.push_back(item.template As<NamedValues>()->Value("FColCaption").ToString());
        }
        return out;
    }
    std::vector<std::string> TitleTexts() const {
        std::vector<std::string> out;
        for (const auto& item : this->m_Title->Items()) {
            const Variant caption = item.template As<NamedValues>()->GetValue("FCaption");
            out.push_back(caption.IsEmpty() || caption.IsNull() ? std::string() : caption.ToString());
        }
        return out;
    }
};

std::shared_ptr<NamedValues> Criteria(std::initializer_list<std::pair<const char*, Variant>> values) {
    auto c = std::make_shared<NamedValues>();
    for (const auto& [key, value] : values) {
        c->SetValue(key, value);
    }
    return c;
}

std::shared_ptr<NamedValues> Progress(const char* date, const char* bItem = "", const char* eItem = "",
                                      const char* bDept = "", const char* eDept = "") {
    return Criteria({{"OK", true},
                     {"dtpStat", date},
                     {"BItem", bItem},
                     {"EItem", eItem},
                     {"BDept", bDept},
                     {"EDept", eDept}});
}

std::shared_ptr<NamedValues> Detail(int groupBy, const char* to = "2024-06-12") {
    return Criteria({{"OK", true},          {"BBDate", "2024-06-01"}, {"BEDate", to},
                     {"EBDate", "2024-06-01"}, {"EEDate", to},         {"BIcmo", ""},
                     {"EIcmo", ""},          {"BIcmoRpt", ""},         {"EIcmoRpt", ""},
                     {"BDept", ""},          {"EDept", ""},            {"BTeam", ""},
                     {"Eteam", ""},          {"BMachine", ""},         {"EMachine", ""},
                     {"BWorker", ""},        {"EWorker", ""},          {"cboGroupBy", int16_t(groupBy)}});
}

const RowMap* Find(const std::vector<RowMap>& rows, const std::string& field, const std::string& value,
                   int sumSort = 0) {
    for (const RowMap& r : rows) {
        if (Str(r, field) == value && static_cast<int>(Num(r, "FSumSort")) == sumSort) {
            return &r;
        }
    }
    return nullptr;
}

class ProgressReports : public ReportRunFixture {
protected:
    static void SetUpTestSuite() { s_path = CreateSmallDatabase("progress.db", Rows()); }
    void SetUp() override {
        ReportRunFixture::SetUp();
        reportrun::PublishContext(s_path, "CJ");
    }
    static std::string s_path;
};
std::string ProgressReports::s_path;

// ---------------------------------------------------------------- Rpt437

TEST_F(ProgressReports, MonthlyProgressAgreesWithTheHandWorkedFigures) {
    Accepted<Rpt437> report;
    ASSERT_TRUE(report.Run(Progress("2024-06-12"))) << report.Error();
    const auto rows = report.Rows();
    ASSERT_EQ(rows.size(), 3u);
    // P01: due today WORK1 (100), finished today at 14:30 (80 passed); the month 100+50+20; up to
    // today from the calendar's 06-03: planned 100 (WORK2's 06-02 lies before), finished 80+50.
    const RowMap& a = rows[0];
    EXPECT_EQ(Str(a, "FNumber"), "P01");
    const std::map<std::string, double> expectA = {
        {"FQty", 100},        {"FQtyPass", 80},       {"FQtyDiff", 20},        {"FDiffPer", 20},
        {"FQtyM", 170},       {"FQtyMTotal", 100},    {"FQtyPassMTotal", 130}, {"FQtyDiffM", -30},
        {"FDiffPerM", -30},   {"FQtyCu", 10},         {"FQtyPassCu", 8},       {"FQtyMCu", 17},
        {"FQtyMTotalCu", 10}, {"FQtyPassMTotalCu", 13}};
    for (const auto& [field, value] : expectA) {
        EXPECT_DOUBLE_EQ(Num(a, field), value) << field;
    }
    EXPECT_EQ(Str(a, "FUnitNameCu"), "箱");
    // P02: nothing due today; the month 0+40, up to today 40 planned and 20 finished; its
    // production unit lies in another group, so the common-unit figures are the orders' own.
    const RowMap& b = rows[1];
    EXPECT_EQ(Str(b, "FNumber"), "P02");
    EXPECT_DOUBLE_EQ(Num(b, "FQty"), 0);
    EXPECT_DOUBLE_EQ(Num(b, "FDiffPer"), 0);
    EXPECT_DOUBLE_EQ(Num(b, "FQtyM"), 40);
    EXPECT_DOUBLE_EQ(Num(b, "FQtyMTotal"), 40);
    EXPECT_DOUBLE_EQ(Num(b, "FQtyPassMTotal"), 20);
    EXPECT_DOUBLE_EQ(Num(b, "FDiffPerM"), 50);
    EXPECT_DOUBLE_EQ(Num(b, "FQtyMCu"), 0.04);
    EXPECT_TRUE(IsNull(b, "FUnitNameCu"));
    // The total row sums every item row.
    const RowMap& t = rows[2];
    EXPECT_EQ(Num(t, "FSumSort"), 100);
    EXPECT_EQ(Str(t, "FNumber"), "总计");
    EXPECT_EQ(Str(t, "FShortNumber"), "总计");
    for (const char* field : {"FQty", "FQtyPass", "FQtyDiff", "FQtyM", "FQtyMTotal", "FQtyPassMTotal",
                              "FQtyDiffM", "FQtyCu", "FQtyMCu", "FQtyMTotalCu", "FQtyPassMTotalCu"}) {
        EXPECT_NEAR(Num(t, field), Num(a, field) + Num(b, field), 1e-9) << field;
    }
    EXPECT_DOUBLE_EQ(Num(t, "FDiffPerM"), -7.14);
}

TEST_F(ProgressReports, MonthlyProgressBoundsAndColumns) {
    Accepted<Rpt437> report;
    // A workshop bound keeps every item of the month but counts only D02's orders.
    ASSERT_TRUE(report.Run(Progress("2024-06-12", "", "", "D02", "D02"))) << report.Error();
    auto rows = report.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyM"), 70);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQty"), 0);
    EXPECT_DOUBLE_EQ(Num(rows[1], "FQtyM"), 40);
    // An item bound of blanks is no bound; one with a quote reaches SQL as a literal.
    ASSERT_TRUE(report.Run(Progress("2024-06-12", "  ", "P01"))) << report.Error();
    rows = report.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Str(rows[0], "FNumber"), "P01");
    ASSERT_TRUE(report.Run(Progress("2024-06-12", "Z'", ""))) << report.Error();
    EXPECT_EQ(report.Rows().size(), 1u);
    EXPECT_EQ(report.Inputs().itemWhere, " AND i1.FNumber>='Z'''");
    // Two units: 19 columns under the groups of the day, the month and the month to date.
    EXPECT_EQ(report.Fields().size(), 19u);
    EXPECT_EQ(report.Captions()[5], "本日+|+|+|+|+|");
    EXPECT_EQ(report.TitleTexts(),
              (std::vector<std::string>{"统计日期：2024-06-12", "产品代码范围：Z' -- ",
                                        "生产车间范围：所有生产车间"}));
    // A month without task orders: the total row alone.
    ASSERT_TRUE(report.Run(Progress("2024-08-10"))) << report.Error();
    EXPECT_EQ(report.Rows().size(), 1u);
    // A date that is no date fails the run with a message.
    EXPECT_FALSE(report.Run(Progress("12.06.2024")));
    EXPECT_NE(report.Error().find("dtpStat"), std::string::npos);
}

// Two whole-number items, produced in 箱 of 10, whose orders of 2024-06-12 carry fractions: R1
// 2.4 planned and 1.6 finished, R2 1.4 and 0.3. The differences, the total row and the rates come
// from these exact figures; only then are the item rows rounded to their precision.
std::string FractionRows() {
    return R"SQL(
INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('IC', 'UseShortNumber', '0'),
 ('IC', 'DoubleUnit', '1');
INSERT INTO t_MeasureUnit (FMeasureUnitID, FUnitGroupID, FNumber, FName, FCoefficient, FScale) VALUES
 (1, 1, 'PCS', '个', 1, 0), (2, 1, 'BOX', '箱', 10, 0);
INSERT INTO t_ICItem (FItemID, FNumber, FShortNumber, FName, FModel, FUnitGroupID, FUnitID,
  FProductUnitID, FOrderUnitID, FSaleUnitID, FStoreUnitID, FQtyDecimal) VALUES
 (301, 'R1', 'R1', 'A', NULL, 1, 1, 2, 1, 1, 1, 0), (302, 'R2', 'R2', 'B', NULL, 1, 1, 2, 1, 1, 1, 0);
INSERT INTO t_SubMessage (FInterID, FTypeID, FID, FName) VALUES (1, 243, 'LX1', '普通'), (4, 243, 'LX4', '跟踪');
INSERT INTO t_Department (FItemID, FNumber, FShortNumber, FName) VALUES (201, 'D01', 'SD1', '一车间');
INSERT INTO t_Workcalendar (FDay, FDayOfWeek) VALUES ('2024-06-03 00:00:00.000', 1), ('2024-06-12 00:00:00.000', 3);
INSERT INTO ICMO (FInterID, FBillNo, FTranType, FCancellation, FDate, FType, FWorkTypeID, FItemID,
  FUnitID, FQty, FAuxQty, FQtyPass, FAuxQtyPass, FStockQty, FWorkShop, FPlanCommitDate,
  FPlanFinishDate, FFinishDate) VALUES
 (1, 'WORK1', 85, 0, '2024-06-01 00:00:00.000', 1, 1, 301, 1, 2.4, 2.4, 1.6, 1.6, 0, 201, '2024-06-03 00:00:00.000', '2024-06-12 00:00:00.000', '2024-06-12 00:00:00.000'),
 (2, 'WORK2', 85, 0, '2024-06-01 00:00:00.000', 1, 1, 302, 1, 1.4, 1.4, 0.3, 0.3, 0, 201, '2024-06-03 00:00:00.000', '2024-06-12 00:00:00.000', '2024-06-12 00:00:00.000');
)SQL";
}

TEST_F(ProgressReports, MonthlyProgressTotalAndRatesComeFromTheUnroundedFigures) {
    reportrun::PublishContext(CreateSmallDatabase("progress-fractions.db", FractionRows()), "CJ");
    Accepted<Rpt437> report;
    ASSERT_TRUE(report.Run(Progress("2024-06-12"))) << report.Error();
    const auto rows = report.Rows();
    ASSERT_EQ(rows.size(), 3u);
    // The orders lie on the statistics date, so the month and the month to date repeat the day.
    // R1: 2.4 - 1.6 = 0.8 shows as 1 (not 2 - 2), at 0.8 / 2.4 = 33.33 %; R2: 1.1 shows as 1 at
    // 1.1 / 1.4 = 78.57 % (not 100 %); the common unit 0.24, 0.16, 0.14, 0.03 show as 0. The
    // total: 3.8 - 1.9 = 1.9 at 50 % (not 3 - 2 = 1 at 33.33 %), common unit 0.38 and 0.19.
    struct Expected {
        size_t row;
        const char* number;
        double qty, pass, diff, rate, qtyCu, passCu;
    };
    const Expected cases[] = {{0, "R1", 2, 2, 1, 33.33, 0, 0},
                              {1, "R2", 1, 0, 1, 78.57, 0, 0},
                              {2, "总计", 3.8, 1.9, 1.9, 50, 0.38, 0.19}};
    for (const Expected& e : cases) {
        const RowMap& r = rows[e.row];
        SCOPED_TRACE(e.number);
        EXPECT_EQ(Str(r, "FNumber"), e.number);
        const std::map<std::string, double> expect = {
            {"FQty", e.qty},       {"FQtyPass", e.pass},         {"FQtyDiff", e.diff},
            {"FDiffPer", e.rate},  {"FQtyM", e.qty},             {"FQtyMTotal", e.qty},
            {"FQtyPassMTotal", e.pass}, {"FQtyDiffM", e.diff},   {"FDiffPerM", e.rate},
            {"FQtyCu", e.qtyCu},   {"FQtyPassCu", e.passCu},     {"FQtyMCu", e.qtyCu},
            {"FQtyMTotalCu", e.qtyCu}, {"FQtyPassMTotalCu", e.passCu}};
        for (const auto& [field, value] : expect) {
            EXPECT_NEAR(Num(r, field), value, 1e-9) << field;
        }
    }
}

// ---------------------------------------------------------------- Rpt600

TEST_F(ProgressReports, WeeklyRateRunsMondayToSunday) {
    Accepted<Rpt600> report;
    // Wednesday 06-12, Monday 06-10 and Sunday 06-16 share the week 06-10 .. 06-16: P01 WORK1
    // (100, 70 in; WORK5 cancelled and WORK8 of type 571 left out), P02 WORK3 (0, due Sunday
    // 18:00) and WORK6 (40, 10 in).
    for (const char* date : {"2024-06-12", "2024-06-10", "2024-06-16"}) {
        SCOPED_TRACE(date);
        ASSERT_TRUE(report.Run(Progress(date))) << report.Error();
        const auto rows = report.Rows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(Str(rows[0], "FItemNumber"), "P01");
        EXPECT_DOUBLE_EQ(Num(rows[0], "FPlanQty"), 100);
        EXPECT_DOUBLE_EQ(Num(rows[0], "FStockQty"), 70);
        EXPECT_DOUBLE_EQ(Num(rows[0], "FAuxPlanQty"), 10);
        EXPECT_DOUBLE_EQ(Num(rows[0], "FAuxStockQty"), 7);
        EXPECT_DOUBLE_EQ(Num(rows[0], "FFinishPercent"), 0.7);
        EXPECT_DOUBLE_EQ(Num(rows[1], "FPlanQty"), 40);
        EXPECT_DOUBLE_EQ(Num(rows[1], "FAuxPlanQty"), 40);
        EXPECT_DOUBLE_EQ(Num(rows[1], "FFinishPercent"), 0.25);
        EXPECT_TRUE(IsNull(rows[1], "FAuxUnitName"));
        EXPECT_EQ(Str(rows[2], "FItemNumber"), "合计");
        EXPECT_DOUBLE_EQ(Num(rows[2], "FPlanQty"), 140);
        EXPECT_DOUBLE_EQ(Num(rows[2], "FStockQty"), 80);
        EXPECT_DOUBLE_EQ(Num(rows[2], "FAuxPlanQty"), 50);
        EXPECT_DOUBLE_EQ(Num(rows[2], "FAuxStockQty"), 17);
        EXPECT_DOUBLE_EQ(Num(rows[2], "FFinishPercent"), 0.5714);
    }
    // Monday 06-17 starts the next week: WORK7 and the traced WORK4 for P01, and P02's WORK9,
    // planned 0 with 5 stocked in, whose rate is left empty rather than failing the run.
    ASSERT_TRUE(report.Run(Progress("2024-06-17"))) << report.Error();
    const auto rows = report.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FPlanQty"), 1019);
    EXPECT_DOUBLE_EQ(Num(rows[1], "FPlanQty"), 0);
    EXPECT_DOUBLE_EQ(Num(rows[1], "FStockQty"), 5);
    EXPECT_TRUE(IsNull(rows[1], "FFinishPercent"));
    EXPECT_DOUBLE_EQ(Num(rows[2], "FStockQty"), 5);
}

TEST_F(ProgressReports, WeeklyRateIgnoresTheSessionsFirstDayOfTheWeek) {
    const auto criteria = Progress("2024-06-16");
    const std::string batch = Rpt600Batch(Rpt600Batch::InputsOf(*criteria, true)).BuildSql();
    std::vector<std::vector<double>> answers;
    for (const char* first : {"", "SET DATEFIRST 1\r\n", "SET DATEFIRST 3\r\n"}) {
        std::vector<double> planned;
        for (const RowMap& row : RowsOf(MiddleTier::GetRptSchedule(first + batch))) {
            planned.push_back(Num(row, "FPlanQty"));
        }
        answers.push_back(planned);
    }
    EXPECT_EQ(answers[0], (std::vector<double>{100, 40, 140}));
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
}

TEST_F(ProgressReports, WeeklyRateShowsOnlyTheWorkshopsTheUserMaySee) {
    Accepted<Rpt600> report;
    reportrun::PublishContext(s_path, "CJ", 16396);
    ASSERT_TRUE(report.Run(Progress("2024-06-12"))) << report.Error();
    auto rows = report.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FPlanQty"), 100); // WORK1 in D01
    EXPECT_DOUBLE_EQ(Num(rows[1], "FPlanQty"), 0);   // WORK3 in D01; WORK6 lies in D02
    EXPECT_TRUE(IsNull(rows[1], "FFinishPercent"));
    EXPECT_DOUBLE_EQ(Num(rows[2], "FPlanQty"), 100);
    EXPECT_DOUBLE_EQ(Num(rows[2], "FFinishPercent"), 0.7);
    EXPECT_FALSE(report.Inputs().rightsWhere.empty());
}

TEST_F(ProgressReports, WeeklyRateFailsWhenTheRightsCannotBeRead) {
    Accepted<Rpt600> report;
    // A context without a user: the rights lookup fails, and so does the run, with a message.
    ShareProps::Publish("PropsString", "Data={Provider=SQLite;Data Source=" + s_path +
                                           "};SubID=CJ;Language=CHS");
    EXPECT_FALSE(report.Run(Progress("2024-06-12")));
    EXPECT_FALSE(report.Error().empty());
    EXPECT_EQ(report.Rows().size(), 0u);
}

// ---------------------------------------------------------------- Rpt438

TEST_F(ProgressReports, CompletionDetailAgreesWithTheHandWorkedFigures) {
    Accepted<Rpt438> report;
    ASSERT_TRUE(report.Run(Detail(1))) << report.Error();
    const auto rows = report.Rows();
    // P01: lines RPT1/1 (finished 06-10) and RPT1/2 (finished 06-12 16:45, on the last day of
    // the range), each with its subtotal; P02: RPT2/1 and its subtotal; RPT3 is not approved.
    ASSERT_EQ(rows.size(), 7u);
    const RowMap* first = Find(rows, "FIcmoRptBillNo", "RPT1");
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(Num(*first, "FQtyPlan"), 100);
    EXPECT_DOUBLE_EQ(Num(*first, "FAuxQtyPlan"), 10); // by the coefficient alone, not 10 + 5
    EXPECT_DOUBLE_EQ(Num(*first, "FAuxQtyPass"), 6); // 55 / 10 rounded to whole numbers
    EXPECT_DOUBLE_EQ(Num(*first, "FPassPer"), 91.67);
    EXPECT_DOUBLE_EQ(Num(*first, "FLostPer"), 1.67);
    EXPECT_DOUBLE_EQ(Num(*first, "FScrapPer"), 6.67);
    EXPECT_DOUBLE_EQ(Num(*first, "FUsePer"), 53.33);
    EXPECT_DOUBLE_EQ(Num(*first, "FBDateDiff"), 4);
    EXPECT_DOUBLE_EQ(Num(*first, "FEDateDiff"), -2);
    EXPECT_DOUBLE_EQ(Num(*first, "FPassDiff"), 5);
    EXPECT_EQ(Str(*first, "FTeamName"), "一班");
    EXPECT_EQ(Str(*first, "FEDate"), "2024/06/10");
    const RowMap* late = Find(rows, "FEDate", "2024/06/12");
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(IsNull(*late, "FTeamName"));
    // The subtotal of P02's group carries the long name, "+", the date and the label whole.
    const RowMap* sub = Find(rows, "FItemId", "102", 101);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Str(*sub, "FEDate"), LongName() + "+2024/06/11(小计)");
    EXPECT_TRUE(IsNull(*sub, "FQtyPlan"));
    EXPECT_DOUBLE_EQ(Num(*sub, "FScrapPer"), 10);
    EXPECT_DOUBLE_EQ(Num(*sub, "FPassDiff"), 2);
    // Every subtotal sums its group's lines; the total sums the subtotals' hours.
    double finish = 0, ready = 0, fix = 0;
    for (const RowMap& s : rows) {
        if (Num(s, "FSumSort") != 101) {
            continue;
        }
        double qty = 0, hours = 0;
        for (const RowMap& d : rows) {
            if (Num(d, "FSumSort") == 0 && Num(d, "FItemId") == Num(s, "FItemId") &&
                Str(d, "FSortFld") + "(小计)" == Str(s, "FSortFld")) {
                qty += Num(d, "FQtyFinish");
                hours += Num(d, "FFinishTime");
            }
        }
        EXPECT_DOUBLE_EQ(Num(s, "FQtyFinish"), qty);
        EXPECT_DOUBLE_EQ(Num(s, "FFinishTime"), hours);
        finish += Num(s, "FFinishTime");
        ready += Num(s, "FReadyTime");
        fix += Num(s, "FFixTime");
    }
    const RowMap& total = rows.back();
    EXPECT_EQ(Num(total, "FSumSort"), 100);
    EXPECT_DOUBLE_EQ(Num(total, "FFinishTime"), 17);
    EXPECT_DOUBLE_EQ(finish, 17);
    EXPECT_DOUBLE_EQ(Num(total, "FReadyTime"), ready);
    EXPECT_DOUBLE_EQ(Num(total, "FFixTime"), fix);
    EXPECT_DOUBLE_EQ(Num(total, "FUsePer"), 52.31);
    EXPECT_EQ(Str(total, "FShortNumber"), "总计");
}

TEST_F(ProgressReports, CompletionDetailSummaryModes) {
    Accepted<Rpt438> report;
    struct Case {
        int mode;
        const char* field;
        size_t subtotals;
        size_t columns;
    };
    // P01's two lines share task order and workshop; their dates, teams, devices and workers
    // differ (the second line has none of the last three).
    const Case cases[] = {{0, "FBDate", 3, 33}, {1, "FEDate", 3, 33}, {2, "FIcmoBillNo", 2, 32},
                          {3, "FDeptName", 2, 33}, {4, "FTeamName", 3, 33}, {5, "FMachineName", 3, 33},
                          {6, "FWorkerName", 3, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(report.Run(Detail(c.mode))) << report.Error();
        const auto rows = report.Rows();
        size_t subtotals = 0;
        for (const RowMap& r : rows) {
            if (Num(r, "FSumSort") == 101) {
                ++subtotals;
                EXPECT_NE(Str(r, c.field).find("(小计)"), std::string::npos);
            }
        }
        EXPECT_EQ(subtotals, c.subtotals);
        const auto fields = report.Fields();
        EXPECT_EQ(fields.size(), c.columns);
        EXPECT_EQ(fields[5], c.field);
        EXPECT_EQ(report.TitleTexts()[5].empty(), false);
    }
    // By task order the subtotal shows the order's planned quantity once.
    ASSERT_TRUE(report.Run(Detail(2))) << report.Error();
    const std::vector<RowMap> byOrder = report.Rows();
    const RowMap* sub = Find(byOrder, "FItemId", "101", 101);
    ASSERT_NE(sub, nullptr);
    EXPECT_DOUBLE_EQ(Num(*sub, "FQtyPlan"), 100);
    EXPECT_DOUBLE_EQ(Num(*sub, "FPassPer"), 95);
    // The subtotal adds the lines' exact figures: 55 + 40 passed are 9.5 boxes of 10, though
    // the lines show 5.5 rounded up to 6 and 4. Summing the shown lines would say 10 boxes.
    EXPECT_DOUBLE_EQ(Num(*sub, "FQtyPass"), 95);
    EXPECT_DOUBLE_EQ(Num(*sub, "FAuxQtyPass"), 9.5);
    EXPECT_DOUBLE_EQ(Num(*sub, "FAuxPassDiff"), 0.5);
    std::vector<double> shown;
    for (const RowMap& r : byOrder) {
        if (Num(r, "FSumSort") == 0 && Num(r, "FItemId") == 101) {
            shown.push_back(Num(r, "FAuxQtyPass"));
        }
    }
    EXPECT_EQ(shown, (std::vector<double>{6, 4}));
}

TEST_F(ProgressReports, CompletionDetailRefusesAModeOutsideTheList) {
    Accepted<Rpt438> report;
    for (int mode : {-1, 7}) {
        EXPECT_FALSE(report.Run(Detail(mode))) << mode;
        EXPECT_EQ(report.Error(), "请选择汇总依据！");
    }
}

TEST_F(ProgressReports, CompletionDetailBoundsAndRanges) {
    Accepted<Rpt438> report;
    // The range ending the day before leaves out the lines finished on 06-12 and 06-11.
    ASSERT_TRUE(report.Run(Detail(1, "2024-06-10"))) << report.Error();
    // RPT1/1 (06-05 to 06-10) stays, its subtotal and the total; RPT1/2 and RPT2/1 end later.
    EXPECT_EQ(report.Rows().size(), 3u);
    auto criteria = Detail(3);
    criteria->SetValue("BTeam", "BZ01");
    criteria->SetValue("ETeam", "BZ01");
    ASSERT_TRUE(report.Run(criteria)) << report.Error();
    size_t lines = 0;
    for (const RowMap& r : report.Rows()) {
        lines += Num(r, "FSumSort") == 0 ? 1 : 0;
    }
    EXPECT_EQ(lines, 2u); // the team-less line is left out
    EXPECT_NE(report.Inputs().from.find("t_SubMessage t6"), std::string::npos);
    criteria = Detail(6);
    criteria->SetValue("BWorker", " ");
    criteria->SetValue("EWorker", "E01");
    criteria->SetValue("BDept", "D01");
    criteria->SetValue("EDept", "D01");
    ASSERT_TRUE(report.Run(criteria)) << report.Error();
    lines = 0;
    for (const RowMap& r : report.Rows()) {
        lines += Num(r, "FSumSort") == 0 ? 1 : 0;
    }
    EXPECT_EQ(lines, 1u); // RPT1/1: D01 and worker E01
    EXPECT_EQ(report.TitleTexts()[11], "操作工范围：  -- E01");
}

// ---------------------------------------------------------------- the last moment of a day

// The same database with the times of day on the last days of the ranges moved to their last
// moment, stamped by another program between datetime's ticks (past the last one, .997): WORK1
// finished 06-12 23:59:59.998, WORK7 (P01 20) due Sunday 06-16 23:59:59.998, a new WORK10 (P02
// 7) due on the month's last day 06-30 23:59:59.998, and RPT1/2 ended 06-12 23:59:59.998.
class ProgressReportsLastMoment : public ReportRunFixture {
protected:
    static void SetUpTestSuite() {
        s_path = CreateSmallDatabase("progress-last-moment.db", Rows() + R"SQL(
UPDATE ICMO SET FFinishDate = '2024-06-12 23:59:59.998' WHERE FInterID = 1;
UPDATE ICMO SET FPlanFinishDate = '2024-06-16 23:59:59.998' WHERE FInterID = 7;
INSERT INTO ICMO (FInterID, FBillNo, FTranType, FCancellation, FDate, FType, FWorkTypeID, FItemID,
  FUnitID, FQty, FAuxQty, FQtyPass, FAuxQtyPass, FStockQty, FWorkShop, FPlanCommitDate,
  FPlanFinishDate, FFinishDate) VALUES
 (10, 'WORK10', 85, 0, '2024-05-20 00:00:00.000', 1, 1, 102, 1, 7, 0.007, 0, 0, 0, 202, '2024-06-10 00:00:00.000', '2024-06-30 23:59:59.998', NULL);
UPDATE ICMORptEntry SET FWorkEndDate = '2024-06-12 23:59:59.998' WHERE FInterID = 11 AND FEntryID = 2;
)SQL");
    }
    void SetUp() override {
        ReportRunFixture::SetUp();
        reportrun::PublishContext(s_path, "CJ");
    }
    static std::string s_path;
};
std::string ProgressReportsLastMoment::s_path;

TEST_F(ProgressReportsLastMoment, TheLastDayOfEachRangeCountsWhole) {
    Accepted<Rpt437> monthly;
    ASSERT_TRUE(monthly.Run(Progress("2024-06-12"))) << monthly.Error();
    auto rows = monthly.Rows();
    ASSERT_EQ(rows.size(), 3u);
    // P01 finished today 80 and up to today 130, as at 14:30; P02's month takes WORK10: 40 + 7.
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyPass"), 80);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyPassMTotal"), 130);
    EXPECT_DOUBLE_EQ(Num(rows[1], "FQtyM"), 47);

    Accepted<Rpt600> weekly;
    ASSERT_TRUE(weekly.Run(Progress("2024-06-12"))) << weekly.Error();
    rows = weekly.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FPlanQty"), 120); // WORK1 100 and WORK7 20, due Sunday

    Accepted<Rpt438> detail;
    ASSERT_TRUE(detail.Run(Detail(1))) << detail.Error();
    rows = detail.Rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_NE(Find(rows, "FEDate", "2024/06/12"), nullptr);
}

} // namespace
