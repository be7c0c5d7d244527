/*
 * Runs the material consumption detail report on the report frame. PrepareFilterDialog records the
 * module in m_sSubID. BuildTitle writes the criteria lines. BuildRequest turns the criteria record
 * into condition strings and join flags through Rpt415Clauses and lays out the columns.
 * RequestData then sends the batch from Rpt415Batch to the middle tier. The module decides between
 * the task-order and subcontract layouts in the title, the columns, the merged column and the
 * batch. Conditions and joins stay in members, so BuildSql can rebuild the batch of the last run
 * without the dialog.
 */
#include "reports/materialplan/Rpt415.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ItemList.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Module.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/materialplan/Rpt415Batch.h"
#include "reports/materialplan/WipReportKit.h"
#include "reports/materialplan/frmFilter415.h"

namespace {

// Registers a factory under the id "Rpt415" with the report's caption, so the frame can create a
// fresh Rpt415 on request.
const ReportRegistration kRpt415Registration("Rpt415", "材料耗用明细表",
                                       [] { return std::make_shared<Rpt415>(); });

} // namespace

// The frame runs from a stored recordset. Frame members and this report's own methods are declared
// in the order the host sees them.
Rpt415::Rpt415() : ReportObject("Rpt415", FrameVariant::StoredRecordset) {
    DefineFrameMembers({"RptID", "ExtFirter", "Title", "Property", "Result", "Header", "rs"});
    // Takes one argument and returns Nothing, so this report offers no detail drill-down.
    DefineMethod("GetDetailReport", [](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant::Nothing();
    });
    DefineFrameMembers({"ShowFilter", "Refresh", "GetReportData", "GetRsBySql"});
    // Three arguments are demanded but none is passed on; the caller gets the empty string
    // GetBomOpen returns.
    DefineMethod("GetBomOpen", [this](VariantArgs& args) {
        RequireArgs(args, 3);
        return Variant(GetBomOpen());
    });
    DefineMethod("PackMenuInfo", [](VariantArgs&) { return Variant(ObjectRef(PackMenuInfo())); });
    // Double units are enabled for the frame and the system date is not used.
    InitializeFrame("", Settings{.doubleUnit = true, .sysDate = false});
}

// Counts the columns AddColumns lays out before the finished quantity, plus one. Single-unit task
// orders have 20 in front, giving 21. Two units double the product plan quantity and five material
// quantities, giving 27. A subcontract order adds its order line, so two units and subcontract
// give 28.
int16_t Rpt415::FinishColumn(bool subcontract, bool twoUnits) {
    // The subcontract layout has the order line in front of the finished quantity.
    return static_cast<int16_t>((twoUnits ? 27 : 21) + (subcontract ? 1 : 0));
}

void Rpt415::InitProperty(int32_t) {
    // Merge type 4 goes on the finished-quantity column for the module held so far;
    // PrepareFilterDialog sets it again once the module is read.
    m_Property = Property::Create(LocalizeText("材料耗用明细表"), 1);
    Property::SetMerge(*m_Property, 4, FinishColumn(Module(m_sSubID).IsSubcontract(), TwoUnits()));
}

void Rpt415::SetMergeColumn() {
    // The module is known once the filter was shown: the merged column follows it.
    if (m_Property) {
        // This is skipped while no property object exists; InitProperty computes the same merge
        // when it creates one.
        Property::SetMerge(*m_Property, 4,
                           FinishColumn(Module(m_sSubID).IsSubcontract(), TwoUnits()));
    }
}

std::unique_ptr<FilterDialog> Rpt415::CreateFilterDialog() {
    return std::make_unique<frmFilter415>();
}

void Rpt415::PrepareFilterDialog(FilterDialog& dialog) {
    // The returned module is the one every later step reads through m_sSubID.
    m_sSubID = WipReportKit::PrepareFilterDialog(dialog);
    SetMergeColumn();
}

void Rpt415::BuildTitle() {
    // The title reads the criteria record, so a filter must have been shown first.
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    TitleBuilder title(*m_Filter);
    const bool subc = Module(m_sSubID).IsSubcontract();
    // Choice reads a list selection as a number; CheckState 0, 1 and 2 pick the labels below.
    const double state = title.Choice("CheckState");

    WipReportKit::AddLeadingTitleLines(title);
    // Every line has a place of its own: the order range follows the scope line.
    title.Range(subc ? "委外订单范围：" : "生产任务单范围：", "BCustNumber", "ECustNumber",
                subc ? "所有委外订单" : "所有生产任务单", 5);

    const char* stateLabel = subc ? "委外订单状态：" : "任务单状态：";
    // The two modules name the same states differently, e.g. state 2 is 结案 for a task order and
    // 行业务关闭 for a subcontract order.
    if (state == 0) {
        title.Line(stateLabel, LocalizeText(subc ? "全部委外订单" : "全部任务单"), 6);
    } else if (state == 1) {
        title.Line(stateLabel, LocalizeText(subc ? "审核" : "下达"), 6);
    } else if (state == 2) {
        title.Line(stateLabel, LocalizeText(subc ? "行业务关闭" : "结案"), 6);
    } else {
        // Any other state value goes to IndexOnly for place 6 instead of a labelled line.
        title.IndexOnly(6);
    }

    const double sum = title.Choice("cobSum");
    // Subcontract runs put the processing-unit range at 7 and the caption at 8. Task orders put
    // the suspend flag at 7, the workshop range at 8 and the caption at 9.
    if (subc) {
        title.Range("加工单位范围：", "BSuplyNumber", "ESuplyNumber", "所有加工单位", 7);
        if (sum == 0) {
            // The summary caption is written only for entry 0, the single entry the dialog's
            // summary list holds.
            title.Caption(LocalizeText("汇总依据：加工单位+委外订单"), 8);
        }
    } else {
        const double suspend = title.Choice("SuspendState");
        // Suspend 0 shows 全部, 1 shows 挂起 and 2 shows 未挂起, the same values SuspendCondition turns
        // into conditions.
        if (suspend == 0 || suspend == 1 || suspend == 2) {
            title.Line("挂起标志：",
                       LocalizeText(suspend == 0   ? "全部"
                                    : suspend == 1 ? "挂起"
                                                   : "未挂起"),
                       7);
        } else {
            title.IndexOnly(7);
        }
        title.Range("车间范围：", "BDeptNumber", "EDeptNumber", "所有车间", 8);
        if (sum == 0) {
            title.Caption(LocalizeText("汇总依据：生产车间+任务单"), 9);
        }
    }
    // Refilling the existing list keeps the object the frame already holds instead of replacing
    // it.
    if (m_Title) {
        // A later run refills the same list.
        m_Title->Clear();
        std::shared_ptr<ItemList> lines = title.Lines();
        for (int32_t i = 1; i <= lines->Count(); ++i) {
            m_Title->Add(lines->Item(i));
        }
    } else {
        m_Title = title.Lines();
    }
}

void Rpt415::BuildRequest() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    // The strings are cleared and replaced, but the join flags are ORed in, so a join needed by an
    // earlier run stays on.
    m_sWhere.clear();
    m_sItemWhere.clear();
    const Rpt415Clauses clauses =
        Rpt415Clauses::Build(*m_Filter, Module(m_sSubID).IsSubcontract(), g_bLongNumber);
    m_sWhere = clauses.m_sWhere;
    m_sItemWhere = clauses.m_sItemWhere;
    m_iJoinFlags |= clauses.m_iJoinFlags;
    // Columns are laid out only here, once the module is known, because their set and order follow
    // it and the two-unit setting.
    AddColumns();
}

void Rpt415::AddHeader(const char* caption, const char* second, const char* colType,
                       const char* field, int32_t visible, const char* decimalField) {
    // An empty caption stays empty instead of passing through LocalizeText, e.g. the second column
    // of a two-unit pair has no first-row caption.
    const std::string first = *caption ? LocalizeText(caption) : std::string();
    const std::string below = *second ? LocalizeText(second) : std::string();
    m_Header->Add(ColumnDescriptor::CreateWithDecimalField(first, below, colType, field, visible,
                                                           decimalField));
}

void Rpt415::AddColumns() {
    constexpr const char* T = ColumnDescriptor::TypeText;
    constexpr const char* Q = ColumnDescriptor::TypeQuantity;
    constexpr const char* N = "";
    // Product quantity columns take their decimals from FProductQtyDecimal; the others pass an
    // empty decimal field.
    constexpr const char* P = "FProductQtyDecimal";
    const bool subc = Module(m_sSubID).IsSubcontract();
    const bool two = TwoUnits();
    // The common-unit name columns are visible only when g_lDoubleUnit is nonzero.
    const int32_t unitNames = g_lDoubleUnit == 0 ? 0 : 1;

    if (subc) {
        AddHeader("加工单位$", N, T, "FDeptName", 1, N);
        AddHeader("委外订单号$", N, T, "FICMOBillNo", 1, N);
        AddHeader("订单行号$", N, Q, "FICMOEntryID", 1, N);
    } else {
        AddHeader("生产车间$", N, T, "FDeptName", 1, N);
        AddHeader("生产任务单号$", N, T, "FICMOBillNo", 1, N);
    }
    AddHeader("产品代码$", N, T, "FProductNumber", 1, N);
    AddHeader("产品名称$", N, T, "FProductName", 1, N);
    AddHeader("产品规格型号$", N, T, "FProductModel", 1, N);
    AddHeader("状态$", N, T, "FCheckStatus", 0, N);
    AddHeader("产品基本计量单位$", N, T, "FProductUnitName", 1, N);
    AddHeader("产品常用计量单位$", N, T, "FProductCUUnitName", unitNames, N);
    // With two units each quantity is a pair: the first caption heads both columns, and the second
    // row names the base and common unit.
    if (two) {
        AddHeader("计划生产数+|", "计划生产数(基本)", Q, "FPlanQty", 1, P);
        AddHeader(N, "计划生产数(常用)", Q, "FPlanQtyCU", 1, P);
    } else {
        AddHeader("计划生产数(基本)$", N, Q, "FPlanQty", 1, P);
    }
    AddHeader("物料代码$", N, T, "FItemNumber", 1, N);
    AddHeader("物料名称$", N, T, "FItemName", 1, N);
    AddHeader("物料规格型号$", N, T, "FModel", 1, N);
    AddHeader("分录号$", N, T, "FPPBomEntryID", 1, N);
    AddHeader("物料基本单位$", N, T, "FUnitName", 1, N);
    AddHeader("物料常用单位$", N, T, "FCUUnitName", unitNames, N);
    if (two) {
        // In the two-unit layout the issued quantities are hidden for subcontract orders; the
        // single-unit layout always shows them.
        const int32_t issued = subc ? 0 : 1;
        AddHeader("计划投料数+|", "计划投料数(基本)", Q, "FPPBOMQtyMust", 0, N);
        AddHeader(N, "计划投料数(常用)", Q, "FPPBOMAuxQtyMust", 0, N);
        AddHeader("已领数量+|", "已领数量(基本)", Q, "FPPBOMStockQty", issued, N);
        AddHeader(N, "已领数量(常用)", Q, "FPPBOMAuxStockQty", issued, N);
        AddHeader("报废数量+|", "报废数量(基本)", Q, "FPPBOMScrapQty", 0, N);
        AddHeader(N, "报废数量(常用)", Q, "FPPBOMAuxScrapQty", 0, N);
        AddHeader("补料数量+|", "补料数量(基本)", Q, "FSupplyQty", 0, N);
        AddHeader(N, "补料数量(常用)", Q, "FAuxSupplyQty", 0, N);
        AddHeader("在制品数量+|", "在制品数量(基本)", Q, "FWIPQty", 1, N);
        AddHeader(N, "在制品数量(常用)", Q, "FAuxWIPQty", 1, N);
        AddHeader("实作/实收数量+|", "实作/实收数量(基本)", Q, "FFinishQty", 1, P);
        AddHeader(N, "实作/实收数量(常用)", Q, "FAuxFinishQty", 1, P);
        AddHeader("材料耗用+|", "材料耗用(基本)", Q, "FConsumeQty", 1, N);
        AddHeader(N, "材料耗用(常用)", Q, "FAuxConsumeQty", 1, N);
    } else {
        AddHeader("计划投料数(基本)$", N, Q, "FPPBOMQtyMust", 0, N);
        AddHeader("已领数量(基本)$", N, Q, "FPPBOMStockQty", 1, N);
        AddHeader("报废数量(基本)$", N, Q, "FPPBOMScrapQty", 0, N);
        AddHeader("补料数量(基本)$", N, Q, "FSupplyQty", 0, N);
        AddHeader("在制品数量(基本)$", N, Q, "FWIPQty", 1, N);
        AddHeader("实作/实收数量(基本)$", N, Q, "FFinishQty", 1, P);
        AddHeader("材料耗用(基本)$", N, Q, "FConsumeQty", 1, N);
    }
    // The last five columns describe each consumption record and the bill it came from.
    AddHeader("源单类型(材料耗用记录)$", N, T, "FTranTypeName", 1, N);
    AddHeader("源单编号(材料耗用记录)$", N, T, "FSourceBillNo", 1, N);
    AddHeader("源单行号(材料耗用记录)$", N, T, "FSourceEntryID", 1, N);
    AddHeader("制单人$", N, T, "FBillerName", 1, N);
    AddHeader("备注$", N, T, "FNote", 1, N);
}

// The batch is built from the stored conditions and the current module and language, so it can run
// again without the dialog.
std::string Rpt415::BuildSql() const {
    Rpt415Batch::Inputs inputs;
    inputs.where = m_sWhere;
    inputs.itemWhere = m_sItemWhere;
    inputs.joinFlags = m_iJoinFlags;
    inputs.subcontract = Module(m_sSubID).IsSubcontract();
    inputs.longNumber = g_bLongNumber;
    inputs.language = GetPropsValue("Language");
    return Rpt415Batch(std::move(inputs)).BuildSql();
}

std::shared_ptr<Recordset> Rpt415::RequestData() {
    // The whole report is one batch sent through GetRptSchedule, and its rowset becomes the report
    // rows.
    std::shared_ptr<Recordset> rows = MiddleTier::GetRptSchedule(BuildSql());
    // A batch that returns no rowset is a failed run, not an empty report.
    if (!rows) {
        RaiseError(ErrorNumber::ObjectRequired, "The consumption batch returned no rows.");
    }
    return rows;
}

std::string Rpt415::GetBomOpen() {
    // The options ask for level 0, expansion to the last level, scrap included and all BOM
    // children considered.
    auto options = std::make_shared<NamedValues>();
    options->SetValue("Level", int16_t{0});
    options->SetValue("ExpandtoLast", true);
    options->SetValue("PlusScrap", true);
    options->SetValue("CsdAllBomChild", true);
    ObjectRef functions = CreateObject("NorvMMrpfuns.Mrpfuns");
    // The arguments are the host context string, "#test", an empty string and the options.
    // Whatever the call gives back is dropped and an empty string is returned.
    VariantArgs args{Variant(GetPropsString()), Variant("#test"), Variant(std::string()),
                     Variant(ObjectRef(options))};
    functions->Invoke("GetBomOpen", CallKind::Method, args);
    return {};
}

std::shared_ptr<ItemList> Rpt415::PackMenuInfo() {
    auto list = std::make_shared<ItemList>();
    // Both host commands are listed with FVisible false, so the host hides them for this report.
    for (const char* name : {"iViewBillUp", "iViewBillDown"}) {
        auto entry = std::make_shared<NamedValues>();
        entry->SetValue("FMenuName", std::string(name));
        entry->SetValue("FVisible", false);
        list->Add(entry);
    }
    return list;
}
