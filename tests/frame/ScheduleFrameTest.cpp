// The frame of the scheduling and progress reports: their members and display properties,
// the run chain with its one outcome record, the criteria readers that every batch of the
// group uses, and the dialog frame's rule that a refused OK never leaves "OK" True.
#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "platform/files/PathHelper.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/Property.h"
#include "reports/frame/Result.h"
#include "reports/schedule/ScheduleFilterForm.h"
#include "reports/schedule/ScheduleReport.h"
#include "tests/frame/FrameStandIns.h"
#include "tests/frame/TestReport.h"
#include "tests/support/FrameFixture.h"
#include "tests/support/FormFill.h"

#include <QLineEdit>
#include <cstdio>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

// A report of the group whose batch names its criterion, read through the frame's readers.
class TestScheduleReport : public ScheduleReport {
public:
    explicit TestScheduleReport(const char* className)
        : ScheduleReport(ScheduleReport::InfoOf(className)) {}
    std::deque<DialogEnd> dialogEnds;
    int32_t dialogRptId = -1;

protected:
    std::unique_ptr<FilterDialog> CreateFilterDialog() override {
        auto criteria = std::make_shared<NamedValues>();
        criteria->SetValue("BDate", "2026-01-05");
        criteria->SetValue("Seq", int32_t{7});
        DialogEnd end = DialogEnd::Accept;
        if (!dialogEnds.empty()) {
            end = dialogEnds.front();
            dialogEnds.pop_front();
        }
        return std::make_unique<ScriptedDialog>(end, criteria, &dialogRptId);
    }
    void BuildRequest() override {
        AddSingle("日期", "1", "FDate");
        RunCriteria(); // the columns need criteria as the group's reports do
    }
    std::string BuildSql() override {
        return "select " + CriterionDate(RunCriteria(), "BDate") + " as FDate, " +
               std::to_string(CriterionLong(RunCriteria(), "Seq")) + " as FSeq";
    }
};

using ScheduleFrame = FrameFixture;

TEST_F(ScheduleFrame, MembersAndDisplayPropertiesOfEachReport) {
    const std::vector<std::string> frame = {"RptID",  "ExtFirter", "Title",
                                            "Property", "Result", "Header",
                                            "rs",     "ShowFilter", "Refresh",
                                            "GetReportData"};
    struct Case {
        const char* className;
        const char* name;
        int rptProperty;
        std::optional<int> megerType, megerCol;
        std::vector<std::string> ownMembers; // after the frame's, in this order
    };
    const Case cases[] = {
        {"Rpt430", "生产排产表", 6, {}, {}, {"GetRsBySql", "test_firter", "Getdata"}},
        {"Rpt433", "生产物料耗用汇总表", 3, {}, {}, {"test_firter", "Getdata"}},
        {"Rpt437", "月生产进度统计表", 3, {}, {}, {"GetRsBySql"}},
        {"Rpt438", "生产任务单汇报明细表", 6, 4, 8, {"GetRsBySql"}},
        {"Rpt600", "周生产计划完成率", 3, {}, {}, {"GetRsBySql"}}};
    for (const Case& c : cases) {
        auto each = std::make_shared<TestScheduleReport>(c.className);
        std::vector<std::string> members = frame;
        members.insert(members.end(), c.ownMembers.begin(), c.ownMembers.end());
        EXPECT_EQ(each->MemberNames(), members) << c.className;
        EXPECT_TRUE(each->Get("Property").IsNothing()); // no default ExtFirter
        each->Let("ExtFirter", "abc"); // no leading number builds it all the same
        auto record = each->Get("Property").As<NamedValues>();
        ASSERT_TRUE(record) << c.className;
        const Property property = Property::From(*record);
        EXPECT_EQ(property.name, c.name);
        EXPECT_EQ(property.rptProperty, c.rptProperty);
        EXPECT_EQ(property.megerType, c.megerType) << c.className;
        EXPECT_EQ(property.megerCol, c.megerCol) << c.className;
    }
    EXPECT_THROW(ScheduleReport::InfoOf("Rpt405"), AutomationError);
}

TEST_F(ScheduleFrame, RunSendsTheBatchAndWritesTheOutcome) {
    auto report = std::make_shared<TestScheduleReport>("Rpt430");
    report->Call("GetReportData"); // "OK" False: nothing happens
    EXPECT_EQ(windows.log->shows, 0);

    report->Let("ExtFirter", "430");
    report->Call("ShowFilter");
    EXPECT_EQ(report->dialogRptId, 430);
    report->Call("GetReportData");
    ASSERT_EQ(MiddleTierCalls()->batches.size(), 1u);
    EXPECT_EQ(MiddleTierCalls()->batches[0], "select '20260105' as FDate, 7 as FSeq");
    EXPECT_EQ(windows.log->calls,
              (std::vector<std::string>{"Show", "SetMsg:正在连接中间层服务器...",
                                        "SetMsg:正在从服务器读取数据...", "Unload"}));
    auto result = report->Get("Result").As<NamedValues>();
    EXPECT_TRUE(Result::IsOK(*result));
    EXPECT_FALSE(report->Get("rs").IsNothing());

    // Cancel afterwards: "OK" False, the earlier data stays readable, no run.
    report->dialogEnds.push_back(DialogEnd::Cancel);
    report->Call("ShowFilter");
    EXPECT_FALSE(Result::IsOK(*result));
    report->Call("GetReportData");
    EXPECT_EQ(MiddleTierCalls()->batches.size(), 1u);
    EXPECT_FALSE(report->Get("rs").IsNothing());
}

// Getdata writes its outcome into the criteria, never into Result; without criteria it fails
// quietly. A class without test criteria of its own says so in test_firter's error.
TEST_F(ScheduleFrame, TheTestHooksWriteIntoTheCriteria) {
    auto report = std::make_shared<TestScheduleReport>("Rpt433");
    VariantArgs none;
    EXPECT_NO_THROW(report->Invoke("Getdata", CallKind::Method, none));
    EXPECT_TRUE(MiddleTierCalls()->batches.empty());

    report->Let("ExtFirter", "433");
    report->Call("ShowFilter");
    auto criteria = report->Criteria();
    ASSERT_TRUE(criteria);
    Result::SetOK(*criteria, false);
    auto result = report->Get("Result").As<NamedValues>();
    Result::SetOK(*result, false);
    report->Invoke("Getdata", CallKind::Method, none);
    EXPECT_EQ(MiddleTierCalls()->batches.size(), 1u);
    EXPECT_TRUE(Result::IsOK(*criteria));
    EXPECT_FALSE(Result::IsOK(*result));
    EXPECT_FALSE(report->Get("rs").IsNothing());

    VariantArgs args{Variant::FromDate(DateSerial(2026, 1, 1)),
                     Variant::FromDate(DateSerial(2026, 1, 31)), Variant("kept")};
    try {
        report->Invoke("test_firter", CallKind::Method, args);
        ADD_FAILURE() << "test_firter of the frame raised nothing";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.Number(), ErrorNumber::NoSuchMember);
    }
}

TEST_F(ScheduleFrame, RefreshWithoutCriteriaIsAFailedRunThatClosesTheWindow) {
    auto report = std::make_shared<TestScheduleReport>("Rpt438");
    report->Call("Refresh");
    auto result = report->Get("Result").As<NamedValues>();
    EXPECT_FALSE(Result::IsOK(*result));
    EXPECT_FALSE(Result::Error(*result).empty());
    EXPECT_TRUE(MiddleTierCalls()->batches.empty());
    EXPECT_EQ(windows.log->calls.back(), "Unload");
    EXPECT_EQ(windows.log->openWithoutUnload, 0);
    auto header = report->Get("Header").As<ItemList>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Count(), 1); // the columns built before the error stay
}

TEST_F(ScheduleFrame, CriteriaEnterTheBatchOnlyInCheckedForms) {
    NamedValues c;
    c.SetValue("ok", "2024-02-29");
    c.SetValue("notLeap", "2023-02-29");
    c.SetValue("slashes", "2024/01/01");
    c.SetValue("injected", "2024-01-01' or 1=1 --");
    c.SetValue("early", "1700-01-01");
    c.SetValue("name", "O'Brien");
    c.SetValue("n", "12");
    c.SetValue("half", "1.5");
    c.SetValue("tail", "1;drop table t");
    c.SetValue("big", 3.0e10);
    c.SetValue("yes", true);
    c.SetValue("nul", Variant::Null());
    EXPECT_EQ(ScheduleReport::CriterionDate(c, "ok"), "'20240229'");
    for (const char* bad : {"notLeap", "slashes", "injected", "early", "missing", "nul"}) {
        EXPECT_THROW(ScheduleReport::CriterionDate(c, bad), AutomationError) << bad;
    }
    EXPECT_EQ(ScheduleReport::CriterionQuoted(c, "name"), "'O''Brien'");
    EXPECT_EQ(ScheduleReport::CriterionQuoted(c, "missing"), "''");
    EXPECT_EQ(ScheduleReport::CriterionLong(c, "n"), 12);
    EXPECT_EQ(ScheduleReport::CriterionLong(c, "yes"), 1);
    EXPECT_TRUE(ScheduleReport::CriterionBool(c, "yes"));
    EXPECT_TRUE(ScheduleReport::CriterionBool(c, "n"));
    for (const char* bad : {"half", "tail", "big", "missing", "nul", "name"}) {
        EXPECT_THROW(ScheduleReport::CriterionLong(c, bad), AutomationError) << bad;
    }
}

// A dialog of the group whose checks write criteria and then stop as told.
class TestScheduleDialog : public ScheduleFilterForm {
public:
    TestScheduleDialog() : ScheduleFilterForm("frmFilter430") {
        CodeBox box = NewCodeBox(0, ConditionPage());
        (void)box;
    }
    enum class Stop { Accept, Refuse, Raise } stop = Stop::Accept;

protected:
    bool CheckCondition() override {
        m_Result->SetValue("OK", true);
        m_Result->SetValue("BDate", "2026-01-05");
        if (stop == Stop::Raise) {
            RaiseError(ErrorNumber::InvalidProcedureCall, "最小值读取失败");
        }
        return stop == Stop::Accept;
    }
    void ClearCondition() override {}
};

TEST_F(ScheduleFrame, DialogOptionsOfTheGroup) {
    struct Case {
        const char* dialog;
        const char* caption;
        long help;
        const char* illegal;
    };
    const Case cases[] = {{"frmFilter430", "生产排产表", 0, "输入"},
                          {"frmFilter437", "月生产进度统计表", 330108, ""},
                          {"frmFilter438", "生产任务单汇报明细表", 330222, "输入"},
                          {"frmFilter600", "周生产计划完成率", 330287, ""}};
    for (const Case& c : cases) {
        const FilterForm::Options options = ScheduleFilterForm::OptionsOf(c.dialog);
        EXPECT_EQ(options.caption, c.caption);
        EXPECT_EQ(options.helpTopic, c.help);
        EXPECT_EQ(options.illegalCaption, c.illegal);
        EXPECT_EQ(options.cancelName, "cmdCancel");
    }
    EXPECT_THROW(ScheduleFilterForm::OptionsOf("frmFirter405"), AutomationError);
}

TEST_F(ScheduleFrame, RefusedOrFailedChecksNeverLeaveOkTrue) {
    g_dSysDate = DateSerial(2026, 12, 14);
    for (auto stop : {TestScheduleDialog::Stop::Refuse, TestScheduleDialog::Stop::Raise}) {
        TestScheduleDialog dialog;
        dialog.stop = stop;
        dialog.SetRptID(7430);
        dialog.SetFill(FillWith([&](FilterForm& form) {
            dialog.PressOK();
            EXPECT_TRUE(form.isVisible());
            EXPECT_FALSE(Result::IsOK(*dialog.m_Result));
            form.reject();
        }));
        dialog.ShowModal();
        EXPECT_FALSE(Result::IsOK(*dialog.ResultObject()));
    }
    EXPECT_NE(prompter->Last().prompt.find("最小值读取失败"), std::string::npos);

    TestScheduleDialog accepted;
    accepted.SetRptID(7430);
    accepted.SetFill(FillWith([&](FilterForm& form) { accepted.PressOK(); }));
    accepted.ShowModal();
    EXPECT_TRUE(Result::IsOK(*accepted.ResultObject()));
}

} // namespace
