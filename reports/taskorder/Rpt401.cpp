/*
 * Builds the task-order execution detail report object. It exposes the standard frame members plus
 * test_firter and Getdata, builds its title and columns from m_Filter, and sends m_Filter itself
 * as the GetICMOExec argument. BuildRequest writes "bLongNumber" into the criteria, so a run
 * changes the criteria object. RequestData and Getdata both take back into m_Filter what the
 * middle tier leaves in the by-reference argument. Getdata is the unattended path, meant to follow
 * test_firter.
 */
#include "reports/taskorder/Rpt401.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/taskorder/ReportTestHooks.h"
#include "reports/taskorder/frmFilter401.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;
constexpr const char* P = ColumnDescriptor::TypePercent;

const ReportRegistration kRpt401Registration("Rpt401", "生产任务单执行明细表",
                                       [] { return std::make_shared<Rpt401>(); });

// The quantities, each in base unit alone or in base and common unit. Two fields are spelled
// differently in the two modes.
const ReportObject::UnitPair kQuantities[] = {
    {"计划数量", "基本单位数量", "常用单位数量", "FPlanQty", "FPlanQtyCu", "计划数量"},
    {"实作数量", "基本单位数量", "常用单位数量", "FFinishQty", "FFinishQtyCu", "实作数量"},
    {"差异", "基本单位数量", "常用单位数量", "FDiffQty", "FDiffQtyCu", "差异数量"},
    {"合格数量", "基本单位数量", "常用单位数量", "FPassQty", "FPassQtyCu", "合格数量"},
    {"入库数量", "基本单位数量", "常用单位数量", "FInstockQty", "FInStockQtyCu", "入库数量",
     "FInStockQty"},
    {"遗失数量", "基本单位数量", "常用单位数量", "FLostQty", "FLostQtyCu", "遗失数量"},
    {"报废数量", "基本单位数量", "常用单位数量", "FScrapQty", "FScrapQtyCu", "报废数量"},
};

} // namespace

Rpt401::Rpt401() : ReportObject("Rpt401", FrameVariant::ReturnedRecordset) {
    DefineFrameMembers({"RptID", "ExtFirter", "Title", "Property", "Result", "Header", "rs",
                        "ShowFilter", "Refresh", "GetReportData"});
    // The third argument is in and out, as in Rpt400: an empty variant becomes empty text, and the
    // possibly extended text is written back into args[2].
    DefineMethod("test_firter", [this](VariantArgs& args) {
        RequireArgs(args, 3);
        std::string text = args[2].IsEmpty() ? std::string() : args[2].ToString();
        test_firter(args[0].ToDate(), args[1].ToDate(), text);
        args[2] = Variant(text);
        return Variant();
    });
    DefineMethod("Getdata", [this](VariantArgs&) {
        Getdata();
        return Variant();
    });
    InitializeFrame("401");
}

void Rpt401::InitProperty(int32_t) {
    m_Property = std::make_shared<NamedValues>();
    // Unlike Rpt400 and Rpt404, this report offers the iDecimal tool and no iFilter tool.
    Property::SetTools(*m_Property, {{"iDecimal", true}});
    m_Property->SetValue("Name", LocalizeText("生产任务单执行明细表"));
    m_Property->SetValue("RptProperty", int16_t{1});
}

std::unique_ptr<FilterDialog> Rpt401::CreateFilterDialog() {
    return std::make_unique<frmFilter401>();
}

void Rpt401::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    const NamedValues& f = *m_Filter;
    TitleBuilder title(f);
    // The three date lines are formatted straight from the raw criteria values into %1 and %2; the
    // ranges get TitleBuilder's "all" wording when empty.
    title.Caption(FormatText("下达日期：%1 -- %2", f.GetValue("BDate"), f.GetValue("EDate")), 0);
    title.Caption(
        FormatText("计划开工日期：%1 -- %2", f.GetValue("PlanBDate"), f.GetValue("PlanEDate")), 1);
    title.Caption(
        FormatText("计划完工日期：%1 -- %2", f.GetValue("FinBDate"), f.GetValue("FinEDate")), 2);
    title.Range("物料代码范围：", "BItemNumber", "EItemNumber", "所有物料", 3);
    title.Range("任务单范围：", "BBill", "EBill", "所有任务单", 4);
    title.Range("销售订单范围：", "BORDER", "EORDER", "所有销售订单", 5);
    title.Line("生产类型：", title.Text("FOrderType"), 6);
    title.Range("生产车间范围：", "BWorkShop", "EWorkShop", "所有车间", 7);
    m_Title = title.Lines();
}

void Rpt401::BuildRequest() {
    // Read once, so the unit column and every quantity pair agree within one build.
    const bool two = TwoUnits();
    AddSingle("生产车间", T, "FWorkShop");
    AddSingle("生产类型", T, "FOrderType");
    AddSingle("销售订单号", T, "FOrderBillNo");
    AddSingle("任务单号", T, "FBillNo");
    AddSingle("产品代码", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddSingle("产品名称", T, "FName");
    AddSingle("规格型号", T, "FModel");
    AddSingle("基本计量单位", T, "FUnitName");
    if (two) {
        AddSingle("常用计量单位", T, "FUnitNameCu");
    }
    AddSingle("计划开工日期", T, "FPlanCommitDate");
    AddSingle("计划完工日期", T, "FPlanFinishDate");
    AddSingle("下达日期", T, "FCommitDate");
    AddSingle("实际开工日期", T, "FStartDate");
    AddSingle("实际完工日期", T, "FFinishDate");
    for (const UnitPair& q : kQuantities) {
        AddPair(q, two, Q);
    }
    AddSingle("计划完成百分比(%)", P, "FPlanPer");
    AddSingle("入库率（%)", P, "FInStockPer");
    AddSingle("合格率(%)", P, "FPassPer");
    AddSingle("废品率(%)", P, "FScrapPer");
    AddSingle("遗失率(%)", P, "FLostPer");
    // The columns are already defined by the time a missing filter is raised here.
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    // Writing into the criteria is how the code-length choice reaches GetICMOExec, which receives
    // this same object.
    m_Filter->SetValue("bLongNumber", g_bLongNumber);
}

std::shared_ptr<Recordset> Rpt401::RequestData() {
    ObjectRef criteria = m_Filter;
    std::shared_ptr<Recordset> rows = MiddleTier::NamedQuery("GetICMOExec", criteria);
    // The argument may come back changed. If it is no longer a NamedValues, m_Filter becomes empty
    // after this line.
    m_Filter = std::dynamic_pointer_cast<NamedValues>(criteria);
    return rows;
}

void Rpt401::test_firter(double Bdate, double EDate, std::string& strReturn) {
    try {
        // On failure m_Filter keeps its old criteria and the error text is appended to strReturn.
        m_Filter =
            ReportTestHooks::RandomCriteria(ReportTestHooks::Report::ExecutionDetail, Bdate, EDate);
    } catch (const std::exception& error) {
        strReturn += Result::ErrorText(error);
    }
}

// Unlike RequestData, this sends the criteria as they stand, without adding "bLongNumber".
// Failures after the null check go into the criteria as "OK"/"Error" rather than to the caller.
void Rpt401::Getdata() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    std::shared_ptr<NamedValues> criteria = m_Filter;
    try {
        ObjectRef argument = criteria;
        std::shared_ptr<Recordset> rows = MiddleTier::NamedQuery("GetICMOExec", argument);
        // m_Filter is replaced only when the returned argument is still a NamedValues, so the
        // outcome lands on the object the middle tier handed back.
        if (auto kept = std::dynamic_pointer_cast<NamedValues>(argument)) {
            m_Filter = kept;
            criteria = kept;
        }
        if (!rows) {
            RaiseError(ErrorNumber::ObjectRequired);
        }
        m_rs = rows;
        if (rows->RecordCount() != 0) {
            Result::Set(*criteria, true, "");
        } else {
            Result::SetOK(*criteria, false);
        }
    } catch (const std::exception& error) {
        Result::SetFailed(*criteria, error);
    }
}
