// Kitting on the demo database, over every planned task order: no kit is larger than the free
// stock of any of its components allows, the stock handed out over all orders never exceeds
// the free stock, no shortage exceeds what the uncovered part of its order needs (rounded to
// the component's decimals), and the
// detail of every order lists the rows of that run.
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ShareProps.h"
#include "platform/tsql/Session.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/ProgressWindow.h"
#include "tests/reports/KittingFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace kitting;

TEST(KittingDemoRun, KitsNeverExceedTheStock) {
    reportrun::RegisterRunClasses();
    auto previous = reportrun::UseInstantWindow();
    ScopedScriptedPrompter prompter;
    const std::string path = reportrun::CreateDemoDatabase("kit-demo.db", 150, 11);
    Publish(path);
    tsql::Session session(path);
    std::string bills;
    auto orders = session.Execute("SELECT FBillNo FROM ICMO WHERE FStatus = 0 ORDER BY FBillNo");
    for (orders->MoveFirst(); !orders->IsEOF(); orders->MoveNext()) {
        bills += (bills.empty() ? "" : ",") + Text(orders->Value(size_t{0}));
    }
    ASSERT_FALSE(bills.empty());
    ObjectRef report = RunKitting(bills);
    ASSERT_TRUE(ResultOK(report)) << Text(report->Get("Result").As<NamedValues>()->Value("Error"));
    auto rs = report->Get("rs").As<Recordset>();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), orders->RecordCount());

    // Per order and component: kit, summed usage, free stock at the start, shortage.
    auto rows = session.Execute(
        "SELECT FID, FSubItemID, MAX(FAuxAvaQty), SUM(FNeedQty), MAX(FTotalQty - FQtyLock), "
        "SUM(FOweQty), MAX(FPlanQty), MAX(FBOMLevel), MAX(i.FQtyDecimal), COUNT(*) "
        "FROM MAResultDetail16394 r INNER JOIN t_ICItem i ON i.FItemID = r.FSubItemID "
        "WHERE FMaterielType = 'COM' GROUP BY FID, FSubItemID ORDER BY FID, FSubItemID");
    std::map<int, double> handedOut, freeAtStart;
    int kitted = 0, deep = 0;
    for (rows->MoveFirst(); !rows->IsEOF(); rows->MoveNext()) {
        const int order = rows->Value(size_t{0}).ToLong();
        const int item = rows->Value(size_t{1}).ToLong();
        const double kit = Num(rows->Value(size_t{2}));
        const double need = Num(rows->Value(size_t{3}));
        const double free = std::max(0.0, Num(rows->Value(size_t{4})));
        const double owed = Num(rows->Value(size_t{5}));
        const double plan = Num(rows->Value(size_t{6}));
        deep = std::max(deep, static_cast<int>(Num(rows->Value(size_t{7}))));
        kitted += kit > 0;
        if (need > 0) {
            EXPECT_LE(kit, std::floor(free / need + 1e-9) + 1e-9) << "order " << order << " item " << item;
        }
        // A shortage is the need rounded to the component's decimals, row by row.
        const double half = 0.5 * std::pow(10.0, -Num(rows->Value(size_t{8}))) *
                            Num(rows->Value(size_t{9}));
        EXPECT_LE(owed, (plan - kit) * need + half + 1e-6) << "order " << order << " item " << item;
        EXPECT_GE(owed, 0);
        handedOut[item] += kit * need;
        freeAtStart[item] = free;
    }
    for (const auto& [item, out] : handedOut) {
        EXPECT_LE(out, freeAtStart[item] + 1e-6) << "item " << item;
    }
    EXPECT_GT(kitted, 0);
    EXPECT_GE(deep, 3); // the demo's bills reach a third level

    // Every order's detail lists its rows of this run.
    rs->MoveFirst();
    for (long row = 0; row < rs->RecordCount(); ++row, rs->MoveNext()) {
        const long order = rs->Value("FObjID").ToLong();
        auto count = session.Execute("SELECT COUNT(*) FROM MAResultDetail16394 A1, t_SubMessage A4 "
                                     "WHERE A4.FParentID = 173 AND A4.FID = A1.FMaterielType "
                                     "AND A1.FObjID = '" + std::to_string(order) + "'");
        count->MoveFirst();
        ObjectRef detail = report->Call("GetDetailReport", {Variant(static_cast<int32_t>(row))}).ToObject();
        ASSERT_TRUE(detail) << "row " << row;
        EXPECT_EQ(detail->Get("rs").As<Recordset>()->RecordCount(), count->Value(size_t{0}).ToLong());
    }
    ProgressWindow::SetFactory(std::move(previous));
    ShareProps::ClearAll();
}

} // namespace
