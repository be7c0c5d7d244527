// The task-order reports end to end on the demo database: the suite's real components (the
// middle tier running the named queries through the T-SQL runner, the rights object, the
// settings), the rows checked against the database's own figures.
#include "core/MMTS.h"
#include "core/MRpt.h"
#include "demo/DemoGenerator.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/files/IniStore.h"
#include "platform/suite/ReportProfile.h"
#include "platform/suite/ShareProps.h"
#include "platform/tsql/Session.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/FilterForm.h"
#include "reports/frame/ProgressWindow.h"
#include "reports/frame/Result.h"
#include "reports/taskorder/Rpt401.h"
#include "tests/reports/ReportRunSupport.h"
#include "tests/support/TestFolder.h"
#include "tests/support/FormFill.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <cmath>
#include <filesystem>

namespace {

class AcceptedRpt401 : public Rpt401 {
public:
    void Accept(std::shared_ptr<NamedValues> criteria) {
        m_Filter = std::move(criteria);
        Result::Set(*m_Result, true, "");
    }
};

class DemoRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_path = reportrun::CreateDemoDatabase("taskorder-demo.db", 120, 7);
    }

    void SetUp() override {
        reportrun::RegisterRunClasses();
        m_previous = reportrun::UseInstantWindow();
        Publish(16394);
    }
    void TearDown() override {
        ProgressWindow::SetFactory(std::move(m_previous));
        ShareProps::ClearAll();
    }
    static void Publish(int user, const std::string& subId = "CJ") {
        reportrun::PublishContext(s_path, subId, user);
    }
    // One number from the demo database.
    static double Scalar(const std::string& sql) {
        tsql::Session session(s_path);
        auto rs = session.Execute(sql);
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
        }
        return rs->IsEOF() || rs->Value(size_t{0}).IsNull() ? 0 : rs->Value(size_t{0}).ToDouble();
    }
    static double Sum(Recordset& rs, const std::string& field) {
        double total = 0;
        if (rs.RecordCount() == 0) {
            return 0;
        }
        rs.MoveFirst();
        while (!rs.IsEOF()) {
            const Variant v = rs.Value(field);
            total += v.IsNull() ? 0 : v.ToDouble();
            rs.MoveNext();
        }
        return total;
    }
    static std::shared_ptr<NamedValues> ResultOf(const ObjectRef& report) {
        return report->Get("Result").As<NamedValues>();
    }

    static inline std::string s_path;
    ProgressWindow::Factory m_previous;
    ScopedScriptedPrompter prompter;
};

TEST_F(DemoRun, MaterialRequirementMatchesThePlans) {
    ObjectRef report = CreateObject("NorvShopRpt.Rpt404");
    auto criteria = std::make_shared<NamedValues>();
    report->Set("Filter", criteria);
    report->Call("GetReportData");
    ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << ResultOf(report)->Text("Error");
    auto rs = report->Get("rs").As<Recordset>();
    ASSERT_TRUE(rs);
    ASSERT_GT(rs->RecordCount(), 0);
    const double need =
        Scalar("SELECT sum(e.FQtyMust) FROM ICMO m INNER JOIN PPBOMEntry e ON "
               "e.FICMOInterID=m.FInterID AND e.FOrderEntryID=0 WHERE m.FStatus>0 AND "
               "m.FStatus<>3 AND m.FCancellation=0 AND e.FMaterielType NOT IN (373,374)") +
        Scalar("SELECT sum(e.FQtyMust) FROM ICSubContract m INNER JOIN ICSubContractEntry l ON "
               "l.FInterID=m.FInterID INNER JOIN PPBOMEntry e ON e.FICMOInterID=m.FInterID AND "
               "e.FOrderEntryID=l.FEntryID WHERE m.FStatus>0 AND m.FStatus<>3 AND "
               "m.FCancellation=0 AND l.FMrpClosed=0 AND e.FMaterielType NOT IN (373,374)");
    EXPECT_NEAR(Sum(*rs, "FQty"), need, 1e-6);
    // Every row: still to issue is need less issued, never below 0; the lack at most that.
    rs->MoveFirst();
    while (!rs->IsEOF()) {
        const double pro = rs->Value("FQtyPro").ToDouble();
        EXPECT_NEAR(pro,
                    std::max(0.0, rs->Value("FQty").ToDouble() - rs->Value("FQtyOut").ToDouble()),
                    1e-6);
        EXPECT_LE(rs->Value("FQtyLack").ToDouble(), pro + 1e-9);
        rs->MoveNext();
    }
}

TEST_F(DemoRun, IssueVarianceInBothModules) {
    for (const char* subId : {"CJ", "SUBC"}) {
        Publish(16394, subId);
        ObjectRef report = CreateObject("NorvShopRpt.Rpt400");
        report->Let("ExtFirter", "400");
        auto criteria = std::make_shared<NamedValues>();
        for (const char* key : {"BDate", "EDate", "BItemNumber", "EItemNumber", "BProc", "EProc",
                                "BBill", "EBill", "BPer", "EPer"}) {
            criteria->SetValue(key, "");
        }
        report->Set("Filter", criteria);
        report->Call("GetReportData");
        ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true))
            << subId << ResultOf(report)->Text("Error");
        auto rs = report->Get("rs").As<Recordset>();
        ASSERT_TRUE(rs);
        ASSERT_GT(rs->RecordCount(), 0) << subId;
        const bool subc = std::string(subId) == "SUBC";
        const double issued =
            subc ? Scalar("SELECT sum(e.FStockQty) FROM ICSubContract m INNER JOIN "
                          "ICSubContractEntry l ON l.FInterID=m.FInterID INNER JOIN PPBOMEntry e "
                          "ON e.FICMOInterID=m.FInterID AND e.FOrderEntryID=l.FEntryID WHERE "
                          "m.FStatus>0 AND m.FCancellation=0 AND e.FMaterielType NOT IN (373,374)")
                 : Scalar("SELECT sum(e.FStockQty) FROM ICMO m INNER JOIN PPBOMEntry e ON "
                          "e.FICMOInterID=m.FInterID AND e.FOrderEntryID=0 WHERE m.FStatus>0 AND "
                          "m.FCancellation=0 AND m.FType<>11060 AND m.FTranType=85 AND "
                          "e.FMaterielType NOT IN (373,374)");
        EXPECT_NEAR(Sum(*rs, "FTrueQty"), issued, 1e-6) << subId;
        rs->MoveFirst();
        while (!rs->IsEOF()) {
            EXPECT_NEAR(rs->Value("FStockQtyDiff").ToDouble(),
                        rs->Value("FTrueQty").ToDouble() - rs->Value("FRequestQty").ToDouble(),
                        1e-6);
            rs->MoveNext();
        }
    }
}

// The demo users show each case of the report right: all rights, none, and the clerk's
// partial rights (the report in the usual modules, refused in module "jh").
TEST_F(DemoRun, IssueVarianceRunsOnlyForUsersWithTheRight) {
    struct Case {
        int user;
        const char* subId;
        bool runs;
    };
    const Case cases[] = {
        {DemoGenerator::AdminUserID, "CJ", true},   {DemoGenerator::AdminUserID, "jh", true},
        {DemoGenerator::GuestUserID, "CJ", false},  {DemoGenerator::ClerkUserID, "CJ", true},
        {DemoGenerator::ClerkUserID, "SUBC", true}, {DemoGenerator::ClerkUserID, "jh", false},
    };
    for (const auto& c : cases) {
        Publish(c.user, c.subId);
        ObjectRef report = CreateObject("NorvShopRpt.Rpt400");
        report->Let("ExtFirter", "400");
        report->Set("Filter", std::make_shared<NamedValues>());
        report->Call("GetReportData");
        EXPECT_EQ(ResultOf(report)->Value("OK"), Variant(c.runs)) << c.user << " " << c.subId;
        EXPECT_EQ(report->Get("rs").IsNothing(), !c.runs) << c.user << " " << c.subId;
    }
}

TEST_F(DemoRun, ExecutionDetailMatchesTheOrders) {
    auto report = std::make_shared<AcceptedRpt401>();
    auto criteria = std::make_shared<NamedValues>();
    criteria->SetValue("FOrderType", "全部");
    criteria->SetValue("BDate", "2024-01-01");
    criteria->SetValue("EDate", "2024-12-31");
    report->Accept(criteria);
    report->Call("GetReportData");
    ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << ResultOf(report)->Text("Error");
    auto rs = report->Get("rs").As<Recordset>();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(),
              static_cast<long>(Scalar(
                  "SELECT count(*) FROM ICMO WHERE FStatus>0 AND FCancellation=0 AND FTranType IN "
                  "(85,571) AND FCommitDate>='2024-01-01' AND FCommitDate<'2025-01-01'")));
    EXPECT_NEAR(Sum(*rs, "FFinishQty"),
                Scalar("SELECT sum(FQtyFinish) FROM ICMO WHERE FStatus>0 AND FCancellation=0 AND "
                       "FTranType IN (85,571) AND FCommitDate>='2024-01-01' AND "
                       "FCommitDate<'2025-01-01'"),
                1e-6);
}

// The filter dialogs on the real components: loaded with their scheme list, filled as a user
// would, confirmed; the report then runs on what they returned.
TEST_F(DemoRun, DialogsReturnTheirCriteriaToTheReports) {
    struct Case {
        const char* progId;
        const char* subId;
        std::vector<std::pair<const char*, const char*>> texts;
        std::string titleLine; // one line the run must show
        size_t titleIndex;
    };
    const Case cases[] = {
        {"NorvShopRpt.Rpt400", "SUBC", {{"txtPer(0)", "-100"}}, "委外订单范围：所有委外订单", 4},
        {"NorvShopRpt.Rpt400",
         "CJ",
         {{"txtBillNo(0)", " WORK0001 "}},
         "任务单范围: WORK0001 -- ",
         4},
        // A lone minus sign reaches the title as typed; the query counts it 0.
        {"NorvShopRpt.Rpt400", "CJ", {{"txtPer(0)", ""}, {"txtPer(1)", "-"}}, "领料差异率范围： -- -", 5},
        {"NorvShopRpt.Rpt401", "CJ", {{"txtItem(2)", " D "}}, "生产车间范围：D -- ", 7},
    };
    for (const Case& c : cases) {
        Publish(16394, c.subId);
        ObjectRef report = CreateObject(c.progId);
        FillNextDialog(report, [&](FilterForm& form) {
            for (const char* name : {"DtpBDate", "DtpPlanBDate", "DtpFinBDate"}) {
                if (auto* picker = form.findChild<QDateEdit*>(name)) {
                    picker->setDate(QDate(2023, 1, 1));
                }
            }
            for (const char* name : {"DtpEDate", "DtpPlanEDate", "DtpFinEDate"}) {
                if (auto* picker = form.findChild<QDateEdit*>(name)) {
                    picker->setDate(QDate(2025, 12, 31));
                }
            }
            for (const auto& [name, text] : c.texts) {
                auto* box = form.findChild<QLineEdit*>(name);
                ASSERT_TRUE(box) << name;
                box->setText(QString::fromUtf8(text));
            }
            form.PressOK();
        });
        report->Call("ShowFilter");
        ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true)) << c.progId << c.subId;
        report->Call("GetReportData");
        ASSERT_EQ(ResultOf(report)->Value("OK"), Variant(true))
            << c.progId << ResultOf(report)->Text("Error");
        auto title = report->Get("Title").As<ItemList>();
        ASSERT_TRUE(title);
        EXPECT_EQ(
            title->Item(static_cast<long>(c.titleIndex) + 1).As<NamedValues>()->Text("FCaption"),
            c.titleLine);
        EXPECT_TRUE(report->Get("rs").As<Recordset>());
    }
}

// The execution-detail dialog remembers its criteria: the INI section on closing (the type by
// its index) and the default scheme on OK (its rows in their order), from which the next
// dialog starts.
TEST_F(DemoRun, ExecutionDialogRemembersItsCriteria) {
    auto show = [](const std::function<void(FilterForm&)>& fill) {
        ObjectRef report = CreateObject("NorvShopRpt.Rpt401");
        FillNextDialog(report, [&](FilterForm& form) {
            fill(form);
            form.PressOK();
        });
        report->Call("ShowFilter");
        return report;
    };
    show([](FilterForm& form) {
        auto* type = form.findChild<QComboBox*>("cmbFtype");
        ASSERT_GT(type->count(), 1);
        type->setCurrentIndex(1);
        form.findChild<QLineEdit*>("txtItem(3)")->setText("D'9"); // refused: stays open
        form.PressOK();
        form.findChild<QLineEdit*>("txtItem(3)")->setText(" D.09 ");
    });
    // The default scheme's rows in their order: the workshop range after the product range.
    std::vector<std::string> keys;
    auto rows = ReportProfile::GetPlanValue(GetPropsString(), 401, "默认方案");
    for (rows->MoveFirst(); !rows->IsEOF(); rows->MoveNext()) {
        keys.push_back(rows->Value("FKey").ToString());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"BDate", "EDate", "PlanBDate", "PlanEDate", "FinBDate",
                                        "FinEDate", "BItem", "EItem", "BWorkShop", "EWorkShop",
                                        "BBill", "EBill", "BORDER", "EORDER", "FType"}));
    IniStore& ini = IniStore::Instance();
    ini.SetFileName(FilterForm::IniFileName());
    EXPECT_EQ(ini.ReadValue("NorvShopRpt401", "FType", "?"), "1");
    EXPECT_EQ(ini.ReadValue("NorvShopRpt401", "Eworkshop", "?"), " D.09 ");

    std::string type;
    std::string workshop;
    show([&](FilterForm& form) {
        type = form.findChild<QComboBox*>("cmbFtype")->currentText().toStdString();
        workshop = form.findChild<QLineEdit*>("txtItem(3)")->text().toStdString();
    });
    EXPECT_NE(type, "全部");
    EXPECT_EQ(workshop, " D.09 ");
}

} // namespace
