#include "reports/schedule/Rpt438.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/schedule/frmFilter438.h"
#include "reports/frame/TitleBuilder.h"

#include <cmath>

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;
constexpr const char* P = ColumnDescriptor::TypePercent;

const ReportRegistration kRpt438Registration("Rpt438", "生产任务单汇报明细表",
                                       [] { return std::make_shared<Rpt438>(); });

// The summary modes: title wording, grouping column caption and field.
struct Mode {
    const char* title;
    const char* caption;
    const char* field;
};
const Mode kModes[] = {
    {"汇总依据：产品+实际开工日期", "实际开工日期", "FBDate"},
    {"汇总依据：产品+实际完工日期", "实际完工日期", "FEDate"},
    {"汇总依据：产品+生产任务单", "任务单号码", "FIcmoBillNo"},
    {"汇总依据：产品+生产车间", "生产车间", "FDeptName"},
    {"汇总依据：产品+班组", "班组", "FTeamName"},
    {"汇总依据：产品+设备", "设备", "FMachineName"},
    {"汇总依据：产品+操作工人", "操作工人", "FWorkerName"},
};

} // namespace

Rpt438::Rpt438() : ScheduleReport(ScheduleReport::InfoOf("Rpt438")) {
    DefineFrameMembers({"GetRsBySql"});
}

std::unique_ptr<FilterDialog> Rpt438::CreateFilterDialog() {
    return std::make_unique<frmFilter438>();
}

void Rpt438::BuildTitle() {
    TitleBuilder title(RunCriteria());
    title.Line("实际开工起始日期：", title.Text("BBDate"), 0);
    title.Line("实际开工截止日期：", title.Text("BEDate"), 1);
    title.Line("实际完工起始日期：", title.Text("EBDate"), 2);
    title.Caption("", 3);
    title.Line("实际完工截至日期：", title.Text("EEDate"), 4);
    const double mode = title.Choice("cboGroupBy");
    if (mode >= 0 && mode <= 6 && mode == std::floor(mode)) {
        title.Caption(LocalizeText(kModes[static_cast<int>(mode)].title), 5);
    } else {
        title.IndexOnly(5);
    }
    title.Range("生产任务单范围：", "BIcmo", "EIcmo", "所有生产任务单", 6);
    title.Range("任务单汇报单范围：", "BIcmoRpt", "EIcmoRpt", "所有生产任务单汇报单", 7);
    title.Range("生产车间范围：", "BDept", "EDept", "所有生产车间", 8);
    title.Range("班组范围：", "BTeam", "ETeam", "所有班组", 9);
    title.Range("设备范围：", "BMachine", "EMachine", "所有设备", 10);
    title.Range("操作工范围：", "BWorker", "EWorker", "所有操作工", 11);
    m_Title = title.Lines();
}

void Rpt438::BuildRequest() {
    m_inputs = Rpt438Batch::InputsOf(RunCriteria(), g_bLongNumber);
    const Mode& mode = kModes[m_inputs.groupBy];
    const bool cu = TwoUnits();
    AddSingle("产品代码", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddSingle("产品名称", T, "FItemName");
    AddSingle("产品规格", T, "FModel");
    AddSingle("基本计量单位", T, "FUnit");
    if (cu) {
        AddSingle("常用计量单位", T, "FUnitCu");
    }
    AddSingle(mode.caption, T, mode.field);
    if (m_inputs.groupBy != 2) {
        AddSingle("任务单号码", T, "FIcmoBillNo");
    }
    AddSingle("任务汇报单号", T, "FIcmoRptBillNo");
    AddSingle("行号", T, "FSHISerial");
    AddGroup("计划日期", {{"开工日期", T, "FPlanBDate"}, {"完工日期", T, "FPlanEDate"}});
    AddGroup("实际日期", {{"开工日期", T, "FWorkBDate"}, {"完工日期", T, "FWorkEDate"}});
    AddSingle("开工日期差异", T, "FBDateDiff");
    AddSingle("完工日期差异", T, "FEDateDiff");
    if (cu) {
        AddGroup("计划数", {{"计划数(基本单位)", Q, "FQtyPlan"}, {"计划数(常用单位)", Q, "FAuxQtyPlan"}});
        AddGroup("实作数", {{"实作数(基本单位)", Q, "FQtyFinish"}, {"实作数(常用单位)", Q, "FAuxQtyFinish"}});
        AddGroup("合格数", {{"合格数(基本)", Q, "FQtyPass"}, {"合格数(常用)", Q, "FAuxQtyPass"}});
        AddSingle("合格率%", P, "FPassPer");
        AddGroup("遗失数", {{"遗失数(基本单位)", Q, "FQtyLost"}, {"遗失数(常用单位)", Q, "FAuxQtyLost"}});
        AddSingle("遗失率%", P, "FLostPer");
        AddGroup("因工报废数", {{"因工报废数(基本)", Q, "FQtyScrap"}, {"因工报废数(常用)", Q, "FAuxQtyScrap"}});
        AddGroup("因料报废数", {{"因料报废数(基本)", Q, "FQtyForItem"}, {"因料报废数(常用)", Q, "FAuxQtyForItem"}});
        AddSingle("废品率%", P, "FScrapPer");
    } else {
        AddSingle("计划数", Q, "FQtyPlan");
        AddSingle("实作数", Q, "FQtyFinish");
        AddSingle("合格数", Q, "FQtyPass");
        AddSingle("合格率%", P, "FPassPer");
        AddSingle("遗失数", Q, "FQtyLost");
        AddSingle("遗失率%", P, "FLostPer");
        AddSingle("因工报废数", Q, "FQtyScrap");
        AddSingle("因料报废数", Q, "FQtyForItem");
        AddSingle("废品率%", P, "FScrapPer");
    }
    AddSingle("人工实作工时", P, "FFinishTime");
    AddSingle("机台准备工时", P, "FReadyTime");
    AddSingle("机台实作工时", P, "FFixTime");
}

std::string Rpt438::BuildSql() {
    return Rpt438Batch(m_inputs).BuildSql();
}
