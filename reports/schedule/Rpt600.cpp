#include "reports/schedule/Rpt600.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/schedule/frmFilter600.h"
#include "reports/schedule/ProgressTitle.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

const ReportRegistration kRpt600Registration("Rpt600", "周生产计划完成率",
                                       [] { return std::make_shared<Rpt600>(); });

// One rights-controlled table of the batch: the table, its key, the alias the batch joins it
// under and that alias's key column.
void AddDataRightTable(const std::string& dataTable, const std::string& dataCol,
                       const std::string& billTableAs, const std::string& billCol,
                       ItemList& descriptors) {
    auto d = std::make_shared<NamedValues>();
    d->SetValue("DataTable", Variant(dataTable));
    d->SetValue("DataCol", Variant(dataCol));
    d->SetValue("BillTableAs", Variant(billTableAs));
    d->SetValue("BillCol", Variant(billCol));
    descriptors.Add(Variant(d));
}

} // namespace

Rpt600::Rpt600() : ScheduleReport(ScheduleReport::InfoOf("Rpt600")) {
    DefineFrameMembers({"GetRsBySql"});
}

std::unique_ptr<FilterDialog> Rpt600::CreateFilterDialog() {
    return std::make_unique<frmFilter600>();
}

void Rpt600::BuildTitle() {
    m_Title = ProgressTitle::Lines(RunCriteria());
}

void Rpt600::ApplyDataRights() {
    auto tables = std::make_shared<ItemList>();
    tables->Add(Variant("t_ICItem"));
    tables->Add(Variant("t_department"));
    auto descriptors = std::make_shared<ItemList>();
    AddDataRightTable("T_ICItem", "FItemID", "item1", "FItemID", *descriptors);
    AddDataRightTable("t_department", "FItemID", "dep", "FItemID", *descriptors);
    std::string from, where;
    DataRightRpt(tables, descriptors, from, where, true);
    m_inputs.rightsFrom = from;
    m_inputs.rightsWhere = where;
}

void Rpt600::BuildRequest() {
    AddSingle("产品代码", T, "FItemNumber");
    AddSingle("产品名称", T, "FItemName");
    AddSingle("规格型号", T, "FModel");
    if (TwoUnits()) {
        AddSingle("基本计量单位", T, "FUnitName");
        AddSingle("计划生产数量(基本)", Q, "FPlanQty");
        AddSingle("入库数量(基本)", Q, "FStockQty");
        AddSingle("常用计量单位", T, "FAuxUnitName");
        AddSingle("计划生产数量(常用)", Q, "FAuxPlanQty");
        AddSingle("入库数量(常用)", Q, "FAuxStockQty");
    } else {
        AddSingle("单位", T, "FAuxUnitName");
        AddSingle("计划生产数量", Q, "FAuxPlanQty");
        AddSingle("入库数量", Q, "FAuxStockQty");
    }
    AddSingle("生产计划完成率(%)", ColumnDescriptor::TypeRate, "FFinishPercent");
    m_inputs = Rpt600Batch::InputsOf(RunCriteria(), g_bLongNumber);
    ApplyDataRights();
}

std::string Rpt600::BuildSql() {
    return Rpt600Batch(m_inputs).BuildSql();
}
