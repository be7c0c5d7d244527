// The scrap statistics report: its condition strings, the layout its grouping boxes choose,
// and runs from its dialog on a database whose figures are worked by hand.
#include "core/MRpt.h"
#include "platform/ado/Field.h"
#include "platform/ado/Fields.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ShareProps.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/FilterForm.h"
#include "reports/frame/ProgressWindow.h"
#include "reports/frame/Property.h"
#include "reports/frame/TitleLine.h"
#include "reports/scrap/Rpt447.h"
#include "reports/scrap/Rpt447Batch.h"
#include "reports/scrap/Rpt447Clauses.h"
#include "reports/scrap/frmFilter447.h"
#include "tests/reports/ReportRunSupport.h"
#include "tests/reports/Rpt447Fixture.h"
#include "tests/support/FormFill.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

// Builds the filter values the clause builder reads. The range is March 2024, every code bound is
// empty and the three option values come from the arguments. As the expected clauses below show,
// an empty bound adds no condition.
std::shared_ptr<NamedValues> Criteria(int mode, int state = 0, int suspend = 0) {
    auto f = std::make_shared<NamedValues>();
    f->SetValue("BDate", "2024-03-01");
    f->SetValue("EDate", "2024-03-31");
    for (const char* key : {"BItemNumber", "EItemNumber", "BPItemNumber", "EPItemNumber",
                            "BCustNumber", "ECustNumber", "BDeptNumber", "EDeptNumber",
                            "BSuplyNumber", "ESuplyNumber"}) {
        f->SetValue(key, "");
    }
    // The options are stored as int16_t. The tests below pass CheckMode as the scope: 0 gives
    // FDeptType=0, 1 gives FDeptType=1, and 2 gives no scope condition at all.
    f->SetValue("CheckState", int16_t(state));
    f->SetValue("CheckMode", int16_t(mode));
    f->SetValue("SuspendState", int16_t(suspend));
    return f;
}

// On the task-order path, state 0, 1 and 2 map to FStatus>0, FStatus in (1,2) and FStatus =3, and
// suspend 1 and 2 map to FSuspend=1 and FSuspend=0. On the subcontract path the suspend value is
// never used, and state 2 tests only FMRPClosed.
TEST(Rpt447Clauses, StatusSuspendAndScopeByModule) {
    struct Case {
        bool subc;
        int state, suspend, mode;
        const char* status;  // expected inside m_sWhere
        const char* suspendText; // "" none
        const char* scope;
    };
    const Case cases[] = {
        {false, 0, 0, 0, "AND t5.FStatus>0 And t5.FCancelLation=0  and (t5.FTranType=85 Or t5.FTranType=571) ", "", "WHERE FDeptType=0"},
        {false, 1, 1, 1, "AND t5.FStatus in (1,2) And t5.FCancelLation=0  and (t5.FTranType=85 Or t5.FTranType=571) ", " AND t5.FSuspend=1 ", "WHERE FDeptType=1"},
        {false, 2, 2, 2, "AND t5.FStatus =3 And t5.FCancelLation=0  and (t5.FTranType=85 Or t5.FTranType=571) ", " AND t5.FSuspend=0 ", ""},
        {true, 1, 1, 1, "AND t5.FStatus>=1 AND t8.FMRPClosed =0 And t5.FCancelLation=0  and t5.FClassTypeID=1007105 ", "", "WHERE FDeptType=1"},
        {true, 2, -1, 1, "AND t8.FMRPClosed =1 And t5.FCancelLation=0  and t5.FClassTypeID=1007105 ", "", "WHERE FDeptType=1"},
        {true, -1, -1, 1, "AND t5.FStatus>0 And t5.FCancelLation=0  and t5.FClassTypeID=1007105 ", "", "WHERE FDeptType=1"},
    };
    for (const Case& c : cases) {
        // Only the path and the state are traced, because together they tell every case of the
        // table apart.
        SCOPED_TRACE(std::to_string(c.subc) + " " + std::to_string(c.state));
        const Rpt447Clauses out =
            Rpt447Clauses::Build(*Criteria(c.mode, c.state, c.suspend), c.subc, true);
        // The end date is turned into an exclusive bound on the next day, so 2024-03-31 becomes
        // t2.FDate<'2024-04-01'. The status clause and the suspend text then follow, each after a
        // CRLF.
        EXPECT_EQ(out.m_sWhere, " AND t2.FDate>='2024-03-01' AND t2.FDate<'2024-04-01'\r\n" +
                                    std::string(c.status) + "\r\n" + c.suspendText);
        EXPECT_EQ(out.m_sScopeWhere, c.scope);
        EXPECT_EQ(out.m_sDeptWhere, "");
        EXPECT_EQ(out.m_sSuplyWhere, "");
    }
}

// The clauses appear in a fixed order: order number, then material, then product. A quote inside a
// code is doubled, so 03'5 becomes '03''5'. Department and supplier bounds go to their own
// strings, both against t6.
TEST(Rpt447Clauses, RangesQuotedAndScopeOutsideItsValuesRefused) {
    auto f = Criteria(2);
    f->SetValue("EItemNumber", "03'5");
    f->SetValue("BPItemNumber", "01.100");
    f->SetValue("BCustNumber", "WO001");
    f->SetValue("BDeptNumber", "D01");
    f->SetValue("ESuplyNumber", "S0009");
    const Rpt447Clauses longCodes = Rpt447Clauses::Build(*f, false, true);
    EXPECT_NE(longCodes.m_sWhere.find(" AND t5.FBillNo>='WO001'\r\n AND t3.FNumber<='03''5'\r\n"
                                      " AND t4.FNumber>='01.100'\r\n"),
              std::string::npos)
        << longCodes.m_sWhere;
    EXPECT_EQ(longCodes.m_sDeptWhere, " AND t6.FNumber>='D01'\r\n");
    EXPECT_EQ(longCodes.m_sSuplyWhere, " AND t6.FNumber<='S0009'\r\n");
    // With the last argument false, the department bound compares FShortNumber instead of FNumber.
    EXPECT_EQ(Rpt447Clauses::Build(*f, false, false).m_sDeptWhere, " AND t6.FShortNumber>='D01'\r\n");

    // A scope outside 0 to 2 is refused, not replaced by an earlier one.
    for (int mode : {-1, 3, 7}) {
        // Any CheckMode outside 0..2 throws AutomationError. No clause is built from a stale or
        // default scope.
        f->SetValue("CheckMode", int16_t(mode));
        EXPECT_THROW(Rpt447Clauses::Build(*f, false, true), AutomationError) << mode;
    }
    // A date that is no date never reaches the batch.
    f->SetValue("CheckMode", int16_t(0));
    // An impossible day with a trailing quote must throw while the clauses are built, before any
    // SQL text is assembled.
    f->SetValue("BDate", "2024-02-30'");
    EXPECT_THROW(Rpt447Clauses::Build(*f, false, true), AutomationError);
}

// The table maps the five boxes and the scope to a layout name and to the count of columns that
// come before the reason pairs. The line box counts only on the subcontract path. A reason on its
// own gives "itemkind", with one more leading column, unless the scope is 2.
TEST(Rpt447Batch, LayoutAndLeadingColumnsByBoxes) {
    struct Case {
        bool subc, dept, order, line, reason;
        int scope;
        const char* layout;
        int leading;
    };
    const Case cases[] = {
        {false, false, false, false, false, 2, "item", 8},
        {false, true, false, false, false, 0, "dept", 12},
        {false, true, true, false, false, 0, "deptmo", 13},
        {false, false, true, false, false, 1, "mo", 10},
        // The task-order path has no order lines.
        {false, false, false, true, false, 0, "item", 8},
        {false, false, false, false, true, 2, "item", 8},
        {false, false, false, false, true, 0, "itemkind", 9},
        {false, true, false, false, true, 0, "dept", 12},
        {false, false, true, false, true, 0, "mo", 10},
        {false, true, true, false, true, 0, "deptmo", 13},
        {true, true, false, true, false, 1, "deptline", 14},
        {true, false, true, true, false, 1, "line", 14},
        {true, true, true, false, false, 1, "deptmo", 13},
        {true, false, false, true, true, 1, "moline", 14},
        {true, true, false, true, true, 1, "deptmoline", 14},
        {true, true, true, true, true, 1, "deptmoline", 14},
        {true, false, false, false, true, 1, "itemkind", 9},
    };
    for (const Case& c : cases) {
        // The brace order is subc, dept, order, line, reason, scope, the same order as the Case
        // fields.
        Rpt447Batch::Grouping g{c.subc, c.dept, c.order, c.line, c.reason, c.scope};
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(Rpt447Batch::Layout(g), c.layout);
        // The leading-column count is only checked for cases with the reason box, where it tells
        // where the reason pairs start.
        if (c.reason) {
            EXPECT_EQ(Rpt447Batch::LeadingColumns(g), c.leading);
        }
        // Every layout fills the whole batch text.
        Rpt447Batch::Inputs in;
        in.grouping = g;
        EXPECT_NO_THROW(Rpt447Batch(in).BuildSql());
    }
}

// A fake recordset supplies just the column names; every column is a Double.
TEST(Rpt447Result, ReasonPairsReadOnlyFromAResultOfTheirShape) {
    auto fields = [](std::vector<std::string> names) {
        auto rs = std::make_shared<Recordset>();
        for (const std::string& n : names) {
            rs->Fields().Append(n, FieldType::Double);
        }
        return rs;
    };
    // The expected shape is the key columns, then one "F<code>" and "F<code>Cu" pair per reason,
    // then FSumSort, FScrapQty and FScrapQtyCu. "F无" is the pair used for entries with no reason.
    auto ok = fields({"FItemID", "FItemNumber", "FR'1", "FR'1Cu", "F无", "F无Cu", "FSumSort",
                      "FScrapQty", "FScrapQtyCu"});
    // The second argument equals the number of key columns in each recordset given here: two in
    // this one and one in the others.
    const std::vector<Rpt447::ReasonPair> pairs = Rpt447::ReasonPairs(ok->Fields(), 2);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].code, "R'1");
    EXPECT_EQ(pairs[1].common, "F无Cu");
    // No reasons at all: no pairs.
    EXPECT_TRUE(Rpt447::ReasonPairs(fields({"FItemID", "FSumSort", "FScrapQty", "FScrapQtyCu"})->Fields(), 1).empty());
    // Any other shape fails the run instead of labelling the wrong columns.
    const std::vector<std::vector<std::string>> wrong = {
        {"FItemID", "FR1", "FR1Cu", "FSumSort", "FScrapQty"},
        {"FItemID", "FR1", "FSumSort", "FScrapQty", "FScrapQtyCu"},
        {"FItemID", "FR1", "FR2Cu", "FSumSort", "FScrapQty", "FScrapQtyCu"},
        {"FSumSort", "FScrapQty", "FScrapQtyCu"},
    };
    // These shapes all fail. One misses FScrapQtyCu, one has an unpaired FR1, one pairs FR1 with
    // FR2Cu, and one has no key column ahead of the totals.
    for (const auto& names : wrong) {
        EXPECT_THROW(Rpt447::ReasonPairs(fields(names)->Fields(), 1), AutomationError);
    }
}

// Runs the real report object, through its filter dialog, against a freshly written fixture
// database.
class Rpt447Run : public ::testing::Test {
protected:
    // The previous progress-window factory is saved here so that TearDown can put it back.
    void SetUp() override {
        reportrun::RegisterRunClasses();
        m_previous = reportrun::UseInstantWindow();
        m_path = (TestProcessFolder() / "rpt447-fixture.db").string();
    }
    // ShareProps is cleared so that shared values from one test do not reach the next.
    void TearDown() override {
        ProgressWindow::SetFactory(std::move(m_previous));
        ShareProps::ClearAll();
    }
    // Rewrites the database file at the same path on every call, then publishes it with the module
    // id. "CJ" and "SUBC" are the ids used in these tests.
    void Open(const std::string& subId, const std::string& extra = {}) {
        CreateRpt447Database(m_path, extra);
        reportrun::PublishContext(m_path, subId);
    }
    // Without ExtFirter the report sets no Property (see the context test below). The dialog
    // callback is registered before ShowFilter so that it handles the dialog that ShowFilter
    // opens.
    ObjectRef Run(const std::function<void(frmFilter447&)>& fill, bool ok = true) {
        ObjectRef report = CreateObject("NorvShopRpt.Rpt447");
        report->Let("ExtFirter", Variant("447"));
        FillNextDialog(report, [fill, ok](FilterForm& form) {
            auto& dialog = static_cast<frmFilter447&>(form);
            // The dates are set before the callback runs, so a fill may still override them; the
            // empty-result test does.
            dialog.DtpBDate->setDate(QDate(2024, 3, 1));
            dialog.DtpEDate->setDate(QDate(2024, 3, 31));
            // An empty function, as in Run({}), leaves the dialog at its defaults apart from the
            // dates.
            if (fill) {
                fill(dialog);
            }
            if (ok) {
                form.PressOK();
            } else {
                form.reject();
            }
        });
        report->Call("ShowFilter");
        report->Call("GetReportData");
        return report;
    }
    static std::shared_ptr<NamedValues> ResultOf(const ObjectRef& report) {
        return report->Get("Result").As<NamedValues>();
    }
    // Header items are 1-based, and each one is rendered as "caption/headSecond=colName". A null
    // header yields an empty list.
    static std::vector<std::string> Columns(const ObjectRef& report) {
        std::vector<std::string> names;
        auto header = report->Get("Header").As<ItemList>();
        for (int i = 1; header && i <= header->Count(); ++i) {
            const ColumnDescriptor c = ColumnDescriptor::From(*header->Item(i).As<NamedValues>());
            names.push_back(c.caption + "/" + c.headSecond + "=" + c.colName);
        }
        return names;
    }
    // The rows as "name=value" of the named fields, joined by "|".
    static std::vector<std::string> Rows(const ObjectRef& report,
                                         const std::vector<std::string>& fields) {
        std::vector<std::string> rows;
        auto rs = report->Get("rs").As<Recordset>();
        // If there is no recordset, or it has no records, the result is an empty vector, so an
        // empty result compares equal to {}.
        if (!rs || rs->RecordCount() == 0) {
            return rows;
        }
        // Reading starts from the first record, wherever the cursor stands.
        rs->MoveFirst();
        while (!rs->IsEOF()) {
            std::string line;
            bool first = true;
            for (const std::string& f : fields) {
                const Variant v = rs->Value(f);
                std::string text;
                // Null and Empty both print as an empty string. Non-string values go through
                // ostream's default format, so 0.6 prints "0.6" and 100 prints "100".
                if (v.IsNull() || v.IsEmpty()) {
                    text = "";
                } else if (v.Type() == VarType::String) {
                    text = v.ToString();
                } else {
                    std::ostringstream out;
                    out << v.ToDouble();
                    text = out.str();
                }
                line += (first ? "" : "|") + text;
                first = false;
            }
            rows.push_back(line);
            rs->MoveNext();
        }
        return rows;
    }
    static std::vector<std::string> FieldNames(const ObjectRef& report) {
        std::vector<std::string> names;
        auto rs = report->Get("rs").As<Recordset>();
        // Unlike the header, recordset fields are 0-based.
        for (long i = 0; rs && i < rs->Fields().Count(); ++i) {
            names.push_back(rs->Fields().Item(static_cast<size_t>(i))->Name());
        }
        return names;
    }

    std::string m_path;
    ProgressWindow::Factory m_previous;
    ScopedScriptedPrompter prompter;
};

// With DoubleUnit on, each quantity has a common-unit twin. 03.501's production unit is BOX, with
// coefficient 10, so 6 pieces show as 0.6. FSumSort 0 marks a detail row, 100 an order subtotal
// and 101 a workshop total.
TEST_F(Rpt447Run, WorkshopsByOrderWithSubtotalsBehindTheirRows) {
    Open("CJ", "INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES "
               "('IC', 'DoubleUnit', '1');");
    // The expected rows leave out the bill dated April, the unchecked bill and WO004, whose status
    // 0 fails FStatus>0.
    ObjectRef report = Run([](frmFilter447& d) {
        d.chkSumByDept->setChecked(true);
        d.chkSumByMO->setChecked(true);
    });
    auto result = ResultOf(report);
    ASSERT_EQ(result->Value("OK"), Variant(true)) << result->Text("Error");
    EXPECT_EQ(Columns(report),
              (std::vector<std::string>{"车间代码$/=FDeptNumber", "车间$/=FDeptName",
                                        "任务单号$/=FMOBillNo", "物料代码$/=FItemNumber",
                                        "物料名称$/=FItemName", "规格型号$/=FItemModel",
                                        "基本计量单位$/=FUnitName", "报废数量(基本)$/=FScrapQty",
                                        "常用计量单位$/=FUnitNameCu",
                                        "报废数量(常用)$/=FScrapQtyCu"}));
    // Workshops only (scope locked to workshops in CJ): S0001's scrap of WO002 is left out.
    EXPECT_EQ(Rows(report, {"FDeptNumber", "FDeptName", "FMOBillNo", "FItemNumber", "FScrapQty",
                            "FScrapQtyCu", "FSumSort"}),
              (std::vector<std::string>{
                  "D01|机加车间|WO001|03.501|6|0.6|0",
                  "D01|机加车间|WO001|03.502|3|3|0",
                  "D01|机加车间|WO001(合计)||9|3.6|100",
                  "D01|机加车间|WO003|03.501|2|0.2|0",
                  "D01|机加车间|WO003(合计)||2|0.2|100",
                  "D01|机加车间(合计)|||11|3.8|101",
                  "D02|装配车间|WO002|03.501|5|0.5|0",
                  "D02|装配车间|WO002(合计)||5|0.5|100",
                  "D02|装配车间(合计)|||5|0.5|101",
              }));
    const Property set = Property::From(*report->Get("Property").As<NamedValues>());
    EXPECT_EQ(set.megerType, 4);
    EXPECT_EQ(set.megerCol, 5);
}

// The 12 key columns match the "dept" layout. The four reasons R1, R'2, R]3 and 无 add 8 fields,
// and FSumSort with the two totals add 3.
TEST_F(Rpt447Run, ReasonPairsReadBackFromTheResult) {
    Open("CJ", "INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES "
               "('IC', 'DoubleUnit', '1');");
    ObjectRef report = Run([](frmFilter447& d) {
        d.chkSumByDept->setChecked(true);
        d.chkSumByReason->setChecked(true);
    });
    auto result = ResultOf(report);
    ASSERT_EQ(result->Value("OK"), Variant(true)) << result->Text("Error");
    const std::vector<std::string> fields = FieldNames(report);
    // Unit and material columns, one pair per reason present (the processing unit's R]3
    // included, though the scope leaves its rows out), FSumSort and the totals.
    ASSERT_EQ(fields.size(), 12u + 8u + 3u);
    // The reason pairs may come in any order, so they are compared as a set.
    const std::vector<std::string> reasons(fields.begin() + 12, fields.end() - 3);
    std::vector<std::string> expected = {"FR'2", "FR'2Cu", "FR1", "FR1Cu", "FR]3", "FR]3Cu",
                                         "F无", "F无Cu"};
    EXPECT_EQ(std::set<std::string>(reasons.begin(), reasons.end()),
              std::set<std::string>(expected.begin(), expected.end()));
    const std::vector<std::string> columns = Columns(report);
    ASSERT_EQ(columns.size(), 9u + 8u);
    // Columns come in pairs. The base-unit column carries the code in its caption, and the
    // common-unit column has an empty caption under the same top heading.
    for (size_t i = 0; i < reasons.size(); i += 2) {
        const std::string code = reasons[i].substr(1);
        EXPECT_EQ(columns[9 + i], "报废原因(" + code + ")+|/数量(基本)=" + reasons[i]);
        EXPECT_EQ(columns[10 + i], "/数量(常用)=" + reasons[i + 1]);
    }
    // For D01 and 03.501: R1 4, R'2 2 (from WO003) and no reason 2 give 8, and 0.8 in boxes. With
    // the reason box, the workshop total is marked 100, not 101.
    EXPECT_EQ(Rows(report, {"FDeptNumber", "FDeptName", "FItemNumber", "FR1", "FR'2", "F无",
                            "FR]3", "FScrapQty", "FR1Cu", "FScrapQtyCu", "FSumSort"}),
              (std::vector<std::string>{
                  "D01|机加车间|03.501|4|2|2|0|8|0.4|0.8|0",
                  "D01|机加车间|03.502|0|3|0|0|3|0|3|0",
                  "D01|机加车间(合计)||4|5|2|0|11|0.4|3.8|100",
                  "D02|装配车间|03.501|5|0|0|0|5|0.5|0.5|0",
                  "D02|装配车间(合计)||5|0|0|0|5|0.5|0.5|100",
              }));

    // In one unit: one column per reason, captioned with its code.
    Open("CJ");
    // Opening again rewrites the database without DoubleUnit, so only base-unit columns remain:
    // five key columns and one column per reason.
    report = Run([](frmFilter447& d) { d.chkSumByReason->setChecked(true); });
    ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << ResultOf(report)->Text("Error");
    const std::vector<std::string> single = Columns(report);
    ASSERT_EQ(single.size(), 5u + 4u);
    for (size_t i = 5; i < single.size(); ++i) {
        const std::string field = single[i].substr(single[i].find("=") + 1);
        EXPECT_EQ(single[i], "报废原因" + field.substr(1) + "$/=" + field);
    }
    // Material rows of the workshops (scope 0): 03.501 8+5, 03.502 3.
    EXPECT_EQ(Rows(report, {"FDeptType", "FItemNumber", "FR1", "FR'2", "F无", "FScrapQty"}),
              (std::vector<std::string>{"0|03.501|9|2|2|13", "0|03.502|0|3|0|3"}));
}

TEST_F(Rpt447Run, SubcontractLinesUnderTheirUnit) {
    Open("SUBC");
    ObjectRef report = Run([](frmFilter447& d) {
        d.chkSumByDept->setChecked(true);
        d.chkSumBySubEntry->setChecked(true);
    });
    auto result = ResultOf(report);
    ASSERT_EQ(result->Value("OK"), Variant(true)) << result->Text("Error");
    EXPECT_EQ(Rows(report, {"FDeptName", "FMOBillNo", "FOrderEntryID", "FItemNumber",
                            "FScrapQty", "FSumSort"}),
              (std::vector<std::string>{
                  "华东五金厂|SC001|1|03.501|3|0",
                  "华东五金厂|SC001|1(合计)||3|102",
                  "华东五金厂|SC001|2|03.501|1|0",
                  "华东五金厂|SC001|2|03.502|2|0",
                  "华东五金厂|SC001|2(合计)||3|102",
                  "华东五金厂|SC001(合计)|||6|100",
                  "华东五金厂(合计)||||6|101",
              }));
    std::vector<std::string> titles;
    auto title = report->Get("Title").As<ItemList>();
    // Title items are 1-based. Each keeps its own index, and the expected list shows 5 coming
    // after 7 and no index 9.
    for (int i = 1; i <= title->Count(); ++i) {
        const TitleLine line = TitleLine::From(*title->Item(i).As<NamedValues>());
        titles.push_back(std::to_string(line.index) + ":" + line.caption);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "0:报废起始日期：2024-03-01", "1:截止日期：2024-03-31",
                          "2:物料代码范围：所有物料", "3:产品代码范围：所有产品",
                          "4:委外订单状态:全部", "6:挂起标志:无",
                          "7:委外订单范围：所有委外订单", "5:报废范围：加工单位报废",
                          "8:加工单位范围：所有加工单位",
                          "10:汇总依据：车间/加工单位+委外订单+订单行号"}));

    // The same lines by reason: the line subtotals (102) behind their lines.
    report = Run([](frmFilter447& d) {
        d.chkSumByDept->setChecked(true);
        d.chkSumBySubEntry->setChecked(true);
        d.chkSumByReason->setChecked(true);
    });
    ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << ResultOf(report)->Text("Error");
    EXPECT_EQ(Rows(report, {"FOrderEntryID", "FItemNumber", "FR1", "FR'2", "F无", "FScrapQty",
                            "FSumSort"}),
              (std::vector<std::string>{"1|03.501|3|0|0|3|0", "1(合计)||3|0|0|3|102",
                                        "2|03.501|0|1|0|1|0", "2|03.502|0|0|2|2|0",
                                        "2(合计)||0|1|2|3|102", "||3|1|2|6|100",
                                        "||3|1|2|6|101"}));
}

// CodeBoxAt(2) and CodeBoxAt(3) are the product bounds, which are compared with the order's
// product and not with the scrapped material. WO002's 03.502 scrap sits at S0001, outside the CJ
// scope.
TEST_F(Rpt447Run, ProductRangeTestsTheOrdersProduct) {
    Open("CJ");
    // WO002 makes 01.101: only its scrap is left, whichever material was scrapped.
    ObjectRef report = Run([](frmFilter447& d) {
        d.CodeBoxAt(2)->setText("01.101");
        d.CodeBoxAt(3)->setText("01.101");
        d.chkSumByMO->setChecked(true);
    });
    ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << ResultOf(report)->Text("Error");
    EXPECT_EQ(Rows(report, {"FMOBillNo", "FItemNumber", "FScrapQty", "FSumSort"}),
              (std::vector<std::string>{"WO002|03.501|5|0", "WO002(合计)||5|100"}));
}

// Each of the 150 reasons gets one entry of quantity 1 on 03.502 under WO001. This tests that the
// columns built from reason codes are not cut short.
TEST_F(Rpt447Run, ManyLongReasonsKeepEveryColumn) {
    // 150 reasons with long codes: the generated statement is far longer than 8000 characters.
    std::string extra;
    for (int i = 0; i < 150; ++i) {
        char code[80];
        // The code is 57 characters long, so it fits the 80-byte buffer.
        std::snprintf(code, sizeof code, "LONG-REASON-%03d-'quoted'-[bracketed]-xxxxxxxxxxxxxxxxxxxx", i);
        std::string quoted;
        for (const char* p = code; *p; ++p) {
            // Quotes are doubled to form a valid SQL literal. The field name checked below keeps
            // the single quotes.
            quoted += *p == '\'' ? std::string("''") : std::string(1, *p);
        }
        extra += "INSERT INTO t_SubMessage (FInterID, FTypeID, FID, FName) VALUES (" +
                 std::to_string(900 + i) + ", 77, '" + quoted + "', 'n');\n";
        extra += "INSERT INTO ICItemScrapEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, "
                 "FICMOInterID, FWorkShop, FScrapReason) VALUES (1, " +
                 std::to_string(100 + i) + ", 502, 10, 1, 1, 1, " + std::to_string(900 + i) + ");\n";
    }
    Open("CJ", extra);
    ObjectRef report = Run([](frmFilter447& d) { d.chkSumByReason->setChecked(true); });
    auto result = ResultOf(report);
    ASSERT_EQ(result->Value("OK"), Variant(true)) << result->Text("Error");
    const std::vector<std::string> fields = FieldNames(report);
    // FDeptType and the material columns, (150 + R1, R'2, R]3, 无) pairs, and three more.
    ASSERT_EQ(fields.size(), 9u + 2u * 154u + 3u);
    EXPECT_EQ(Columns(report).size(), 5u + 154u);
    EXPECT_NE(std::find(fields.begin(), fields.end(),
                        "FLONG-REASON-149-'quoted'-[bracketed]-xxxxxxxxxxxxxxxxxxxx"),
              fields.end());
    // 03.502 in the workshops: 3 (R'2) and 150 × 1.
    EXPECT_EQ(Rows(report, {"FItemNumber", "FScrapQty"}),
              (std::vector<std::string>{"03.501|13", "03.502|153"}));
}

// A January 2023 range matches no bill. The result still succeeds, with no reason pairs, no rows
// and only the five key columns.
TEST_F(Rpt447Run, NoScrapEntryGivesAnEmptyResultAndScopeIsChecked) {
    Open("CJ");
    ObjectRef report = Run([](frmFilter447& d) {
        d.chkSumByReason->setChecked(true);
        d.DtpBDate->setDate(QDate(2023, 1, 1));
        d.DtpEDate->setDate(QDate(2023, 1, 31));
    });
    auto result = ResultOf(report);
    ASSERT_EQ(result->Value("OK"), Variant(true)) << result->Text("Error");
    EXPECT_EQ(FieldNames(report).size(), 9u + 3u);
    EXPECT_EQ(Rows(report, {"FItemNumber"}).size(), 0u);
    EXPECT_EQ(Columns(report).size(), 5u);
}

} // namespace

namespace {

// The module is changed between ShowFilter and GetReportData. The rows still hold task orders
// only, so the run keeps the CJ context it started in.
TEST_F(Rpt447Run, RunFollowsTheModuleOfItsOwnContext) {
    Open("CJ");
    ObjectRef report = CreateObject("NorvShopRpt.Rpt447");
    FillNextDialog(report, [](FilterForm& form) {
        auto& d = static_cast<frmFilter447&>(form);
        d.DtpBDate->setDate(QDate(2024, 3, 1));
        d.DtpEDate->setDate(QDate(2024, 3, 31));
        d.chkSumByMO->setChecked(true);
        form.PressOK();
    });
    report->Call("ShowFilter");
    // Another dialog of the process loads in the subcontracting module before the run.
    g_sSubID = "SUBC";
    report->Call("GetReportData");
    auto result = ResultOf(report);
    ASSERT_EQ(result->Value("OK"), Variant(true)) << result->Text("Error");
    // Detail rows are listed per material, 03.501 with 6 and then 03.502 with 3, under each order.
    EXPECT_EQ(Rows(report, {"FMOBillNo", "FScrapQty", "FSumSort"}),
              (std::vector<std::string>{"WO001|6|0", "WO001|3|0", "WO001(合计)|9|100",
                                        "WO002|5|0", "WO002(合计)|5|100", "WO003|2|0",
                                        "WO003(合计)|2|100"}));
    // Without ExtFirter there is no Property and no "MegerType", and the run still works.
    EXPECT_FALSE(report->Get("Property").As<NamedValues>());
}

} // namespace

namespace {

// An extra order, "WO001 A", is scrapped 7 of 03.502. Both the plain run and the by-reason run
// must place each subtotal directly after its own order's rows.
TEST_F(Rpt447Run, SubtotalsStandBehindTheirOwnRowsWhateverTheNumbers) {
    // "WO001 A" sorts between "WO001" and "WO001(合计)" as text: the subtotals must still
    // follow the rows of their own order.
    Open("CJ", "INSERT INTO ICMO (FInterID, FBillNo, FTranType, FStatus, FDate, FType, "
               "FWorkTypeID, FItemID, FUnitID, FQty, FWorkShop) VALUES "
               "(6, 'WO001 A', 85, 1, '2024-03-01', 1054, 1, 100, 10, 1, 1);"
               "INSERT INTO ICItemScrapEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, "
               "FICMOInterID, FWorkShop, FScrapReason) VALUES (1, 9, 502, 10, 7, 6, 1, 71);");
    for (const bool byReason : {false, true}) {
        SCOPED_TRACE(byReason);
        ObjectRef report = Run([byReason](frmFilter447& d) {
            d.chkSumByMO->setChecked(true);
            d.chkSumByReason->setChecked(byReason);
        });
        ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << ResultOf(report)->Text("Error");
        const std::vector<std::string> rows = Rows(report, {"FMOBillNo", "FScrapQty"});
        ASSERT_GE(rows.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5),
                  (std::vector<std::string>{"WO001|6", "WO001|3", "WO001(合计)|9", "WO001 A|7",
                                            "WO001 A(合计)|7"}));
    }
}

} // namespace

namespace {

// 03.502 gets 3 from the fixture, 8 at 15:30 and 4 at 23:59:59.998, for 15. The 100 at midnight on
// April 1 is excluded by the exclusive next-day bound.
TEST_F(Rpt447Run, RangeTakesTheWholeLastDay) {
    // Bills of the last day's afternoon and of its last moment count, the latter stamped by
    // another program between datetime's ticks (past the last one, .997); one of the next
    // midnight does not.
    Open("CJ", "INSERT INTO ICItemScrap (FInterID, FBillNo, FDate, FStatus) VALUES "
               "(7, 'BF007', '2024-03-31 15:30:00.000', 1), (8, 'BF008', '2024-04-01 00:00:00.000', 1),"
               "(9, 'BF009', '2024-03-31 23:59:59.998', 1);"
               "INSERT INTO ICItemScrapEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, "
               "FICMOInterID, FOrderEntryID, FWorkShop, FSupplyID, FScrapReason) VALUES "
               "(7, 1, 502, 10, 8, 1, 0, 1, 0, 71), (8, 1, 502, 10, 100, 1, 0, 1, 0, 71),"
               "(9, 1, 502, 10, 4, 1, 0, 1, 0, 71);");
    ObjectRef report = Run({});
    ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << ResultOf(report)->Text("Error");
    EXPECT_EQ(Rows(report, {"FItemNumber", "FScrapQty"}),
              (std::vector<std::string>{"03.501|13", "03.502|15"}));
}

TEST_F(Rpt447Run, ReasonsByMaterialAloneFollowTheMaterialsIds) {
    // 03.900 has the smallest id though its code sorts last.
    const std::string extra =
        "INSERT INTO t_ICItem (FItemID, FNumber, FShortNumber, FName, FModel, FUnitGroupID, FUnitID,"
        " FProductUnitID, FOrderUnitID, FSaleUnitID, FStoreUnitID, FQtyDecimal, FPriceDecimal) VALUES"
        " (499, '03.900', 'M900', '垫片', 'W1', 1, 10, 10, 10, 10, 10, 0, 2);"
        "INSERT INTO ICItemScrapEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, FICMOInterID,"
        " FOrderEntryID, FWorkShop, FSupplyID, FScrapReason) VALUES"
        " (1, 10, 499, 10, 4, 1, 0, 1, 0, 71), (6, 10, 499, 10, 5, 1001, 1, 0, 20001, 72);";
    struct Case {
        const char* module;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"CJ", {"03.900|4", "03.501|13", "03.502|3"}},
        {"SUBC", {"03.900|5", "03.501|4", "03.502|2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        Open(c.module, extra);
        ObjectRef report = Run([](frmFilter447& d) { d.chkSumByReason->setChecked(true); });
        ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << ResultOf(report)->Text("Error");
        EXPECT_EQ(Rows(report, {"FItemNumber", "FScrapQty"}), c.rows);
    }
}

} // namespace
