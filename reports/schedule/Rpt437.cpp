#include "reports/schedule/Rpt437.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/schedule/frmFilter437.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/schedule/ProgressTitle.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;
constexpr const char* P = ColumnDescriptor::TypePercent;

const ReportRegistration kRegistration("Rpt437", "月生产进度统计表",
                                       [] { return std::make_shared<Rpt437>(); });

} // namespace

Rpt437::Rpt437() : ReportObject("Rpt437", FrameVariant::StoredRecordset) {
    DefineFrameMembers({"RptID", "ExtFirter", "Title", "Property", "Result", "Header", "rs",
                        "ShowFilter", "Refresh", "GetReportData", "GetRsBySql"});
    InitializeFrame("437");
}

void Rpt437::InitProperty(int32_t) {
    m_Property = Property::Create(LocalizeText("月生产进度统计表"), 3);
}

std::unique_ptr<FilterDialog> Rpt437::CreateFilterDialog() {
    return std::make_unique<frmFilter437>();
}

void Rpt437::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    m_Title = ProgressTitle::Lines(*m_Filter);
}

void Rpt437::BuildRequest() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    m_inputs = Rpt437Batch::InputsOf(*m_Filter, g_bLongNumber);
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

std::shared_ptr<Recordset> Rpt437::RequestData() {
    return MiddleTier::GetRptSchedule(Rpt437Batch(m_inputs).BuildSql());
}
