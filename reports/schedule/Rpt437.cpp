#include "reports/schedule/Rpt437.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/schedule/frmFilter437.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/schedule/ProgressTitle.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;
constexpr const char* P = ColumnDescriptor::TypePercent;

const ReportRegistration kRpt437Registration("Rpt437", "月生产进度统计表",
                                       [] { return std::make_shared<Rpt437>(); });

} // namespace

Rpt437::Rpt437() : ScheduleReport(ScheduleReport::InfoOf("Rpt437")) {
    DefineFrameMembers({"GetRsBySql"});
}

std::unique_ptr<FilterDialog> Rpt437::CreateFilterDialog() {
    return std::make_unique<frmFilter437>();
}

void Rpt437::BuildTitle() {
    m_Title = ProgressTitle::Lines(RunCriteria());
}

void Rpt437::BuildRequest() {
    m_inputs = Rpt437Batch::InputsOf(RunCriteria(), g_bLongNumber);
    AddSingle("产品代码", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddSingle("产品名称", T, "FName");
    AddSingle("规格型号", T, "FModel");
    AddSingle("基本计量单位", T, "FUnitName");
    if (TwoUnits()) {
        AddSingle("常用计量单位", T, "FUnitNameCu");
        AddGroup("本日", {{"计划产量(基本)", Q, "FQty"},
                          {"计划产量(常用)", Q, "FQtyCu"},
                          {"完成产量(基本)", Q, "FQtyPass"},
                          {"完成产量(常用)", Q, "FQtyPassCu"},
                          {"差异", Q, "FQtyDiff"},
                          {"差异率(%)", P, "FDiffPer"}});
        AddGroup("本月", {{"计划产量(基本)", Q, "FQtyM"}, {"计划产量(常用)", Q, "FQtyMCu"}});
        AddGroup("本月本日止", {{"累计计划产量(基本)", Q, "FQtyMTotal"},
                                {"累计计划产量(常用)", Q, "FQtyMTotalCu"},
                                {"累计完成产量(基本)", Q, "FQtyPassMTotal"},
                                {"累计完成产量(常用)", Q, "FQtyPassMTotalCu"},
                                {"差异", Q, "FQtyDiffM"},
                                {"差异率(%)", P, "FDiffPerM"}});
    } else {
        AddGroup("本日", {{"计划产量", Q, "FQty"},
                          {"完成产量", Q, "FQtyPass"},
                          {"差异", Q, "FQtyDiff"},
                          {"差异率(%)", P, "FDiffPer"}});
        AddSingle("本月计划产量", Q, "FQtyM");
        AddGroup("本月本日止", {{"累计计划产量", Q, "FQtyMTotal"},
                                {"累计完成产量", Q, "FQtyPassMTotal"},
                                {"差异", Q, "FQtyDiffM"},
                                {"差异率(%)", P, "FDiffPerM"}});
    }
}

std::string Rpt437::BuildSql() {
    return Rpt437Batch(m_inputs).BuildSql();
}
