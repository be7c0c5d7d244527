// The consumption summary end to end on the demo database: its dialog (the work types read from
// the database, the scope and status rules and when they start to act, the criteria it returns,
// the production type remembered by its id, the date check), the columns by unit mode, the
// title lines, rows whose subtotals and total are the sums of their rows, the picker's filter
// and the two test hooks.
#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/files/IniStore.h"
#include "platform/suite/ShareProps.h"
#include "platform/tsql/Session.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/ProgressWindow.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleLine.h"
#include "reports/schedule/Rpt433.h"
#include "reports/schedule/frmFirter433.h"
#include "reports/schedule/frmFirter433Rules.h"
#include "tests/support/ReportRunFixture.h"
#include "tests/support/FormFill.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>
#include <map>

namespace {

using AcceptedRpt433 = AcceptedReport<Rpt433>;

std::shared_ptr<NamedValues> Criteria(int scope) {
    auto c = std::make_shared<NamedValues>();
    c->SetValue("dtpBDate", "2023-06-15");
    c->SetValue("dtpEDate", "2024-06-15");
    c->SetValue("cboStock", int16_t(scope));
    c->SetValue("cboIcmo", int16_t{0});
    c->SetValue("cboSuspend", int16_t{0});
    c->SetValue("cboState", "全部");
    for (const char* key : {"BProc", "EProc", "BItem", "EItem", "BIcmo", "EIcmo", "BDept", "EDept"}) {
        c->SetValue(key, "");
    }
    return c;
}

class Rpt433Run : public ReportRunFixture {
protected:
    static void SetUpTestSuite() { s_path = reportrun::CreateDemoDatabase("rpt433-demo.db", 120, 5); }
    void SetUp() override {
        ReportRunFixture::SetUp();
        reportrun::PublishContext(s_path, "CJ");
    }
    void TearDown() override {
        ReportRunFixture::TearDown();
        g_lDoubleUnit = 0;
    }
    static void Exec(const std::string& sql) {
        tsql::Session session(s_path);
        session.Execute(sql);
    }
    static std::vector<std::string> Column(const std::string& sql) {
        tsql::Session session(s_path);
        auto rs = session.Execute(sql);
        std::vector<std::string> out;
        if (rs->RecordCount() == 0) {
            return out;
        }
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
            out.push_back(rs->Value(size_t{0}).ToString());
        }
        return out;
    }

    // A Rpt433 whose dialog is handed to `fill` once shown; the dialog is closed after it.
    static ObjectRef Open(const std::function<void(frmFirter433&)>& fill) {
        ObjectRef report = CreateObject("NorvShopRpt.Rpt433");
        report->Let("ExtFirter", "433");
        FillNextDialog(report, [fill](FilterForm& form) {
            auto& dialog = dynamic_cast<frmFirter433&>(form);
            fill(dialog);
            if (dialog.isVisible()) {
                dialog.reject();
            }
        });
        report->Call("ShowFilter");
        return report;
    }
    static inline std::string s_path;
};

TEST_F(Rpt433Run, TheScopeForUntiedRequisitionsSwitchesOffProductsAndTaskOrders) {
    std::vector<std::string> types;
    bool enabledAfter = false;
    ObjectRef report = Open([&](frmFirter433& d) {
        EXPECT_EQ(d.m_lLoaded, 1);
        for (int i = 0; i < d.cboState->count(); ++i) {
            types.push_back(d.cboState->itemText(i).toStdString());
        }
        d.cboStock->setCurrentIndex(0);
        d.CodeBoxAt(0)->setText("P1");
        d.CodeBoxAt(4)->setText("WO1");
        d.CodeBoxAt(2)->setText("M1");
        d.cboState->setCurrentIndex(1);
        d.cboSuspend->setCurrentIndex(1);
        d.cboStock->setCurrentIndex(2);
        EXPECT_FALSE(d.cboIcmo->isEnabled());
        EXPECT_FALSE(d.cboState->isEnabled());
        EXPECT_FALSE(d.cboSuspend->isEnabled());
        EXPECT_FALSE(d.CodeBoxAt(5)->isEnabled());
        EXPECT_FALSE(d.findChild<QToolButton*>("cmdItem(4)")->isEnabled());
        EXPECT_TRUE(d.CodeBoxAt(2)->isEnabled());
        // back to another scope: enabled again, the emptied boxes stay empty
        d.cboStock->setCurrentIndex(1);
        enabledAfter = d.cboState->isEnabled() && d.CodeBoxAt(0)->isEnabled() &&
                       d.cboSuspend->isEnabled() && d.CodeBoxAt(0)->text().isEmpty();
        d.cboStock->setCurrentIndex(2);
        d.PressOK();
    });
    std::vector<std::string> expected = {"全部"};
    for (const std::string& name : Column("SELECT FName FROM t_WorkType ORDER BY FInterID")) {
        expected.push_back(name);
    }
    EXPECT_EQ(types, expected);
    EXPECT_TRUE(enabledAfter);
    ASSERT_TRUE(Result::IsOK(*ResultOf(report)));
    const auto c = CriteriaOf(report);
    EXPECT_EQ(c->Value("BProc").ToString(), "");
    EXPECT_EQ(c->Value("BIcmo").ToString(), "");
    EXPECT_EQ(c->Value("BItem").ToString(), "M1");
    EXPECT_EQ(c->Value("cboState").ToString(), "全部");
    EXPECT_EQ(c->Value("cboStock").ToLong(), 2);
    EXPECT_EQ(c->Value("cboIcmo").ToLong(), 0);
    EXPECT_EQ(c->Value("cboSuspend").ToLong(), 0);

    // saved with scope 2, the dialog loads with the product and task-order controls off
    Open([&](frmFirter433& d) {
        EXPECT_EQ(d.cboStock->currentIndex(), 2);
        EXPECT_FALSE(d.CodeBoxAt(0)->isEnabled());
        EXPECT_FALSE(d.cboIcmo->isEnabled());
        d.cboStock->setCurrentIndex(0);
        d.PressOK();
    });
}

TEST_F(Rpt433Run, AClosedStatusSwitchesOffTheSuspendFlag) {
    ObjectRef report = Open([&](frmFirter433& d) {
        d.cboStock->setCurrentIndex(1);
        d.cboSuspend->setCurrentIndex(2);
        d.cboIcmo->setCurrentIndex(2);
        EXPECT_EQ(d.cboSuspend->currentIndex(), 0);
        EXPECT_FALSE(d.cboSuspend->isEnabled());
        // another scope keeps it off while the status is closed
        d.cboStock->setCurrentIndex(0);
        EXPECT_FALSE(d.cboSuspend->isEnabled());
        d.cboIcmo->setCurrentIndex(1);
        EXPECT_TRUE(d.cboSuspend->isEnabled());
        EXPECT_EQ(d.cboSuspend->currentIndex(), 0);
        d.PressOK();
    });
    ASSERT_TRUE(Result::IsOK(*ResultOf(report)));
    EXPECT_EQ(CriteriaOf(report)->Value("cboIcmo").ToLong(), 1);
}

TEST_F(Rpt433Run, TheProductionTypeIsRememberedByItsId) {
    const std::vector<std::string> ids = Column("SELECT FInterID FROM t_WorkType ORDER BY FInterID");
    ASSERT_GE(ids.size(), 2u);
    const std::string second =
        Column("SELECT FName FROM t_WorkType WHERE FInterID = " + ids[1]).front();
    Open([&](frmFirter433& d) {
        d.cboStock->setCurrentIndex(0);
        d.cboState->setCurrentIndex(2);
        d.PressOK();
    });
    IniStore::Instance().SetFileName(FilterForm::IniFileName());
    EXPECT_EQ(IniStore::Instance().ReadValue("NorvShopRpt433", "cboState", ""), ids[1]);
    IniStore::Instance().SetFileName("");
    // the first type goes: the remembered one is still chosen, not the one now in its place
    Exec("DELETE FROM t_WorkType WHERE FInterID = " + ids[0]);
    std::string shown;
    ObjectRef report = Open([&](frmFirter433& d) {
        shown = d.cboState->currentText().toStdString();
        d.PressOK();
    });
    Exec("INSERT INTO t_WorkType (FInterID, FName) VALUES (" + ids[0] + ", '普通生产')");
    EXPECT_EQ(shown, second);
    EXPECT_EQ(CriteriaOf(report)->Value("cboState").ToString(), second);
}

TEST_F(Rpt433Run, AStartDateAfterTheEndIsRefused) {
    bool open = false;
    ObjectRef report = Open([&](frmFirter433& d) {
        d.DtpBDate->setDate(QDate(2024, 5, 2));
        d.DtpEDate->setDate(QDate(2024, 5, 1));
        d.PressOK();
        open = d.isVisible();
    });
    EXPECT_TRUE(open);
    EXPECT_FALSE(Result::IsOK(*ResultOf(report)));
    ASSERT_FALSE(prompter->Messages().empty());
    EXPECT_EQ(prompter->Last().prompt, "起始日期不能大于截止日期!");
}

TEST_F(Rpt433Run, ColumnsByUnitModeAndRowsThatAddUp) {
    for (int32_t mode : {1, 0, -1}) {
        auto report = std::make_shared<AcceptedRpt433>();
        report->Accept(Criteria(0));
        g_bLongNumber = false; // the code columns show the long codes all the same
        g_lDoubleUnit = mode;
        report->Call("GetReportData");
        auto result = report->Get("Result").As<NamedValues>();
        ASSERT_TRUE(Result::IsOK(*result)) << Result::Error(*result);
        const std::vector<std::string> fields = ColumnNames(report);
        const std::vector<std::string> two = {
            "FNumber", "FName", "FModel", "FUnitName", "FUnitNameCu", "FChildNumber", "FChildName",
            "FChildModel", "FChildUnitName", "FChildUnitNameCu", "FQty", "FQtyCu", "FQtyUse",
            "FQtyUseCu", "FUseAver", "FUseAverCu"};
        const std::vector<std::string> one = {
            "FNumber", "FName", "FModel", "FUnitName", "FChildNumber", "FChildName", "FChildModel",
            "FChildUnitName", "FQty", "FQtyUse", "FUseAver"};
        EXPECT_EQ(fields, mode == 1 ? two : one) << mode;

        auto rs = report->Get("rs").As<Recordset>();
        ASSERT_TRUE(rs);
        std::map<std::string, double> use, subUse;
        double total = -1, rows = 0;
        int details = 0;
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
            const int kind = rs->Value("FSumSort").ToLong();
            const Variant number = rs->Value("FNumber");
            const std::string key = number.IsNull() ? "" : number.ToString();
            if (kind == 0) {
                ++details;
                use[key] += rs->Value("FQtyUse").ToDouble();
                rows += rs->Value("FQtyUse").ToDouble();
            } else if (kind == 110) {
                subUse[key.substr(0, key.rfind('('))] = rs->Value("FQtyUse").ToDouble();
            } else {
                EXPECT_EQ(key, "总计");
                EXPECT_EQ(rs->Value("FRow").ToLong(), 10);
                total = rs->Value("FQtyUse").ToDouble();
            }
        }
        EXPECT_GT(details, 10);
        ASSERT_EQ(use.size(), subUse.size());
        for (const auto& [key, value] : use) {
            EXPECT_NEAR(subUse[key], value, 1e-6) << key;
        }
        EXPECT_NEAR(total, rows, 1e-6);
    }
    g_bLongNumber = true;
}

TEST_F(Rpt433Run, TitleLines) {
    auto report = std::make_shared<AcceptedRpt433>();
    auto criteria = Criteria(2);
    criteria->SetValue("BProc", "P01");
    criteria->SetValue("BDept", "01");
    criteria->SetValue("EDept", "03");
    criteria->SetValue("cboIcmo", int16_t{2});
    criteria->SetValue("cboSuspend", int16_t{7});
    report->Accept(criteria);
    report->Call("GetReportData");
    const std::vector<std::string> lines = OrderedTitles(report);
    const std::vector<std::string> expected = {
        "领料起始日期：2023-06-15", "截止日期：2024-06-15", "产品代码范围：P01 -- ",
        "物料代码范围：所有物料", "生产任务单范围：所有任务单", "部门代码范围：01 -- 03",
        "生产类型：全部", "领料单范围：未指定生产任务单的领料", "生产任务单状态：结案", ""};
    EXPECT_EQ(lines, expected);
}

TEST_F(Rpt433Run, TheTaskOrderPickersFilterFollowsStatusAndSuspendFlag) {
    namespace R = frmFirter433Rules;
    EXPECT_EQ(R::PickerBillTransType(1), "85,2");
    EXPECT_EQ(R::PickerFilter(1, 2),
              " (v1.FCanCellation = 0 and v1.FStatus in (1,2) )  and ( v1.FSuspend=0 ) "
              " and (v1.FTranType=85 Or v1.FTranType=571) ");
    EXPECT_EQ(R::PickerBillTransType(0), "85");
    EXPECT_EQ(R::PickerFilter(0, 0), " (v1.FCanCellation = 0  and v1.FStatus>0 ) "
                                     " and (v1.FTranType=85 Or v1.FTranType=571) ");
    EXPECT_EQ(R::PickerBillTransType(2), "85,3");
    EXPECT_EQ(R::PickerFilter(2, 1), " (v1.FCanCellation = 0 and v1.FStatus = 3 ) "
                                     " and ( v1.FSuspend=1 ) "
                                     " and (v1.FTranType=85 Or v1.FTranType=571) ");
}

TEST_F(Rpt433Run, TestHooks) {
    auto report = std::make_shared<AcceptedRpt433>();
    VariantArgs args{Variant::FromDate(DateSerial(2023, 6, 1)), Variant::FromDate(DateSerial(2024, 6, 15)),
                     Variant("kept")};
    report->Invoke("test_firter", CallKind::Method, args);
    EXPECT_EQ(args[2].ToString(), "kept");
    auto criteria = report->Criteria();
    ASSERT_TRUE(criteria);
    EXPECT_EQ(criteria->Value("cboStock").ToLong(), 2);
    EXPECT_LE(criteria->Value("BItem").ToString(), criteria->Value("EItem").ToString());
    EXPECT_TRUE(g_bLongNumber);
    // without a run there are no clauses: Getdata reports that into the criteria
    VariantArgs none;
    report->Invoke("Getdata", CallKind::Method, none);
    EXPECT_FALSE(Result::IsOK(*criteria));
    EXPECT_FALSE(Result::IsOK(*report->Get("Result").As<NamedValues>()));

    // after a run it runs with the run's clauses
    auto run = std::make_shared<AcceptedRpt433>();
    run->Accept(Criteria(0));
    run->Call("GetReportData");
    VariantArgs again;
    run->Invoke("Getdata", CallKind::Method, again);
    EXPECT_TRUE(Result::IsOK(*run->Criteria()));
    EXPECT_GT(run->Get("rs").As<Recordset>()->RecordCount(), 1);
}

} // namespace
