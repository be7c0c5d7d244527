#include "reports/taskorder/Rpt401.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleLine.h"
#include "reports/taskorder/ReportTestHooks.h"
#include "reports/taskorder/TaskOrderText.h"
#include "reports/taskorder/frmFilter401.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;
constexpr const char* P = ColumnDescriptor::TypePercent;

struct QuantityColumn {
    const char* group;  // caption of the two-column group
    const char* single; // caption of the single column
    const char* field;
    const char* singleField;
    const char* fieldCu;
};

const QuantityColumn kQuantities[] = {
    {"计划数量+|", "计划数量$", "FPlanQty", "FPlanQty", "FPlanQtyCu"},
    {"实作数量+|", "实作数量$", "FFinishQty", "FFinishQty", "FFinishQtyCu"},
    {"差异+|", "差异数量$", "FDiffQty", "FDiffQty", "FDiffQtyCu"},
    {"合格数量+|", "合格数量$", "FPassQty", "FPassQty", "FPassQtyCu"},
    {"入库数量+|", "入库数量$", "FInstockQty", "FInStockQty", "FInStockQtyCu"},
    {"遗失数量+|", "遗失数量$", "FLostQty", "FLostQty", "FLostQtyCu"},
    {"报废数量+|", "报废数量$", "FScrapQty", "FScrapQty", "FScrapQtyCu"},
};

} // namespace

Rpt401::Rpt401() : ReportObject("Rpt401", FrameVariant::ReturnedRecordset) {
    DefineFrameMembers({"RptID", "ExtFirter", "Title", "Property", "Result", "Header", "rs",
                        "ShowFilter", "Refresh", "GetReportData"});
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
    m_Title = std::make_shared<ItemList>();
    auto line = [this](const std::string& caption, int16_t index) {
        m_Title->Add(TitleLine::Create(caption, index));
    };
    line(FormatText("下达日期：%1 -- %2", f.GetValue("BDate"), f.GetValue("EDate")), 0);
    line(FormatText("计划开工日期：%1 -- %2", f.GetValue("PlanBDate"), f.GetValue("PlanEDate")), 1);
    line(FormatText("计划完工日期：%1 -- %2", f.GetValue("FinBDate"), f.GetValue("FinEDate")), 2);
    line(RangeCaption("物料代码范围：", "所有物料", CriterionText(f, "BItemNumber"),
                      CriterionText(f, "EItemNumber")),
         3);
    line(RangeCaption("任务单范围：", "所有任务单", CriterionText(f, "BBill"),
                      CriterionText(f, "EBill")),
         4);
    line(RangeCaption("销售订单范围：", "所有销售订单", CriterionText(f, "BORDER"),
                      CriterionText(f, "EORDER")),
         5);
    line(LocalizeText("生产类型：") + CriterionText(f, "FOrderType"), 6);
    line(RangeCaption("生产车间范围：", "所有车间", CriterionText(f, "BWorkShop"),
                      CriterionText(f, "EWorkShop")),
         7);
}

void Rpt401::BuildRequest() {
    const bool two = g_lDoubleUnit == 1;
    AddColumn("生产车间$", "", T, "FWorkShop");
    AddColumn("生产类型$", "", T, "FOrderType");
    AddColumn("销售订单号$", "", T, "FOrderBillNo");
    AddColumn("任务单号$", "", T, "FBillNo");
    AddColumn("产品代码$", "", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddColumn("产品名称$", "", T, "FName");
    AddColumn("规格型号$", "", T, "FModel");
    AddColumn("基本计量单位$", "", T, "FUnitName");
    if (two) {
        AddColumn("常用计量单位$", "", T, "FUnitNameCu");
    }
    AddColumn("计划开工日期$", "", T, "FPlanCommitDate");
    AddColumn("计划完工日期$", "", T, "FPlanFinishDate");
    AddColumn("下达日期$", "", T, "FCommitDate");
    AddColumn("实际开工日期$", "", T, "FStartDate");
    AddColumn("实际完工日期$", "", T, "FFinishDate");
    for (const QuantityColumn& q : kQuantities) {
        if (two) {
            AddColumn(q.group, "基本单位数量", Q, q.field);
            AddColumn("", "常用单位数量", Q, q.fieldCu);
        } else {
            AddColumn(q.single, "", Q, q.singleField);
        }
    }
    AddColumn("计划完成百分比(%)$", "", P, "FPlanPer");
    AddColumn("入库率（%)$", "", P, "FInStockPer");
    AddColumn("合格率(%)$", "", P, "FPassPer");
    AddColumn("废品率(%)$", "", P, "FScrapPer");
    AddColumn("遗失率(%)$", "", P, "FLostPer");
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    m_Filter->SetValue("bLongNumber", g_bLongNumber);
}

std::shared_ptr<Recordset> Rpt401::RequestData() {
    ObjectRef criteria = m_Filter;
    std::shared_ptr<Recordset> rows = MiddleTier::NamedQuery("GetICMOExec", criteria);
    m_Filter = std::dynamic_pointer_cast<NamedValues>(criteria);
    return rows;
}

void Rpt401::test_firter(double Bdate, double EDate, std::string& strReturn) {
    try {
        m_Filter =
            ReportTestHooks::RandomCriteria(ReportTestHooks::Report::ExecutionDetail, Bdate, EDate);
    } catch (const std::exception& error) {
        strReturn += Result::ErrorText(error);
    }
}

void Rpt401::Getdata() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    std::shared_ptr<NamedValues> criteria = m_Filter;
    try {
        ObjectRef argument = criteria;
        std::shared_ptr<Recordset> rows = MiddleTier::NamedQuery("GetICMOExec", argument);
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
