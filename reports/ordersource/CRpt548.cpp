#include "reports/ordersource/CRpt548.h"

#include "core/MMTS.h"
#include "core/MParse.h"
#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Module.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/ordersource/frmFirter548.h"
#include "reports/taskorder/TaskOrderRights.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;
constexpr const char* D = ColumnDescriptor::TypePlanDate;

const ReportRegistration kCRpt548Registration("CRpt548", "任务单领料明细表",
                                       [] { return std::make_shared<CRpt548>(); });

// A choice of the criteria as the title and the columns read it; a missing one is 0.
double ChoiceOf(const NamedValues& criteria, const char* key) {
    return TitleBuilder(criteria).Choice(key);
}

} // namespace

CRpt548::CRpt548() : ReportObject("CRpt548", FrameVariant::StoredRecordset) {
    DefineFrameMembers({"RptID"});
    DefineProperty("ExtFirter", {}, [this](const Variant& value) {
        SetExtFirter(value.ToString());
        m_RptID = 548;
    });
    DefineFrameMembers({"Title", "Property", "Result", "Header", "Filter", "rs", "ShowFilter",
                        "Refresh", "GetReportData"});
    DefineMethod("CheckAccess", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant(CheckAccess(args[0].ToLong()));
    });
    InitializeFrame("", Settings{true, true});
}

bool CRpt548::CheckAccess(int32_t lAccess) {
    return AccessCheck(199, lAccess);
}

void CRpt548::InitProperty(int32_t) {
    m_Property = Property::Create(LocalizeText("任务单领料明细表"), 1);
    Property::SetMerge(*m_Property, 4, 4);
}

std::unique_ptr<FilterDialog> CRpt548::CreateFilterDialog() {
    return std::make_unique<frmFirter548>();
}

void CRpt548::PrepareFilterDialog(FilterDialog& dialog) {
    dialog.SetRptID(m_RptID);
    ParsePropsString(GetPropsString());
    m_sSubID = UpperAscii(TrimText(GetParsedValue("SUBID")));
    dialog.SetSubID(m_sSubID);
}

int16_t CRpt548::MergeColumns(const NamedValues& criteria) {
    return ChoiceOf(criteria, "cboSum") == 1 ? 5 : 4;
}

void CRpt548::FollowGrouping() {
    if (!m_Property) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    m_Property->SetValue("MegerCol", MergeColumns(*m_Filter));
}

void CRpt548::AfterFilterAccepted() {
    FollowGrouping();
}

void CRpt548::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    TitleBuilder title(*m_Filter);
    // A range: its begin and end unless both are empty.
    auto range = [&](const char* label, const char* b, const char* e, const char* all,
                     const std::string& unit, int16_t index) {
        const std::string begin = title.Text(b);
        const std::string end = title.Text(e);
        if (begin.empty() && end.empty()) {
            title.Caption(LocalizeText(label) + LocalizeText(all), index);
        } else {
            title.Caption(LocalizeText(label) + begin + unit + " -- " + end + unit, index);
        }
    };
    title.Caption(LocalizeText("计划开工日期范围：") + title.Text("BBeginDate") + " -- " +
                      title.Text("EBeginDate"),
                  0);
    title.Caption(LocalizeText("计划完工日期范围：") + title.Text("BFinishDate") + " -- " +
                      title.Text("EFinishDate"),
                  1);
    range("生产任务单范围：", "BCustNumber", "ECustNumber", "所有生产任务单", "", 2);
    range("产品代码范围：", "BPItemNumber", "EPItemNumber", "所有产品", "", 3);
    if (m_sSubID == "SUBC") {
        range("加工单位范围：", "BSuplyNumber", "ESuplyNumber", "所有加工单位", "", 4);
    } else {
        range("生产车间范围：", "BDeptNumber", "EDeptNumber", "所有生产车间", "", 4);
    }
    range("领料比例范围：", "BPick", "EPick", "所有", "%", 5);
    range("扣料比例范围：", "BDeduct", "EDeduct", "所有", "%", 6);
    title.Caption(LocalizeText("计量单位：") + LocalizeText(title.Choice("UnitMode") == 0
                                                                   ? "基本计量单位"
                                                                   : "常用计量单位"),
                  7);
    title.Caption(LocalizeText(title.Choice("cboSum") == 0 ? "汇总类型：产品"
                                                            : "汇总类型：生产部门+产品"),
                  8);
    static const char* const kStates[] = {"全部任务单", "下达", "结案"};
    const double state = title.Choice("CheckState");
    if (state == 0 || state == 1 || state == 2) {
        title.Caption(LocalizeText("单据状态：") + LocalizeText(kStates[static_cast<int>(state)]),
                      9);
    } else {
        title.IndexOnly(9);
    }
    static const char* const kSuspend[] = {"全部", "挂起", "未挂起"};
    const double suspend = title.Choice("SuspendState");
    if (suspend == 0 || suspend == 1 || suspend == 2) {
        title.Caption(LocalizeText("挂起标志：") +
                          LocalizeText(kSuspend[static_cast<int>(suspend)]),
                      10);
    } else {
        title.IndexOnly(10);
    }
    m_Title = title.Lines();
}

void CRpt548::AddColumns() {
    const double sum = ChoiceOf(*m_Filter, "cboSum");
    if (sum == 1) {
        AddSingle("生产部门", T, "FDeptName");
    }
    AddSingle("产品名称", T, "FItemName");
    AddSingle("产品代码", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddSingle("规格型号", T, "FModel");
    AddSingle("单位", T, "FUnitName");
    AddSingle("任务单编号", T, "FICMOBillNo");
    AddSingle("计划开工日期", D, "FPlanCommitDate");
    AddSingle("计划完工日期", D, "FPlanFinishDate");
    if (sum == 0) {
        AddSingle("生产部门", T, "FDeptName");
    }
    AddSingle("计划产量", Q, "FQty");
    AddSingle("入库数量", Q, "FStockQty");
    AddSingle("计划发料套数", Q, "FQtyMust");
    AddSingle("已领套数", Q, "FQtyPick");
    AddSingle("领料比例%", T, "FPickQtyPer");
    AddSingle("扣料比例%", T, "FDeductQtyPer");
}

void CRpt548::BuildRequest() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    AddColumns();
    // The merged columns follow the grouping of the criteria that run, also when the host set
    // them through Filter after the dialog.
    if (m_Property) {
        m_Property->SetValue("MegerCol", MergeColumns(*m_Filter));
    }
}

std::shared_ptr<Recordset> CRpt548::RequestData() {
    ObjectRef criteria = m_Filter;
    std::shared_ptr<Recordset> rows = MiddleTier::NamedQuery("GetICMOPicking", criteria);
    m_Filter = std::dynamic_pointer_cast<NamedValues>(criteria);
    if (!rows) {
        RaiseError(ErrorNumber::ObjectRequired, "The issue detail returned no rows.");
    }
    return rows;
}
