// The production schedule end to end on the demo database: its dialog (the 90-cycle limit,
// task-order numbers into ids, empty bounds filled from the database, refused OKs never
// leaving "OK" True), the columns by grouping and unit mode with one column per planning
// cycle, the title lines, rows whose subtotals and totals are the sums of their rows, a
// failure while the cycle columns are built, the middle tier's bound lookups and the two test
// hooks.
#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ScheduleQueries.h"
#include "platform/suite/ShareProps.h"
#include "platform/tsql/Session.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/ProgressWindow.h"
#include "reports/frame/RecordText.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleLine.h"
#include "reports/schedule/Rpt430.h"
#include "core/dialogs/frmList.h"
#include "platform/ui/ICListView.h"
#include "reports/schedule/frmFilter430.h"
#include "tests/support/ReportRunFixture.h"
#include "tests/support/FormFill.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <map>

namespace {

// Acts on the list picker once it is up (polled from the event loop that shows it).
void OnNextPicker(std::function<void(frmList*)> act) {
    // Polls every 10 ms because the picker runs its own modal loop and blocks the click that opens
    // it; the timer still fires inside that loop. The shared counter caps the wait at 300 ticks,
    // about three seconds.
    auto tries = std::make_shared<int>(0);
    // Has no parent, so it is freed only by the deleteLater calls in the two branches below. One
    // of them is always reached once a picker shows or the tries run out.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        // Only a visible frmList counts. Any other modal widget, or none, just adds a try.
        if (auto* window = qobject_cast<frmList*>(QApplication::activeModalWidget());
            window != nullptr && window->isVisible()) {
            // Stopped before act runs, so a tick during act's own event processing cannot call act
            // a second time.
            timer->stop();
            timer->deleteLater();
            act(window);
        } else if (++*tries > 300) {
            timer->stop();
            timer->deleteLater();
            // Records a non-fatal failure. The caller goes on, and whatever window is open stays
            // open.
            ADD_FAILURE() << "no list picker came up";
        }
    });
    // Started before the caller clicks the button that opens the picker, so the first ticks
    // usually find nothing and only count.
    timer->start();
}

using AcceptedRpt430 = AcceptedReport<Rpt430>;

// Every test in the suite reads one demo database, created once. Each test's SetUp then publishes
// that database's path as the report context.
class Rpt430Run : public ReportRunFixture {
protected:
    static void SetUpTestSuite() {
        // Runs once for the whole suite, so s_path is set before any test's SetUp uses it.
        s_path = reportrun::CreateDemoDatabase("rpt430-demo.db", 120, 7);
    }
    void SetUp() override {
        ReportRunFixture::SetUp();
        // Must come after the base SetUp, which runs first here.
        reportrun::PublishContext(s_path, "CJ");
    }

    // Opens a fresh session on the demo file for each call. When there are rows, it positions on
    // the first one, so callers can read it without moving.
    static std::shared_ptr<Recordset> Query(const std::string& sql) {
        tsql::Session session(s_path);
        auto rs = session.Execute(sql);
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
        }
        return rs;
    }
    // Returns the first column of the first row, or a default Variant when the query returns no
    // row.
    static Variant Scalar(const std::string& sql) {
        auto rs = Query(sql);
        return rs->RecordCount() == 0 ? Variant() : rs->Value(size_t{0});
    }
    // The first day of the weekly cycle that holds the date.
    static QDate CycleStart(const std::string& date) {
        // The date is spliced into the SQL text. Callers pass fixed yyyy-MM-dd literals only.
        const Variant v = Scalar("SELECT FStartDate FROM t_WoCycle WHERE FCycleName = '周' AND "
                                 "FStartDate <= '" + date + "' AND FEndDate >= '" + date + "'");
        // FStartDate may come back either as text or as a date, so both forms are normalised to
        // yyyy-MM-dd before they become a QDate.
        const std::string text = FormatDateYMD(v.IsString() ? ParseDate(v.ToString()) : v.ToDate());
        return QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd");
    }

    // A Rpt430 whose dialog is filled by `fill` and confirmed; returns it after ShowFilter.
    static ObjectRef Open(const std::function<void(frmFilter430&)>& fill) {
        // Created through automation by name, as a host would create it. ShowFilter later runs the
        // modal dialog, and the queued filler acts on it.
        ObjectRef report = CreateObject("NorvShopRpt.Rpt430");
        report->Let("ExtFirter", "430");
        FillNextDialog(report, [fill](FilterForm& form) {
            auto& dialog = dynamic_cast<frmFilter430&>(form);
            // All six code boxes are cleared, so every bound starts empty unless fill types one.
            // Boxes 2, 4 and 5 are used below for the first department, the first task order and
            // the last task order.
            for (int i = 0; i < 6; ++i) {
                dialog.CodeBoxAt(i)->clear();
            }
            // These defaults come before fill so a test can override them. Group-by index 1 gives
            // the department grouping seen in the first test's title, and index 0 gives SumMode 1.
            dialog.chkDisplayUnLocked->setChecked(true);
            dialog.cmbGroupBy->setCurrentIndex(1);
            fill(dialog);
            // If the dialog is still visible after OK, the OK was refused. Rejecting it lets
            // ShowFilter return, and the refusal prompt stays in the prompter for the test to
            // read.
            dialog.PressOK();
            if (dialog.isVisible()) {
                dialog.reject();
            }
        });
        // Blocks until the filler has closed the dialog.
        report->Call("ShowFilter");
        return report;
    }
    static inline std::string s_path;
};

// With weekly cycles, begin + 89·7 is the start of the 90th cycle and +6 is its last day. Cycles
// counted from day 0: the 90th starts on day 623 and ends on day 629, exactly the limit.
TEST_F(Rpt430Run, NinetyCyclesGiveOneColumnEachAndTotalsThatAreTheSumsOfTheirRows) {
    const QDate begin = CycleStart("2023-06-01");
    const QDate end = begin.addDays(89 * 7 + 6);
    ObjectRef report = Open([&](frmFilter430& d) {
        d.DtpBDate->setDate(begin);
        d.DtpEDate->setDate(end);
    });
    ASSERT_TRUE(Result::IsOK(*ResultOf(report)));
    report->Call("GetReportData");
    ASSERT_TRUE(Result::IsOK(*ResultOf(report))) << Result::Error(*ResultOf(report));

    const auto criteria = CriteriaOf(report);
    // The cycle range is inclusive: start to start+89 gives 90 cycles.
    const int32_t start = criteria->Value("StartCycleSeq").ToLong();
    EXPECT_EQ(criteria->Value("EndCycleSeq").ToLong(), start + 89);
    EXPECT_EQ(criteria->Value("CycleCount").ToLong(), 90);
    const auto columns = Columns(report);
    std::vector<std::string> cycles;
    for (const ColumnDescriptor& c : columns) {
        // Cycle columns are named F followed by the cycle's sequence number. Fixed columns such as
        // FQty have a letter after the F, so this test tells them apart.
        if (c.colName.size() > 1 && c.colName[0] == 'F' && std::isdigit(c.colName[1])) {
            cycles.push_back(c.colName);
        }
    }
    ASSERT_EQ(cycles.size(), 90u);
    // The cycle columns come last, and their captions count from 1 with a leading space.
    // headSecond carries the cycle's start date, here begin plus 89 weeks.
    EXPECT_EQ(columns[columns.size() - 90].caption, " 1");
    EXPECT_EQ(columns.back().caption, " 90");
    EXPECT_EQ(columns.back().headSecond, begin.addDays(89 * 7).toString("yyyy-MM-dd").toStdString());
    // The column name uses the absolute cycle sequence, not the 1-based caption.
    EXPECT_EQ(cycles.front(), "F" + std::to_string(start));

    // Rows: product rows (no FSumSort), department subtotals (110), the total (100).
    auto rs = report->Get("rs").As<Recordset>();
    ASSERT_TRUE(rs);
    ASSERT_GT(rs->RecordCount(), 3);
    // Maps department ids to their dotted codes, so nesting can be tested by code prefix.
    std::map<int, std::string> deptCode;
    auto depts = Query("SELECT FItemID, FNumber FROM t_Item WHERE FItemClassID = 2");
    for (; !depts->IsEOF(); depts->MoveNext()) {
        deptCode[depts->Value("FItemID").ToLong()] = depts->Value("FNumber").ToString();
    }
    struct Row {
        std::string dept;
        double qty;
        std::map<std::string, double> cells;
    };
    std::vector<Row> products, subtotals;
    Row total{};
    int totals = 0;
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        // FWorkShop gives the department of both product and subtotal rows. An id missing from the
        // map yields an empty code through operator[].
        Row row{deptCode[rs->Value("FWorkShop").ToLong()], rs->Value("FQty").ToDouble(), {}};
        for (const std::string& f : cycles) {
            const Variant v = rs->Value(f);
            // An empty cell counts as 0, so cycles without rows add nothing.
            row.cells[f] = v.IsNull() ? 0 : v.ToDouble();
        }
        // A null FSumSort marks a product row and 110 marks a subtotal. Any other value is taken
        // as the total row, which must appear exactly once.
        const Variant kind = rs->Value("FSumSort");
        if (kind.IsNull()) {
            products.push_back(row);
        } else if (kind.ToLong() == 110) {
            subtotals.push_back(row);
        } else {
            ++totals;
            total = row;
            EXPECT_EQ(rs->Value("FDeptName").ToString(), "最终合计");
        }
    }
    EXPECT_EQ(totals, 1);
    // A code is under itself or under any prefix that ends at a dot. "01.01" is under "01", but
    // "010" is not.
    auto under = [](const std::string& code, const std::string& parent) {
        return code == parent || code.rfind(parent + ".", 0) == 0;
    };
    std::map<std::string, int> seen;
    for (const Row& s : subtotals) {
        EXPECT_EQ(++seen[s.dept], 1) << "two subtotals of " << s.dept;
        double qty = 0;
        std::map<std::string, double> cells;
        // A parent's subtotal takes its own rows as well as its children's. In the batch fixture,
        // 生产部 is 9 of its own plus 100 plus 30, which gives 139.
        for (const Row& p : products) {
            if (under(p.dept, s.dept)) {
                qty += p.qty;
                for (const auto& [f, v] : p.cells) {
                    cells[f] += v;
                }
            }
        }
        EXPECT_NEAR(s.qty, qty, 1e-6) << s.dept;
        for (const std::string& f : cycles) {
            EXPECT_NEAR(s.cells.at(f), cells[f], 1e-6) << s.dept << " " << f;
        }
    }
    // The total is checked on the quantity and on the sum over all cycles. Per-cycle totals are
    // checked only through the subtotals.
    double qty = 0, scheduled = 0;
    for (const Row& p : products) {
        qty += p.qty;
        for (const auto& [f, v] : p.cells) {
            scheduled += v;
        }
    }
    EXPECT_NEAR(total.qty, qty, 1e-6);
    double totalScheduled = 0;
    for (const auto& [f, v] : total.cells) {
        totalScheduled += v;
    }
    EXPECT_NEAR(totalScheduled, scheduled, 1e-6);
    // and the database's own figure of the scheduled quantity in those cycles
    const Variant direct = Scalar(
        "SELECT SUM(d.FQtySchedule) FROM t_WoScheduleDetail d JOIN ICMO i ON i.FInterID = d.FInterID "
        "JOIN t_Item t ON t.FItemID = d.FDeptID AND t.FItemClassID = 2 "
        "JOIN t_ICItem p ON p.FItemID = i.FItemID WHERE i.FTranType <> 54 AND d.FSeqID BETWEEN " +
        std::to_string(start) + " AND " + std::to_string(start + 89));
    // Guards against the sums agreeing only because nothing was scheduled.
    EXPECT_GT(scheduled, 0);
    // The direct query runs after GetReportData, so it sees the schedule tables as that run left
    // them. It has no lock filter because Open ticks the show-unlocked box.
    EXPECT_NEAR(scheduled, direct.ToDouble(), 1e-6);

    // the title lines
    const std::vector<std::string> lines = OrderedTitles(report);
    // Empty bounds give the "all" wording. The last line names the planning cycle in use.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "排产起始日期：" + begin.toString("yyyy-MM-dd").toStdString(),
                         "截止日期：" + end.toString("yyyy-MM-dd").toStdString(),
                         "产品代码范围：所有产品", "部门代码范围：所有部门", "汇总依据：部门",
                         "任务单范围：所有生产任务单", "排产周期：周"}));
}

// begin + 90·7 is the first day of the 91st weekly cycle, one over the limit.
TEST_F(Rpt430Run, NinetyOneCyclesAreRefusedAndNothingIsReturned) {
    const QDate begin = CycleStart("2023-06-01");
    ObjectRef report = Open([&](frmFilter430& d) {
        d.DtpBDate->setDate(begin);
        d.DtpEDate->setDate(begin.addDays(90 * 7));
        // Pressing OK here, inside fill, lets the test see the refusal while the dialog is still
        // up. Open then presses OK again and rejects the dialog.
        d.PressOK();
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(Result::IsOK(*d.m_Result));
    });
    EXPECT_EQ(prompter->Last().prompt, Rpt430::TooManyCyclesMessage());
    EXPECT_FALSE(Result::IsOK(*ResultOf(report)));

    // A begin date one day after the end date is refused with its own prompt, whatever the number
    // of cycles.
    ObjectRef reversed = Open([&](frmFilter430& d) {
        d.DtpBDate->setDate(begin.addDays(1));
        d.DtpEDate->setDate(begin);
    });
    EXPECT_EQ(prompter->Last().prompt, "起始日期不能晚于截止日期!");
    EXPECT_FALSE(Result::IsOK(*ResultOf(reversed)));
}

// The lowest bill number among uncancelled orders is used, with its id looked up from that number.
TEST_F(Rpt430Run, TaskOrderNumbersBecomeIdsAndEmptyBoundsTheDatabasesExtremes) {
    const std::string firstBill =
        Scalar("SELECT MIN(FBillNo) FROM ICMO WHERE FCancellation = 0").ToString();
    const int32_t firstId =
        Scalar("SELECT FInterID FROM ICMO WHERE FBillNo = '" + firstBill + "'").ToLong();
    // The same day as both bounds gives a single cycle.
    const QDate day = CycleStart("2024-01-10");
    ObjectRef report = Open([&](frmFilter430& d) {
        d.DtpBDate->setDate(day);
        d.DtpEDate->setDate(day);
        d.CodeBoxAt(4)->setText(QString::fromStdString(firstBill));
        d.CodeBoxAt(2)->setText("01.02");
        d.cmbGroupBy->setCurrentIndex(0);
        d.chkDisplayUnLocked->setChecked(false);
    });
    ASSERT_TRUE(Result::IsOK(*ResultOf(report)));
    const auto c = CriteriaOf(report);
    // The typed number is kept for display, and the Inner value holds the order's id.
    EXPECT_EQ(c->Value("BCustNumber").ToString(), firstBill);
    EXPECT_EQ(c->Value("BCustNumberInner").ToLong(), firstId);
    // The empty end stays empty for display. Its Inner value is filled with the highest
    // uncancelled id.
    EXPECT_EQ(c->Value("ECustNumber").ToString(), "");
    EXPECT_EQ(c->Value("ECustNumberInner").ToLong(),
              Scalar("SELECT MAX(FInterID) FROM ICMO WHERE FCancellation = 0").ToLong());
    // Empty product bounds become the lowest and highest numbers among items with FErpClsID 2.
    EXPECT_EQ(c->Value("BItemNumberInner").ToString(),
              Scalar("SELECT MIN(FNumber) FROM t_ICItem WHERE FErpClsID = 2").ToString());
    EXPECT_EQ(c->Value("EItemNumberInner").ToString(),
              Scalar("SELECT MAX(FNumber) FROM t_ICItem WHERE FErpClsID = 2").ToString());
    EXPECT_EQ(c->Value("BDeptNumberInner").ToString(), "01.02"); // as typed
    EXPECT_EQ(c->Value("EDeptNumberInner").ToString(),
              Scalar("SELECT MAX(FNumber) FROM t_Department").ToString());
    EXPECT_EQ(c->Value("SumMode").ToLong(), 1);
    EXPECT_EQ(c->Value("DisplayUnLocked"), Variant(false));
    EXPECT_EQ(c->Value("CycleCount").ToLong(), 1);
    EXPECT_EQ(c->Value("StartCycleSeq"), c->Value("EndCycleSeq"));

    // An end number that matches no task order refuses OK with a prompt.
    ObjectRef unknown = Open([&](frmFilter430& d) {
        d.DtpBDate->setDate(day);
        d.DtpEDate->setDate(day);
        d.CodeBoxAt(5)->setText("NO-SUCH-ORDER");
    });
    EXPECT_EQ(prompter->Last().prompt, "请输入有效的结束任务单号。");
    EXPECT_FALSE(Result::IsOK(*ResultOf(unknown)));
}

// The picker is opened twice from the same button. The first time row 0 is chosen and confirmed;
// the second time it is closed with cmdExit, which must leave the box as it is.
TEST_F(Rpt430Run, TheTaskOrderPickerPutsTheChosenNumberInTheBox) {
    ObjectRef report = CreateObject("NorvShopRpt.Rpt430");
    std::string listed, picked, afterCancel;
    int shown = 0;
    FillNextDialog(report, [&](FilterForm& form) {
        auto& d = dynamic_cast<frmFilter430&>(form);
        d.CodeBoxAt(5)->setText("WORK-OLD");
        // The poller is armed before the click, since the click does not return until the picker
        // closes.
        OnNextPicker([&](frmList* window) {
            QTableWidget* table = window->findChild<ICListView*>()->Table();
            shown = table->rowCount();
            listed = table->item(0, 0)->text().toStdString();
            window->findChild<ICListView*>()->SelectRows({0});
            window->findChild<QPushButton*>("cmdSelect")->click();
        });
        // Returns only after the picker has closed.
        form.findChild<QToolButton*>("cmdItem(5)")->click();
        picked = d.CodeBoxAt(5)->text().toStdString();
        OnNextPicker([](frmList* window) { window->findChild<QPushButton*>("cmdExit")->click(); });
        form.findChild<QToolButton*>("cmdItem(5)")->click();
        afterCancel = d.CodeBoxAt(5)->text().toStdString();
        // The dialog is closed without OK, so ShowFilter returns without a run.
        form.reject();
    });
    report->Call("ShowFilter");
    // released, uncancelled task orders of type 85 only
    EXPECT_EQ(shown, Scalar("SELECT COUNT(*) FROM ICMO WHERE FCancellation = 0 AND FStatus > 0 "
                            "AND FTranType = 85")
                         .ToLong());
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(picked, listed);
    EXPECT_EQ(afterCancel, listed);
}

// The fixed columns depend on the grouping and on g_lDoubleUnit. Only mode 1 adds the order number
// and planned finish date. Only a doubleUnit of 1 adds the common-unit pair; 0 and -1 give the
// same columns.
TEST_F(Rpt430Run, ColumnsByGroupingAndUnitMode) {
    struct Case {
        int mode;
        int32_t doubleUnit;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {3, 0, {"FItemNumber", "FItemName", "FUnitName", "FQty"}},
        {2, -1, {"FDeptName", "FItemNumber", "FItemName", "FUnitName", "FQty"}},
        {1, 0, {"FDeptName", "FItemNumber", "FItemName", "FUnitName", "FBillNO", "FQty",
                "FPlanFinishDate"}},
        {1, 1, {"FDeptName", "FItemNumber", "FItemName", "FUnitName", "FUnitNameCu", "FBillNO",
                "FQty", "FQtyCu", "FPlanFinishDate"}},
    };
    // The sequence of the weekly cycle that holds 2024-01-10. The range seq to seq+1 gives two
    // cycle columns.
    const int32_t seq = Scalar("SELECT FSeqID FROM t_WoCycle WHERE FCycleName = '周' AND "
                               "FStartDate <= '2024-01-10' AND FEndDate >= '2024-01-10'")
                            .ToLong();
    for (const Case& c : cases) {
        // AcceptedRpt430 takes criteria directly through Accept, so no dialog is shown.
        auto report = std::make_shared<AcceptedRpt430>();
        auto criteria = std::make_shared<NamedValues>();
        criteria->SetValue("SumMode", int32_t(c.mode));
        criteria->SetValue("PlanCycle", "周");
        criteria->SetValue("StartCycleSeq", seq);
        criteria->SetValue("EndCycleSeq", seq + 1);
        criteria->SetValue("BDate", "2024-01-10");
        criteria->SetValue("EDate", "2024-01-20");
        // Wide bounds: "" to "ZZZ" for codes and 0 to 999999 for order ids.
        for (const char* key : {"BDeptNumberInner", "BItemNumberInner"}) {
            criteria->SetValue(key, "");
        }
        for (const char* key : {"EDeptNumberInner", "EItemNumberInner"}) {
            criteria->SetValue(key, "ZZZ");
        }
        criteria->SetValue("BCustNumberInner", int32_t{0});
        criteria->SetValue("ECustNumberInner", int32_t{999999});
        criteria->SetValue("DisplayUnLocked", true);
        report->Accept(criteria);
        // These globals are read by the run, so they are set right before it.
        g_bLongNumber = true;
        g_lDoubleUnit = c.doubleUnit;
        report->Call("GetReportData");
        ASSERT_TRUE(Result::IsOK(*ResultOf(report))) << Result::Error(*ResultOf(report));
        const auto columns = Columns(report);
        // The fixed columns plus the two cycle columns.
        ASSERT_EQ(columns.size(), c.fields.size() + 2) << c.mode;
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(columns[i].colName, c.fields[i]) << c.mode << " " << i;
        }
        EXPECT_EQ(columns[c.fields.size()].colName, "F" + std::to_string(seq));
        EXPECT_EQ(columns[c.fields.size() + 1].caption, " 2");
        // every column the header names is in the rows
        auto rs = report->Get("rs").As<Recordset>();
        // The header and the recordset must agree: each column the header names has to exist as a
        // field.
        for (const ColumnDescriptor& col : columns) {
            EXPECT_NO_THROW(rs->Fields().Item(col.colName)) << col.colName;
        }
        // With the common unit shown, the unit column's captions change to a two-row header.
        if (c.doubleUnit == 1) {
            EXPECT_EQ(columns[3].caption, "计量单位+|");
            EXPECT_EQ(columns[3].headSecond, "基本计量单位");
        }
    }
    // Reset so later tests do not inherit the last case's unit mode.
    g_lDoubleUnit = 0;
}

// The range runs from last-3 to last+2. Cycles last-3 through last exist, and last+1 has no row,
// so finding its start day fails after four cycle columns are built.
TEST_F(Rpt430Run, AFailingCycleStartDayKeepsTheColumnsBuiltBeforeIt) {
    const int32_t last =
        Scalar("SELECT MAX(FSeqID) FROM t_WoCycle WHERE FCycleName = '周'").ToLong();
    // The start date is read as text and parsed before formatting.
    const std::string lastStart = FormatDateYMD(ParseDate(
        Scalar("SELECT FStartDate FROM t_WoCycle WHERE FCycleName = '周' AND FSeqID = " +
               std::to_string(last - 3))
            .ToString()));
    auto report = std::make_shared<AcceptedRpt430>();
    auto criteria = std::make_shared<NamedValues>();
    criteria->SetValue("SumMode", int32_t{3});
    criteria->SetValue("PlanCycle", "周");
    criteria->SetValue("StartCycleSeq", last - 3);
    criteria->SetValue("EndCycleSeq", last + 2);
    criteria->SetValue("BDate", lastStart);
    report->Accept(criteria);
    g_lDoubleUnit = 0;
    report->Call("GetReportData");
    EXPECT_FALSE(Result::IsOK(*ResultOf(report)));
    EXPECT_FALSE(Result::Error(*ResultOf(report)).empty());
    // Mode 3 without the common unit has four fixed columns, as in the cases above, plus the four
    // cycles built before the failure.
    EXPECT_EQ(Columns(report).size(), 4u + 4u); // the fixed columns and four cycles
    EXPECT_TRUE(report->Get("rs").IsNothing());
}

// The first argument picks the table, the second the field and the third an optional condition.
// Going by the matching queries, kind 0 reads ICMO, 2 reads t_Department and 4 reads t_ICItem.
TEST_F(Rpt430Run, BoundLookupsOfTheMiddleTier) {
    VariantArgs min{Variant(int32_t{0}), Variant("FInterID"), Variant("FCancellation=0")};
    EXPECT_EQ(MiddleTier::Call("GetMinValue", min).ToLong(),
              Scalar("SELECT MIN(FInterID) FROM ICMO WHERE FCancellation = 0").ToLong());
    VariantArgs max{Variant(int32_t{2}), Variant("FNumber"), Variant("")};
    EXPECT_EQ(MiddleTier::Call("GetMaxValue", max).ToString(),
              Scalar("SELECT MAX(FNumber) FROM t_Department").ToString());
    VariantArgs none{Variant(int32_t{4}), Variant("FNumber"), Variant("FErpClsID=99")};
    // A condition that matches no row gives Null rather than an error.
    EXPECT_TRUE(MiddleTier::Call("GetMinValue", none).IsNull());
    // Each call here must be refused with an AutomationError: an unknown kind, a field carrying
    // extra SQL text, a condition with a second statement, and a condition ending in a comment.
    for (const auto& [kind, field, condition] :
         std::vector<std::tuple<int32_t, std::string, std::string>>{
             {7, "FNumber", ""},
             {4, "FNumber) FROM ICMO --", ""},
             {4, "FNumber", "1=1; DELETE FROM ICMO"},
             {4, "FNumber", "1=1 --"}}) {
        VariantArgs args{Variant(kind), Variant(field), Variant(condition)};
        EXPECT_THROW(MiddleTier::Call("GetMaxValue", args), AutomationError) << field << condition;
    }
}

// The title lines are written before the cycle columns, so they are complete even though a run
// without cycles fails afterwards.
TEST_F(Rpt430Run, TitleLinesOfRangesWithOneBoundAndOfEachGrouping) {
    struct Case {
        const char* bItem;
        const char* bCust;
        int mode;
        std::string itemLine, custLine, modeLine;
    };
    // A range with only a start bound prints that bound followed by " -- ".
    const Case cases[] = {
        {"P01", "", 3, "产品代码范围：P01 -- ", "任务单范围：所有生产任务单", "汇总依据：产品"},
        {"", "WO1", 1, "产品代码范围：所有产品", "任务单范围: WO1 -- ", "汇总依据：生产任务单"},
    };
    for (const Case& c : cases) {
        auto report = std::make_shared<AcceptedRpt430>();
        auto criteria = std::make_shared<NamedValues>();
        criteria->SetValue("BDate", "2024-01-01");
        criteria->SetValue("EDate", "2024-02-01");
        criteria->SetValue("BItemNumber", c.bItem);
        criteria->SetValue("EItemNumber", "");
        criteria->SetValue("BDeptNumber", "");
        criteria->SetValue("EDeptNumber", "");
        criteria->SetValue("BCustNumber", c.bCust);
        criteria->SetValue("ECustNumber", "");
        criteria->SetValue("SumMode", int32_t(c.mode));
        criteria->SetValue("PlanCycle", "周");
        // This criteria set has no cycle sequence and no Inner bounds.
        report->Accept(criteria); // no cycles given: the run itself fails after the title
        report->Call("GetReportData");
        const std::vector<std::string> lines = OrderedTitles(report);
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[2], c.itemLine);
        EXPECT_EQ(lines[3], "部门代码范围：所有部门");
        EXPECT_EQ(lines[4], c.modeLine);
        EXPECT_EQ(lines[5], c.custLine);
        EXPECT_FALSE(Result::IsOK(*ResultOf(report)));
    }
}

// test_firter takes a begin date, an end date and a message by reference. It replaces the message
// only when it refuses the range.
TEST_F(Rpt430Run, TestHooks) {
    auto report = std::make_shared<AcceptedRpt430>();
    const double begin = DateSerial(2023, 6, 5);
    std::string message = "before";
    // A span of 91 weeks from begin goes past the 90-cycle limit.
    VariantArgs tooMany{Variant::FromDate(begin), Variant::FromDate(begin + 91 * 7), Variant(message)};
    report->Invoke("test_firter", CallKind::Method, tooMany);
    EXPECT_EQ(tooMany[2].ToString(), Rpt430::TooManyCyclesMessage());
    // A refused range leaves the report with no criteria.
    EXPECT_FALSE(report->Criteria());

    // Forty weeks later falls in the 41st cycle, which is why CycleCount is 41.
    VariantArgs fine{Variant::FromDate(begin), Variant::FromDate(begin + 40 * 7), Variant("kept")};
    report->Invoke("test_firter", CallKind::Method, fine);
    EXPECT_EQ(fine[2].ToString(), "kept");
    auto criteria = report->Criteria();
    ASSERT_TRUE(criteria);
    // The hook fills in defaults itself: the product grouping and ordered item bounds taken from
    // the database.
    EXPECT_EQ(criteria->Value("SumMode").ToLong(), 3);
    EXPECT_EQ(criteria->Value("CycleCount").ToLong(), 41);
    EXPECT_LE(criteria->Value("BItemNumberInner").ToString(),
              criteria->Value("EItemNumberInner").ToString());
    EXPECT_TRUE(g_bLongNumber);

    // Getdata writes its outcome into the criteria, not into Result
    VariantArgs none;
    report->Invoke("Getdata", CallKind::Method, none);
    auto rs = report->Get("rs").As<Recordset>();
    ASSERT_TRUE(rs);
    // The criteria's OK flag follows whether the run returned any rows.
    EXPECT_EQ(Result::IsOK(*criteria), rs->RecordCount() > 0);
    // Getdata leaves the report's own Result not OK.
    EXPECT_FALSE(Result::IsOK(*ResultOf(report)));
}

} // namespace
