// The task-order issue detail: the middle tier's GetICMOPicking on a small database whose
// figures are worked out by hand from its issue and consumption bills, how every criterion
// reaches it, the report object's title lines, columns and merged columns, and its filter
// dialog's rules and OK checks.
#include "core/MRptPlan.h"
#include "demo/DemoSchema.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/files/IniStore.h"
#include "platform/suite/IcmoPickingQuery.h"
#include "platform/suite/ShareProps.h"
#include "platform/tsql/Session.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/FilterForm.h"
#include "reports/frame/Property.h"
#include "reports/frame/TitleLine.h"
#include "reports/ordersource/frmFirter548.h"
#include "reports/ordersource/frmFirter548Rules.h"
#include "tests/reports/ReportRunSupport.h"
#include "tests/support/CriteriaRecord.h"
#include "tests/support/FormFill.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>

namespace {

// Product P.01 counts in 个 and is made in 盒 of 10. Task orders:
//   WORK001 (1000) released, workshop 一车间, 10 made, 4 stocked in. Plan lines: M.01 2 KG a
//     piece with 10% loss (a set 2.2 KG, 22 planned), M.02 1 a piece (10 planned), and a
//     co-product line that counts for nothing. Issue bills: 15.4 KG M.01 and 8 M.02, a red
//     bill of -2.2 KG M.01, a cancelled bill of 100 M.02. Consumed: 8 KG M.01, 5 M.02.
//     Sets planned: min(22/2.2, 10/1) = 10; picked: min(13.2/2.2, 8/1) = 6 (60%);
//     deducted: min(8/2, 5/1) = 4 (40%).
//   WORK002 (1001) closed, workshop 二车间, 20 made and stocked; M.02 20 planned, 20 issued,
//     20 consumed: 20 sets, 100% and 100%.
//   WORK003 (1002) a repair order (11060), 5 planned, nothing issued.
//   WORK004 (1003) not released: never listed.
//   WORK005 (1004) a subcontract order (1067) at processing unit 供应商甲: 8 planned, 4 issued.
const char* const kFixture = R"SQL(
INSERT INTO t_SystemProfile (FCategory,FKey,FValue) VALUES ('IC','UseShortNumber','0')
INSERT INTO t_SystemProfile (FCategory,FKey,FValue) VALUES ('IC','DoubleUnit','1')
INSERT INTO t_MeasureUnit (FMeasureUnitID,FUnitGroupID,FNumber,FName,FCoefficient) VALUES (1,1,'PCS',N'个',1)
INSERT INTO t_MeasureUnit (FMeasureUnitID,FUnitGroupID,FNumber,FName,FCoefficient) VALUES (2,1,'BOX',N'盒',10)
INSERT INTO t_MeasureUnit (FMeasureUnitID,FUnitGroupID,FNumber,FName,FCoefficient) VALUES (4,2,'KG',N'千克',1)
INSERT INTO t_ICItem (FItemID,FNumber,FShortNumber,FName,FModel,FUnitGroupID,FUnitID,FProductUnitID,FOrderUnitID,FSaleUnitID,FStoreUnitID,FQtyDecimal) VALUES (100,'P.01','P01',N'产品A','A-1',1,1,2,1,1,1,0)
INSERT INTO t_ICItem (FItemID,FNumber,FShortNumber,FName,FModel,FUnitGroupID,FUnitID,FProductUnitID,FOrderUnitID,FSaleUnitID,FStoreUnitID,FQtyDecimal) VALUES (200,'M.01','M01',N'材料一','M-1',2,4,4,4,4,4,2)
INSERT INTO t_ICItem (FItemID,FNumber,FShortNumber,FName,FModel,FUnitGroupID,FUnitID,FProductUnitID,FOrderUnitID,FSaleUnitID,FStoreUnitID,FQtyDecimal) VALUES (201,'M.02','M02',N'材料二','M-2',1,1,1,1,1,1,0)
INSERT INTO t_Department (FItemID,FNumber,FShortNumber,FName) VALUES (10,'D.01','D01',N'一车间')
INSERT INTO t_Department (FItemID,FNumber,FShortNumber,FName) VALUES (11,'D.02','D02',N'二车间')
INSERT INTO t_Supplier (FItemID,FNumber,FShortNumber,FName) VALUES (30,'V.01','V01',N'供应商甲')
INSERT INTO ICMO (FInterID,FBillNo,FStatus,FDate,FType,FWorkTypeID,FItemID,FUnitID,FQty,FStockQty,FWorkShop,FPlanCommitDate,FPlanFinishDate) VALUES (1000,'WORK001',1,'2024-03-01',1054,1,100,1,10,4,10,'2024-03-06','2024-03-10')
INSERT INTO ICMO (FInterID,FBillNo,FStatus,FDate,FType,FWorkTypeID,FItemID,FUnitID,FQty,FStockQty,FWorkShop,FPlanCommitDate,FPlanFinishDate) VALUES (1001,'WORK002',3,'2024-03-30',1054,1,100,1,20,20,11,'2024-04-02','2024-04-09')
INSERT INTO ICMO (FInterID,FBillNo,FStatus,FDate,FType,FWorkTypeID,FItemID,FUnitID,FQty,FWorkShop,FPlanCommitDate,FPlanFinishDate) VALUES (1002,'WORK003',1,'2024-03-30',11060,1,100,1,5,10,'2024-04-03','2024-04-08')
INSERT INTO ICMO (FInterID,FBillNo,FStatus,FDate,FType,FWorkTypeID,FItemID,FUnitID,FQty,FWorkShop,FPlanCommitDate,FPlanFinishDate) VALUES (1003,'WORK004',0,'2024-03-30',1054,1,100,1,7,10,'2024-04-03','2024-04-08')
INSERT INTO ICMO (FInterID,FBillNo,FStatus,FDate,FType,FWorkTypeID,FItemID,FUnitID,FQty,FSupplyID,FPlanCommitDate,FPlanFinishDate) VALUES (1004,'WORK005',2,'2024-03-30',1067,1,100,1,8,30,'2024-04-03','2024-04-08')
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust) VALUES (500,1,1000,200,4,371,2,10,22)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust) VALUES (500,2,1000,201,1,371,1,0,10)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust) VALUES (500,3,1000,201,1,373,1,0,0)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust) VALUES (501,1,1001,201,1,371,1,0,20)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust) VALUES (502,1,1002,201,1,371,1,0,5)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust) VALUES (504,1,1004,201,1,371,1,0,8)
INSERT INTO ICStockBill (FInterID,FBillNo,FTranType,FDate,FRob) VALUES (700,'SOUT1',24,'2024-03-06',1)
INSERT INTO ICStockBill (FInterID,FBillNo,FTranType,FDate,FRob) VALUES (701,'SOUT2',24,'2024-03-07',-1)
INSERT INTO ICStockBill (FInterID,FBillNo,FTranType,FDate,FRob,FCancellation) VALUES (702,'SOUT3',24,'2024-03-07',1,1)
INSERT INTO ICStockBill (FInterID,FBillNo,FTranType,FDate,FRob) VALUES (703,'SOUT4',24,'2024-04-02',1)
INSERT INTO ICStockBill (FInterID,FBillNo,FTranType,FDate,FRob) VALUES (704,'SOUT5',24,'2024-04-03',1)
INSERT INTO ICStockBillEntry (FInterID,FEntryID,FItemID,FUnitID,FQty,FICMOInterID,FPPBomEntryID) VALUES (700,1,200,4,15.4,1000,1)
INSERT INTO ICStockBillEntry (FInterID,FEntryID,FItemID,FUnitID,FQty,FICMOInterID,FPPBomEntryID) VALUES (700,2,201,1,8,1000,2)
INSERT INTO ICStockBillEntry (FInterID,FEntryID,FItemID,FUnitID,FQty,FICMOInterID,FPPBomEntryID) VALUES (701,1,200,4,-2.2,1000,1)
INSERT INTO ICStockBillEntry (FInterID,FEntryID,FItemID,FUnitID,FQty,FICMOInterID,FPPBomEntryID) VALUES (702,1,201,1,100,1000,2)
INSERT INTO ICStockBillEntry (FInterID,FEntryID,FItemID,FUnitID,FQty,FICMOInterID,FPPBomEntryID) VALUES (703,1,201,1,20,1001,1)
INSERT INTO ICStockBillEntry (FInterID,FEntryID,FItemID,FUnitID,FQty,FICMOInterID,FPPBomEntryID) VALUES (704,1,201,1,4,1004,1)
INSERT INTO ICShop_ItemConsume (FInterID,FBillNo,FDate,FICMOInterID,FPPBOMInterID,FItemID) VALUES (800,'CONS1','2024-03-08',1000,500,100)
INSERT INTO ICShop_ItemConsumeEntry (FInterID,FEntryID,FItemID,FUnitID,FPPBomEntryID,FQtyConsume) VALUES (800,1,200,4,1,8)
INSERT INTO ICShop_ItemConsumeEntry (FInterID,FEntryID,FItemID,FUnitID,FPPBomEntryID,FQtyConsume) VALUES (800,2,201,1,2,5)
INSERT INTO ICShop_ItemConsume (FInterID,FBillNo,FDate,FICMOInterID,FPPBOMInterID,FItemID) VALUES (801,'CONS2','2024-04-08',1001,501,100)
INSERT INTO ICShop_ItemConsumeEntry (FInterID,FEntryID,FItemID,FUnitID,FPPBomEntryID,FQtyConsume) VALUES (801,1,201,1,1,20)
)SQL";

// Turns a null or empty Variant into an empty string and any other value into its text, so fields
// and messages compare with plain strings without calling ToString on a missing value.
std::string Text(const Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

// One row of the query's recordset: the task order's bill number, department or processing-unit
// name and unit, then its made, stocked-in and planned-set quantities, sets picked, and the picked
// and deducted percentages.
struct Picking {
    std::string bill, dept, unit;
    double qty, stock, must, pick, pickPer, deductPer;
};

// Copies every row from the first one into Picking values, reading each column by name. A null
// recordset records a test failure and yields no rows, so later size checks fail instead of
// crashing.
std::vector<Picking> Read(const std::shared_ptr<Recordset>& rs) {
    std::vector<Picking> rows;
    if (!rs) {
        ADD_FAILURE() << "no recordset";
        return rows;
    }
    // MoveFirst is called only when there are records; on an empty recordset the loop below finds
    // IsEOF at once and returns no rows.
    if (rs->RecordCount() > 0) {
        rs->MoveFirst();
    }
    while (!rs->IsEOF()) {
        rows.push_back({Text(rs->Value("FICMOBillNo")), Text(rs->Value("FDeptName")),
                        Text(rs->Value("FUnitName")), rs->Value("FQty").ToDouble(),
                        rs->Value("FStockQty").ToDouble(), rs->Value("FQtyMust").ToDouble(),
                        rs->Value("FQtyPick").ToDouble(), rs->Value("FPickQtyPer").ToDouble(),
                        rs->Value("FDeductQtyPer").ToDouble()});
        rs->MoveNext();
    }
    return rows;
}

// Keeps the rows' order, so comparing against an expected list checks both which orders appear and
// their sequence.
std::vector<std::string> Bills(const std::vector<Picking>& rows) {
    std::vector<std::string> bills;
    for (const Picking& row : rows) {
        bills.push_back(row.bill);
    }
    return bills;
}

// Each test gets a fresh in-memory database: the schema first, then the fixture, whose inserts
// need the schema's tables.
class IcmoPicking : public ::testing::Test {
protected:
    void SetUp() override {
        session.Execute(DemoSchemaSql());
        session.Execute(kFixture);
    }
    // Calls the middle tier's query with a fixed first argument and the criteria. It builds its
    // batch and sends it back through the callback, which runs it on this test's session. The
    // returned recordset is read into rows.
    std::vector<Picking> Run(const std::shared_ptr<NamedValues>& criteria) {
        VariantArgs args{Variant("Data={x};SubID=CJ"), Variant(criteria)};
        Variant result = IcmoPickingQuery::Call(
            args, [this](const std::string& batch) { return session.Execute(batch); });
        return Read(result.As<Recordset>());
    }
    tsql::Session session{":memory:"};
};

TEST_F(IcmoPicking, SetsAndPercentagesAgreeWithTheIssueAndConsumptionBills) {
    const std::vector<Picking> rows = Run(Criteria({{"SUBID", "CJ"}}));
    ASSERT_EQ(Bills(rows), (std::vector<std::string>{"WORK001", "WORK002"}));
    const Picking& w1 = rows[0];
    EXPECT_EQ(w1.dept, "一车间");
    EXPECT_EQ(w1.unit, "个");
    EXPECT_DOUBLE_EQ(w1.qty, 10);
    EXPECT_DOUBLE_EQ(w1.stock, 4);
    EXPECT_DOUBLE_EQ(w1.must, 10);
    EXPECT_DOUBLE_EQ(w1.pick, 6);
    EXPECT_DOUBLE_EQ(w1.pickPer, 60);
    EXPECT_DOUBLE_EQ(w1.deductPer, 40);
    const Picking& w2 = rows[1];
    EXPECT_EQ(w2.dept, "二车间");
    EXPECT_DOUBLE_EQ(w2.must, 20);
    EXPECT_DOUBLE_EQ(w2.pick, 20);
    EXPECT_DOUBLE_EQ(w2.pickPer, 100);
    EXPECT_DOUBLE_EQ(w2.deductPer, 100);
}

// UnitMode 1 reports in the product's production unit, 盒 with coefficient 10, so each quantity is
// divided by 10: 10 made gives 1, 4 stocked gives 0.4, 10 sets gives 1 and 6 picked gives 0.6. The
// percentage is a ratio of two divided quantities and stays 60.
TEST_F(IcmoPicking, TheCommonUnitDividesTheQuantitiesNotThePercentages) {
    const std::vector<Picking> rows =
        Run(Criteria({{"UnitMode", int16_t{1}}, {"BCustNumber", "WORK001"}, {"ECustNumber", "WORK001"}}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].unit, "盒");
    EXPECT_DOUBLE_EQ(rows[0].qty, 1);
    EXPECT_DOUBLE_EQ(rows[0].stock, 0.4);
    EXPECT_DOUBLE_EQ(rows[0].must, 1);
    EXPECT_DOUBLE_EQ(rows[0].pick, 0.6);
    EXPECT_DOUBLE_EQ(rows[0].pickPer, 60);
}

// Each case lists the bills expected, in order, for one set of criteria, traced from the fixture:
// WORK001 has status 1, 60% and 40%, starts 03-06 and finishes 03-10. WORK002 has status 3, 100%
// and 100%, and starts 04-02.
TEST_F(IcmoPicking, CriteriaChooseTheOrders) {
    struct Case {
        const char* what;
        std::shared_ptr<NamedValues> criteria;
        std::vector<std::string> bills;
    };
    // An empty end bound leaves that side open, as in the deduction case (90.5 up to anything
    // gives WORK002 alone). The finish range ending 03-10 still includes WORK001, so date bounds
    // are inclusive. BDeptNumber "none" is ignored in SUBC, where the processing unit filters
    // instead. In the first quoted case the text sorts after "WORK001" and before "WORK002". In
    // the second, the apostrophe sorts before every bill number, so nothing remains.
    const Case cases[] = {
        {"closed only", Criteria({{"CheckState", int16_t{2}}}), {"WORK002"}},
        {"released only", Criteria({{"CheckState", int16_t{1}}}), {"WORK001"}},
        {"pick range", Criteria({{"BPick", "50"}, {"EPick", "70"}}), {"WORK001"}},
        {"deduction range", Criteria({{"BDeduct", "90.5"}, {"EDeduct", ""}}), {"WORK002"}},
        {"planned start", Criteria({{"BBeginDate", "2024-04-01"}, {"EBeginDate", "2024-04-30"}}),
         {"WORK002"}},
        {"planned finish", Criteria({{"BFinishDate", "2024-03-01"}, {"EFinishDate", "2024-03-10"}}),
         {"WORK001"}},
        {"workshop", Criteria({{"BDeptNumber", "D.02"}, {"EDeptNumber", "D.02"}}), {"WORK002"}},
        {"short product codes",
         Criteria({{"LongNumber", false}, {"BPItemNumber", "P01"}, {"EPItemNumber", "P01"}}),
         {"WORK001", "WORK002"}},
        {"repair module", Criteria({{"SUBID", "REPM"}}), {"WORK003"}},
        {"subcontracting, by processing unit",
         Criteria({{"SUBID", "SUBC"}, {"BSuplyNumber", "V.01"}, {"BDeptNumber", "none"}}),
         {"WORK005"}},
        // in the database's order of the names: 二车间 before 一车间
        {"by department", Criteria({{"cboSum", int16_t{1}}}), {"WORK002", "WORK001"}},
        // A quote in a text is part of the value, never of the statement.
        {"quoted text", Criteria({{"BCustNumber", "WORK001' OR '1'='1"}}), {"WORK002"}},
        {"quoted text, end", Criteria({{"ECustNumber", "' OR 1=1 --"}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bills(Run(c.criteria)), c.bills);
    }
    // In subcontracting the department column carries the processing unit's name. WORK005 picked 4
    // of 8 planned, so 50%.
    const std::vector<Picking> subc = Run(Criteria({{"SUBID", "SUBC"}}));
    ASSERT_EQ(subc.size(), 1u);
    EXPECT_EQ(subc[0].dept, "供应商甲");
    EXPECT_DOUBLE_EQ(subc[0].pickPer, 50);
    // The repair order has 5 sets planned and no issue bills, so it shows 0 picked rather than
    // being dropped.
    const std::vector<Picking> repair = Run(Criteria({{"SUBID", "REPM"}}));
    ASSERT_EQ(repair.size(), 1u);
    EXPECT_DOUBLE_EQ(repair[0].must, 5);
    EXPECT_DOUBLE_EQ(repair[0].pick, 0);
}

// BuildBatch alone checks every value against the kind its key needs, and throws an
// AutomationError whose number depends on that kind: percentages share one number, dates another,
// and list indexes a third.
TEST_F(IcmoPicking, AValueThatIsNotWhatItsKeyNeedsFailsTheQuery) {
    struct Case {
        const char* key;
        Variant value;
        long number;
    };
    const Case cases[] = {
        {"BPick", ".", 8114},
        {"EPick", "1.2.3", 8114},
        {"BDeduct", "-5", 8114},
        {"EDeduct", "5); DROP TABLE ICMO --", 8114},
        {"BBeginDate", "2024-13-45", 241},
        {"EFinishDate", "'; DELETE FROM ICMO --", 241},
        {"CheckState", "1 OR 1=1", 245},
        {"cboSum", "x", 245},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            IcmoPickingQuery::BuildBatch(*Criteria({{c.key, c.value}}));
            ADD_FAILURE() << "accepted";
        } catch (const AutomationError& error) {
            EXPECT_EQ(error.Number(), c.number);
        }
    }
    // A run with empty criteria still returns the same two orders as the default CJ run, so the
    // refused values never reached the database.
    EXPECT_EQ(Run(Criteria({})).size(), 2u); // the orders are all still there
}

// --- The report object --------------------------------------------------------------------

class IssueDetail : public ::testing::Test {
protected:
    // One file database is shared by the whole suite. Any file left from an earlier run is removed
    // first, so the fixture's inserts do not meet rows already there.
    static void SetUpTestSuite() {
        const std::filesystem::path dir = TestProcessFolder();
        std::filesystem::create_directories(dir);
        s_path = (dir / "issue-detail.db").string();
        std::filesystem::remove(s_path);
        tsql::Session session(s_path);
        session.Execute(DemoSchemaSql());
        session.Execute(kFixture);
    }
    // Registers the report classes and swaps the progress window for one that does not wait,
    // keeping the old factory for TearDown. Deleting the filter INI file keeps dialog values
    // remembered by one test out of the next. The context names the shared database and module CJ.
    void SetUp() override {
        reportrun::RegisterRunClasses();
        m_previous = reportrun::UseInstantWindow();
        std::filesystem::remove(FilterForm::IniFileName());
        reportrun::PublishContext(s_path, "CJ");
    }
    // Restores the saved progress-window factory and clears shared properties, so a test's
    // published context, such as the subcontracting one, does not leak into the next.
    void TearDown() override {
        ProgressWindow::SetFactory(std::move(m_previous));
        ShareProps::ClearAll();
    }
    // Creates the report object by its class name and sets ExtFirter to "548" before any call that
    // needs the filter.
    static ObjectRef NewReport() {
        ObjectRef report = CreateObject("NorvShopRpt.CRpt548");
        report->Let("ExtFirter", Variant("548"));
        return report;
    }
    static std::shared_ptr<NamedValues> Outcome(const ObjectRef& report) {
        return report->Get("Result").As<NamedValues>();
    }
    // Header is a one-based list of column descriptions; each item's FColName is collected in
    // order. A missing header gives an empty list.
    static std::vector<std::string> Fields(const ObjectRef& report) {
        std::vector<std::string> fields;
        auto header = report->Get("Header").As<ItemList>();
        for (long i = 1; header && i <= header->Count(); ++i) {
            fields.push_back(Text(header->Item(i).As<NamedValues>()->Value("FColName")));
        }
        return fields;
    }
    // Title lines are put in their display order by TitleLine::Ordered before their captions are
    // taken.
    static std::vector<std::string> Titles(const ObjectRef& report) {
        std::vector<std::string> lines;
        for (const TitleLine& line : TitleLine::Ordered(*report->Get("Title").As<ItemList>())) {
            lines.push_back(line.caption);
        }
        return lines;
    }
    static int MergeColumns(const ObjectRef& report) {
        return *Property::From(*report->Get("Property").As<NamedValues>()).megerCol;
    }

    static std::string s_path;
    ProgressWindow::Factory m_previous;
    ScopedScriptedPrompter prompter;
};

std::string IssueDetail::s_path;

// Before any criteria the object reports 4 merged columns. The host's criteria then go through
// Filter, with blank dates and codes producing empty ranges such as " -- " and BCustNumber WORK001
// limiting the run to one row.
TEST_F(IssueDetail, TheHostsCriteriaRunWithTitleColumnsAndMergedColumnsOfTheirGrouping) {
    ObjectRef report = NewReport();
    EXPECT_EQ(report->Get("RptID").ToLong(), 548);
    EXPECT_EQ(MergeColumns(report), 4);
    report->Set("Filter", Criteria({{"BBeginDate", "2024-01-01"}, {"EBeginDate", "2024-12-31"},
                                    {"BFinishDate", ""}, {"EFinishDate", ""},
                                    {"BCustNumber", "WORK001"}, {"ECustNumber", ""},
                                    {"BPick", ""}, {"EPick", ""}, {"BDeduct", "0"},
                                    {"EDeduct", "100"}, {"UnitMode", int16_t{0}},
                                    {"cboSum", int16_t{1}}, {"CheckState", int16_t{1}},
                                    {"SuspendState", int16_t{7}}, {"SUBID", "CJ"}}));
    report->Call("GetReportData");
    ASSERT_EQ(Outcome(report)->Value("OK"), Variant(true)) << Text(Outcome(report)->Value("Error"));
    // One caption per criterion in a fixed order. The trailing empty line is part of the expected
    // list.
    EXPECT_EQ(Titles(report),
              (std::vector<std::string>{
                  "计划开工日期范围：2024-01-01 -- 2024-12-31", "计划完工日期范围： -- ",
                  "生产任务单范围：WORK001 -- ", "产品代码范围：所有产品",
                  "生产车间范围：所有生产车间", "领料比例范围：所有", "扣料比例范围：0% -- 100%",
                  "计量单位：基本计量单位", "汇总类型：生产部门+产品", "单据状态：下达", ""}));
    // Grouped by department: the department leads, and the merge takes it in, also though
    // the criteria came through Filter after the object was configured.
    const std::vector<std::string> fields = Fields(report);
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(fields.front(), "FDeptName");
    // Grouping by department (cboSum 1) puts FDeptName first and raises the merge from 4 to 5 to
    // take it in.
    EXPECT_EQ(MergeColumns(report), 5);
    auto rs = report->Get("rs").As<Recordset>();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 1);

    // By product the department follows the planned dates; any other grouping shows none.
    for (const auto& [sum, count, merge] :
         {std::tuple{int16_t{0}, size_t{14}, 4}, std::tuple{int16_t{3}, size_t{13}, 4}}) {
        // Only cboSum changes here: 0 keeps 14 fields with the department after the planned dates,
        // and 3 drops it for 13 fields. Both lead with FItemName and merge 4.
        report->Set("Filter", Criteria({{"cboSum", sum}}));
        report->Call("GetReportData");
        ASSERT_EQ(Outcome(report)->Value("OK"), Variant(true));
        const std::vector<std::string> f = Fields(report);
        EXPECT_EQ(f.size(), count);
        EXPECT_EQ(f.front(), "FItemName");
        EXPECT_EQ(MergeColumns(report), merge);
    }
}

// The invalid percentage fails the query: OK is false, Error carries its text and no recordset is
// kept. A Filter of nothing ends the run with OK false and an empty Error, since there was no
// query to fail.
TEST_F(IssueDetail, AFailedQueryOrNoCriteriaEndTheRunWithoutRows) {
    ObjectRef report = NewReport();
    report->Set("Filter", Criteria({{"BPick", "."}}));
    report->Call("GetReportData");
    EXPECT_EQ(Outcome(report)->Value("OK"), Variant(false));
    EXPECT_FALSE(Text(Outcome(report)->Value("Error")).empty());
    EXPECT_TRUE(report->Get("rs").IsNothing());
    report->Set("Filter", ObjectRef());
    report->Call("GetReportData");
    EXPECT_EQ(Outcome(report)->Value("OK"), Variant(false));
    EXPECT_EQ(Text(Outcome(report)->Value("Error")), "");
}

// The dialog is filled inside FillNextDialog's callback, which runs when ShowFilter opens it. Each
// refused OK leaves the dialog open with the scripted prompter's last message to check, and later
// settings build on the earlier ones. The flag proves the callback reached its final OK.
TEST_F(IssueDetail, TheDialogChecksItsInputAndReturnsEveryCriterion) {
    ObjectRef report = NewReport();
    bool checked = false;
    FillNextDialog(report, [&](FilterForm& form) {
        auto& d = static_cast<frmFirter548&>(form);
        // Outside SUBC the workshop row shows and the processing-unit row keeps its values.
        EXPECT_FALSE(d.lblDept->isHidden());
        EXPECT_TRUE(d.lblSupplier->isHidden());
        // Both date pairs get a valid range first, so the only fault in the first OK is the second
        // pair's start, set after its end.
        for (int pair = 0; pair < 2; ++pair) {
            d.DtpBDate[pair]->setDate(QDate(2024, 1, 1));
            d.DtpEDate[pair]->setDate(QDate(2024, 12, 31));
        }
        d.DtpBDate[1]->setDate(QDate(2025, 1, 1));
        form.PressOK();
        EXPECT_EQ(prompter->Last().prompt, "起始日期不能大于截止日期!");
        // After the refusal the later start is put back to the pair's end date, while the other
        // pair keeps its valid start.
        EXPECT_EQ(d.DtpBDate[1]->date(), QDate(2024, 12, 31));
        EXPECT_EQ(d.DtpBDate[0]->date(), QDate(2024, 1, 1));
        // Box 0 holds BPick, box 11 EDeduct and box 8 BSuplyNumber, as the criteria checked after
        // the dialog closes show.
        d.CodeBoxAt(0)->setText(".");
        form.PressOK();
        EXPECT_EQ(prompter->Last().prompt, "领料比例必须为大于等于零的数!");
        d.CodeBoxAt(0)->setText("12.5");
        d.CodeBoxAt(11)->setText("-5");
        form.PressOK();
        EXPECT_EQ(prompter->Last().prompt, "扣料比例必须为大于等于零的数!");
        // 150 passes, so the deduction check requires only a non-negative number with no upper
        // limit of 100.
        d.CodeBoxAt(11)->setText("150");
        d.CodeBoxAt(8)->setText("V'01");
        form.PressOK(); // an apostrophe in a hidden box is refused too
        EXPECT_NE(prompter->Last().prompt.find("非法字符"), std::string::npos);
        d.CodeBoxAt(8)->setText("V.01");
        // Index 2 of the status list is returned as CheckState 2. It also disables the suspend
        // list, which then yields SuspendState 0.
        d.cboCheckState->setCurrentIndex(2);
        EXPECT_FALSE(d.cboSuspend->isEnabled());
        d.cboSum->setCurrentIndex(1);
        checked = true;
        form.PressOK();
    });
    report->Call("ShowFilter");
    ASSERT_TRUE(checked);
    ASSERT_EQ(Outcome(report)->Value("OK"), Variant(true));
    // SUBID comes from the published context and LongNumber is true by default, although the
    // dialog sets neither. The merge of 5 follows cboSum index 1, as in the Filter run.
    auto criteria = std::dynamic_pointer_cast<ReportObject>(report)->Criteria();
    ASSERT_TRUE(criteria);
    EXPECT_EQ(Text(criteria->Value("BBeginDate")), "2024-01-01");
    EXPECT_EQ(Text(criteria->Value("BPick")), "12.5");
    EXPECT_EQ(Text(criteria->Value("EDeduct")), "150");
    EXPECT_EQ(Text(criteria->Value("BSuplyNumber")), "V.01");
    EXPECT_EQ(criteria->Value("CheckState").ToDouble(), 2);
    EXPECT_EQ(criteria->Value("SuspendState").ToDouble(), 0);
    EXPECT_EQ(Text(criteria->Value("SUBID")), "CJ");
    EXPECT_EQ(criteria->Value("LongNumber"), Variant(true));
    EXPECT_EQ(MergeColumns(report), 5);
    // The criteria became the default scheme, 21 rows in their order, and the INI section
    // holds the boxes as typed.
    {
        // The saved default scheme has 21 keys, in the order listed. These keys are the short
        // names (BPItem, BCust, BSuply), not the criteria's names ending in Number.
        auto rows = GetPlanValues(548, "默认方案");
        ASSERT_TRUE(rows);
        std::vector<std::string> keys;
        for (rows->MoveFirst(); !rows->IsEOF(); rows->MoveNext()) {
            keys.push_back(Text(rows->Value("FKey")));
        }
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "BBeginDate", "EBeginDate", "BFinishDate", "EFinishDate", "BPItem",
                            "EPItem", "BCust", "ECust", "BDept", "EDept", "BSuply", "ESuply",
                            "BPick", "EPick", "BDeduct", "EDeduct", "cboSum", "CheckState",
                            "SuspendState", "UnitMode", "OnlyShowSum"}));
    }
    // The INI section NorvShopRpt548 keeps the text typed into box 8 and the status list's index
    // as text.
    IniStore& ini = IniStore::Instance();
    ini.SetFileName(FilterForm::IniFileName());
    EXPECT_EQ(ini.ReadValue("NorvShopRpt548", "BSuply", "?"), "V.01");
    EXPECT_EQ(ini.ReadValue("NorvShopRpt548", "CheckState", "?"), "2");
}

TEST_F(IssueDetail, InSubcontractingTheProcessingUnitsTakeTheWorkshopsPlace) {
    // Publishing "subc " in lowercase with a trailing space still gives the subcontracting layout:
    // the workshop label and box 6 are hidden, and the processing-unit label and box 9 are shown.
    reportrun::PublishContext(s_path, "subc ");
    ObjectRef report = NewReport();
    FillNextDialog(report, [](FilterForm& form) {
        auto& d = static_cast<frmFirter548&>(form);
        EXPECT_TRUE(d.lblDept->isHidden());
        EXPECT_FALSE(d.lblSupplier->isHidden());
        EXPECT_TRUE(d.CodeBoxAt(6)->isHidden());
        EXPECT_FALSE(d.CodeBoxAt(9)->isHidden());
        for (int pair = 0; pair < 2; ++pair) {
            d.DtpBDate[pair]->setDate(QDate(2024, 1, 1));
            d.DtpEDate[pair]->setDate(QDate(2024, 12, 31));
        }
        // Boxes 6 and 7 (the hidden workshop pair) and box 8 are skipped. Box 8 is then set to
        // V.01, so the processing unit is the only code range.
        for (int i : {0, 1, 2, 3, 4, 5, 9, 10, 11}) {
            d.CodeBoxAt(i)->clear();
        }
        d.CodeBoxAt(8)->setText("V.01");
        // Status index 0 takes every status, which lets WORK005, with status 2, through.
        d.cboCheckState->setCurrentIndex(0);
        form.PressOK();
    });
    report->Call("ShowFilter");
    ASSERT_EQ(Outcome(report)->Value("OK"), Variant(true));
    report->Call("GetReportData");
    ASSERT_EQ(Outcome(report)->Value("OK"), Variant(true)) << Text(Outcome(report)->Value("Error"));
    // The fifth title line names the processing-unit range in place of the workshop range.
    EXPECT_EQ(Titles(report)[4], "加工单位范围：V.01 -- ");
    auto rs = report->Get("rs").As<Recordset>();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 1); // WORK005 at 供应商甲
}

// The lists' remembered indexes that they do not have are told in one message naming the INI
// section and each list; one beyond a list still selects its last entry, text that is no
// number leaves the list as it was.
TEST_F(IssueDetail, ARememberedIndexBeyondAListSelectsItsLastEntryAndIsTold) {
    // A dialog built directly, with only its report id set, reads the section NorvShopRpt548
    // through GetCondition, so that method can be tested without the report object.
    frmFirter548 d;
    d.SetRptID(548);
    IniStore& ini = IniStore::Instance();
    ini.SetFileName(FilterForm::IniFileName());
    // Index 7 on the three-entry status list and 9 on the grouping list are past their ends, and
    // "x" for the suspend list is not a number.
    ini.WriteValue("NorvShopRpt548", "CheckState", "7");
    ini.WriteValue("NorvShopRpt548", "SuspendState", "x");
    ini.WriteValue("NorvShopRpt548", "cboSum", "9");
    prompter->ClearMessages();
    d.GetCondition();
    // 7 falls to the last entry, index 2. That status disables the suspend list, which stays at 0
    // whatever the INI holds.
    EXPECT_EQ(d.cboCheckState->currentIndex(), 2); // 结案
    EXPECT_EQ(d.cboSuspend->currentIndex(), 0);    // locked by the status
    EXPECT_FALSE(d.cboSuspend->isEnabled());
    EXPECT_EQ(d.cboSum->currentIndex(), 1);
    // All three bad values are reported in one message naming the section and each list with its
    // stored text.
    ASSERT_EQ(prompter->Messages().size(), 1u);
    const std::string said = prompter->Last().prompt;
    for (const char* told : {"[NorvShopRpt548]", "cboCheckState=“7”", "cboSum=“9”",
                             "cboSuspend=“x”"}) {
        EXPECT_NE(said.find(told), std::string::npos) << told << "\n" << said;
    }
}

// An empty string passes, since it means an open bound. Otherwise the rule allows only digits with
// at most one point and at least one digit, so "100." and ".5" pass. A lone ".", a sign, spaces,
// an exponent or letters fail.
TEST(IssueDetailRules, PercentagesAreDigitsWithAtMostOnePoint) {
    for (const char* good : {"", "0", "12.5", "150", "100.", ".5"}) {
        EXPECT_TRUE(frmFirter548Rules::IsNonNegativeNumber(good)) << good;
    }
    for (const char* bad : {".", "1.2.3", "-5", " 5", "5 ", "1e3", "abc"}) {
        EXPECT_FALSE(frmFirter548Rules::IsNonNegativeNumber(bad)) << bad;
    }
}

TEST(IssueDetailRules, ThePickerListsTheModulesTaskOrdersOfTheChosenStatus) {
    using frmFirter548Rules::TaskOrderFilter;
    // The first argument picks the statuses: 0 gives (1,2,3), 1 gives (1,2), 2 gives 3, and -1
    // adds no status condition. The second adds FSuspend = 1 for 1 and FSuspend = 0 for 2; with 0
    // it adds nothing. Module CJ excludes types 1067 and 11060, SUBC keeps only 1067 and REPM
    // keeps only 11060.
    EXPECT_EQ(TaskOrderFilter(0, 0, "CJ"),
              " (v1.FCanCellation = 0 AND v1.FStatus in (1,2,3)  AND v1.FType <> 1067 AND "
              "v1.FType <> 11060)");
    EXPECT_EQ(TaskOrderFilter(1, 1, "SUBC"),
              " (v1.FCanCellation = 0 AND v1.FStatus in (1,2)  AND v1.FSuspend = 1  AND "
              "v1.FType = 1067)");
    EXPECT_EQ(TaskOrderFilter(2, 2, "REPM"),
              " (v1.FCanCellation = 0 AND v1.FStatus = 3  AND v1.FSuspend = 0  AND v1.FType = "
              "11060)");
    // Without a status the parenthesis the type condition closes is still opened.
    EXPECT_EQ(TaskOrderFilter(-1, 0, "subc"),
              " (v1.FCanCellation = 0  AND v1.FType <> 1067 AND v1.FType <> 11060)");
    // With 0 the unit-mode list has one entry and with -1 it has two; DestBillTransType(2) returns
    // the text "85,3".
    EXPECT_EQ(frmFirter548Rules::DestBillTransType(2), "85,3");
    EXPECT_EQ(frmFirter548Rules::UnitModeEntries(0).size(), 1u);
    EXPECT_EQ(frmFirter548Rules::UnitModeEntries(-1).size(), 2u);
}

} // namespace
