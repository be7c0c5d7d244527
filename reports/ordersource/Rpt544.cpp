#include "reports/ordersource/Rpt544.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/modVydLogMsg.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/BatchText.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/taskorder/TaskOrderRights.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

const ReportRegistration kRpt544Registration("Rpt544", "生产任务与销售订单/预测单对应表",
                                       [] { return std::make_shared<Rpt544>(); });

// A task order's id as the list takes it: a whole number above 0 (a number, or text that
// reads as one); 0 for anything else.
int32_t OrderId(const Variant& value) {
    if (value.IsEmpty() || value.IsNull() || value.IsObject()) {
        return 0;
    }
    double number = 0;
    if (value.IsNumeric()) {
        number = value.ToDouble();
    } else {
        const std::string text = TrimText(value.ToString());
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
            text.size() > 10) {
            return 0;
        }
        number = Val(text);
    }
    if (!(number > 0) || number != std::floor(number) ||
        number > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(number);
}

} // namespace

Rpt544::Rpt544() : ReportObject("Rpt544", FrameVariant::ReturnedRecordset) {
    DefineFrameMembers({"RptID", "ExtFirter"});
    DefineMethod("CheckAccess", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant(CheckAccess(args[0].ToLong()));
    });
    DefineFrameMembers(
        {"Filter", "Title", "Property", "Result", "Header", "rs", "Refresh", "GetReportData"});
    InitializeFrame("544", Settings{true, false});
    InitProperty(544);
}

bool Rpt544::CheckAccess(int32_t lAccess) {
    return AccessCheck(113, lAccess);
}

void Rpt544::InitProperty(int32_t) {
    m_Property = std::make_shared<NamedValues>();
    Property::SetTools(*m_Property, {{"iFilter", true}});
    m_Property->SetValue("Name", LocalizeText("生产任务与销售订单/预测单对应表"));
    m_Property->SetValue("RptProperty", int16_t{15});
}

void Rpt544::AddColumns() {
    AddSingle("任务单号码", T, "FIcmoBillNo");
    AddSingle("物料代码", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddSingle("物料名称", T, "FItemName");
    AddSingle("规格型号", T, "FItemModel");
    // Unit names in either two-unit mode; the quantities split only in mode 1 proper.
    AddPair({"单位", "基本计量单位", "常用计量单位", "FUnitName", "FUnitNameCu", "基本计量单位"},
            g_lDoubleUnit != 0, T);
    AddPair({"计划生产数量", "生产数量(基本)", "生产数量(常用)", "FQty", "FAuxQty", "基本数量"},
            TwoUnits(), Q);
    AddSingle("计划开工日期", T, "FPlanCommitDate");
    AddSingle("计划完工日期", T, "FPlanFinishDate");
    AddSingle("计划订单号", T, "FPlanOrderBillNo");
    AddSingle("源单类型", T, "FSourceType");
    AddSingle("源单单号", T, "FSourceBillNo");
    AddSingle("源单行号", T, "FSourceBillEntryID");
    AddSingle("交货/预测日期", T, "FPlanShipDate");
    // The origin's quantity has its own caption in either unit mode, so that it is never taken
    // for the task order's quantity.
    AddPair({"订货/预测数量", "订货/预测数量(基本)", "订货/预测数量(常用)", "FOrderQty",
             "FOrderQtyCu", "订货/预测数量"},
            TwoUnits(), Q);
}

std::string Rpt544::IdList(const NamedValues* criteria) {
    // Criteria without the list (a host that gave none) say what the report needs.
    auto items = criteria ? criteria->GetValue("FInterID").As<ItemList>() : nullptr;
    if (!items) {
        RaiseError(ErrorNumber::ObjectRequired, LocalizeText("请给出生产任务单的内码列表（FInterID）！"));
    }
    std::string list;
    for (long i = 1; i <= items->Count(); ++i) {
        const Variant item = items->Item(i);
        auto record = item.As<NamedValues>();
        const int32_t id = record ? OrderId(record->GetValue("FInterID")) : 0;
        if (id > 0) {
            list += (list.empty() ? "" : ",") + std::to_string(id);
        }
    }
    return list;
}

const char* Rpt544::Text() {
    return
#include "reports/ordersource/Rpt544Batch.sql.inc"
        ;
}

std::string Rpt544::BuildSql(const std::string& idList) {
    if (idList.empty()) {
        // No task order left: refused as the database refuses the empty list "IN ()".
        RaiseError(102, "Incorrect syntax near ')'.");
    }
    std::string sql;
    const int32_t cheat = LogProcStart("NorvShopRpt.Rpt544.sqlCheatData");
    sql = BatchText(Text()).Slot("idList", "," + idList).Fill();
    LogProcEnd(cheat, 0);
    const int32_t get = LogProcStart("NorvShopRpt.Rpt544.sqlGetData");
    LogProcEnd(get, 0);
    return sql;
}

void Rpt544::BuildRequest() {
    AddColumns();
    m_sql = BuildSql(IdList(m_Filter.get()));
}

std::shared_ptr<Recordset> Rpt544::RequestData() {
    return MiddleTier::GetRptSchedule(m_sql);
}
