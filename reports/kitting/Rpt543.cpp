#include "reports/kitting/Rpt543.h"

#include "core/MMTS.h"
#include "core/MParse.h"
#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/kitting/Rpt542Batch.h"

#include <cmath>

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

const ReportRegistration kRpt543Registration("Rpt543", "可生产产品配套统计明细表",
                                       [] { return std::make_shared<Rpt543>(); });

// The order id of the criteria as a whole number; anything else is refused before a query.
// Criteria without it (the report run alone) say what the report needs.
int32_t OrderIdOf(const Variant& value) {
    if (value.IsEmpty() || value.IsNull()) {
        RaiseError(ErrorNumber::InvalidUseOfNull,
                   LocalizeText("请给出配套计算中生产任务单的内码（ICMO_FInterID）！"));
    }
    const double number = value.ToDouble();
    if (number != std::floor(number) || number < -2147483648.0 || number > 2147483647.0) {
        RaiseError(ErrorNumber::TypeMismatch);
    }
    return static_cast<int32_t>(number);
}

} // namespace

Rpt543::Rpt543() : ReportObject("Rpt543", FrameVariant::StoredRecordset) {
    DefineFrameMembers({"RptID"});
    auto put = [this](const Variant& value) {
        ObjectRef object = value.IsNothing() || value.IsEmpty() ? nullptr : value.ToObject();
        auto criteria = std::dynamic_pointer_cast<NamedValues>(object);
        if (object && !criteria) {
            RaiseError(ErrorNumber::TypeMismatch);
        }
        SetCriteria(criteria);
    };
    DefineProperty(
        "Filter", [this] { return m_Filter ? Variant(m_Filter) : Variant::Nothing(); }, put, put);
    DefineFrameMembers({"ExtFirter", "Property", "Result", "Header", "Title", "rs", "Refresh"});
    DefineMethod("ShowFilter", [](VariantArgs&) { return Variant(); });
    DefineFrameMembers({"GetReportData"});
    DefineMethod("GetRptList", [this](VariantArgs& args) {
        RequireArgs(args, 4);
        return Variant(GetRptList(args[0].ToLong(), args[1].ToLong(), args[2].ToLong(),
                                  args[3].ToLong()));
    });
    InitializeFrame("543", Settings{false, false});
    InitProperty(543);
    m_RptID = 543;
}

void Rpt543::SetCriteria(std::shared_ptr<NamedValues> criteria) {
    m_Filter = std::move(criteria);
    if (!m_Filter) {
        Result::Set(*m_Result, false, LocalizeText("请选择过滤条件！"));
    } else {
        Result::Set(*m_Result, true, "");
    }
}

void Rpt543::InitProperty(int32_t) {
    auto property = Property::Create(LocalizeText("可生产产品配套统计明细表"), 1);
    Property::SetTools(*property, {{"iViewBillUp", true}, {"iViewBillDown", true}});
    m_Property = property;
}

void Rpt543::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    TitleBuilder title(*m_Filter);
    static const char* const kLines[][2] = {
        {"生产任务单号：", "FICMONumber"},
        {"物料编码：", "FNumber"},
        {"物料名称：", "FName"},
        {"规格型号：", "FModel"},
        {"单位（基本）：", "FUnitNameBase"},
        {"计划生产数量（基本单位）：", "FPlanQtyBase"},
        {"可生产数量（基本单位）：", "FAuxAvaQtyBase"},
        {"BOM编号：", "FBomName"},
        {"计划开工日期：", "FDate"},
        {"计划完工日期：", "FPlanFinishDate"},
        {"制单日期：", "FCommitDate"},
    };
    int16_t index = 0;
    for (const auto& line : kLines) {
        title.Line(line[0], title.Text(line[1]), index++);
    }
    m_Title = title.Lines();
}

void Rpt543::AddDetailHeader(const std::string& caption, const std::string& subCaption,
                             const std::string& colType, const std::string& fieldName) {
    m_Header->Add(ColumnDescriptor::CreateWithForceHide(
        caption.empty() ? std::string() : LocalizeText(caption),
        subCaption.empty() ? std::string() : LocalizeText(subCaption), colType, fieldName, 1, 0));
}

void Rpt543::AddColumns() {
    AddDetailHeader("序号$", "", Q, "FIndex");
    AddDetailHeader("物料代码$", "", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddDetailHeader("物料名称$", "", T, "FName");
    AddDetailHeader("规格型号$", "", T, "FModel");
    AddDetailHeader("子项类型$", "", T, "FMaterielType");
    AddDetailHeader("基本计量单位$", "", T, "FUnitNameBase");
    AddDetailHeader("单位用量$", "", Q, "FNeedQty");
    AddDetailHeader("比率$", "", Q, "FRate");
    AddDetailHeader("当前总库存$", "", Q, "FTotalQty");
    AddDetailHeader("锁库量$", "", Q, "FQtyLock");
    AddDetailHeader("计划+|+|", "计划用量", Q, "FUsedQtyPlan");
    AddDetailHeader("", "计划用量(累计)", Q, "FUsedQtyPlanAddup");
    AddDetailHeader("", "计划用量(总计)", Q, "FTotalUsedQtyPlan");
    AddDetailHeader("模拟+|+|", "模拟用量", Q, "FUsedQty");
    AddDetailHeader("", "模拟用量(累计)", Q, "FUsedQtyAddup");
    AddDetailHeader("", "模拟用量(总计)", Q, "FTotalUsedQty");
    AddDetailHeader("欠料+|+|", "欠料", Q, "FOweQty");
    AddDetailHeader("", "欠料(累计)", Q, "FOweQtyAddup");
    AddDetailHeader("", "欠料(总计)", Q, "FTotalOweQty");
}

std::string Rpt543::SelectText(int32_t userId, int32_t orderId, const std::string& runId) {
    const std::string table = Rpt542Batch::ResultTable(userId);
    const std::string run =
        runId.empty() ? "(SELECT MAX(FRunID) FROM " + table + ")" : "'" + runId + "'";
    return "SELECT A1.FIndex, A2.FNumber, A2.FShortNumber, A2.FName, A2.FModel,"
           " A3.FName AS FUnitNameBase,\r\n"
           " A1.FNeedQty, A1.FRate, A1.FTotalQty, A1.FQtyLock, A1.FUsedQty, A1.FTotalUsedQty,"
           " A1.FOweQty, A1.FTotalOweQty,\r\n"
           " A1.FUsedQtyPlan, A1.FTotalUsedQtyPlan, A1.FUsedQtyAddup, A1.FUsedQtyPlanAddup,"
           " A1.FOweQtyAddup,\r\n"
           " A4.FName AS FMaterielType, A2.FQtyDecimal\r\n"
           "FROM " + table + " A1, t_ICItem A2, t_MeasureUnit A3, t_SubMessage A4\r\n"
           "WHERE A1.FSubItemID = A2.FItemID AND A2.FUnitID = A3.FMeasureUnitID\r\n"
           " AND A4.FParentID = 173 AND A4.FID = A1.FMaterielType\r\n"
           " AND A1.FObjID = " + std::to_string(orderId) + " AND A1.FRunID = " + run + "\r\n"
           "ORDER BY A1.FIndex\r\n";
}

std::shared_ptr<Recordset> Rpt543::GetRptList(int32_t, int32_t, int32_t, int32_t) {
    m_Header = std::make_shared<ItemList>();
    m_RptID = 543;
    AddColumns();
    ParsePropsString(GetPropsString());
    const int32_t userId = GetUserID();
    if (!m_ProgBar) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    m_ProgBar->HideProgBar();
    m_ProgBar->SetMsg(LocalizeText("正在从服务器读取数据..."));
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    const int32_t orderId = OrderIdOf(m_Filter->GetValue("ICMO_FInterID"));
    const Variant run = m_Filter->GetValue("FRunID");
    const std::string runId = run.IsEmpty() || run.IsNull() ? std::string() : run.ToString();
    if (!runId.empty() && !Rpt542Batch::IsRunId(runId)) {
        RaiseError(ErrorNumber::TypeMismatch, "Invalid kitting run id.");
    }
    std::shared_ptr<Recordset> rows =
        MiddleTier::GetRptSchedule(SelectText(userId, orderId, runId));
    if (!runId.empty() && (!rows || rows->RecordCount() == 0)) {
        // The rows of a kitting run older than the table keeps are gone: say so rather than
        // show an empty detail.
        std::shared_ptr<Recordset> run = MiddleTier::GetRptSchedule(
            "SELECT COUNT(*) FROM " + Rpt542Batch::ResultTable(userId) + " WHERE FRunID = '" +
            runId + "'");
        if (run && run->RecordCount() > 0) {
            run->MoveFirst();
            if (run->Value(size_t{0}).ToLong() == 0) {
                RaiseError(ErrorNumber::ObjectRequired,
                           LocalizeText("该次配套计算的结果已不存在，请重新计算！"));
            }
        }
    }
    m_ProgBar->Unload();
    Result::Set(*m_Result, true, "");
    return rows;
}

std::shared_ptr<Recordset> Rpt543::QueryData() {
    try {
        m_rs = GetRptList(0, 0, 0, 0);
        return m_rs;
    } catch (const std::exception& error) {
        // The run ends in order: the window closes and the outcome tells the error.
        try {
            if (m_ProgBar) {
                m_ProgBar->Unload();
            }
        } catch (const std::exception&) {
            // The window is gone already.
        }
        const auto* automation = dynamic_cast<const AutomationError*>(&error);
        Result::Set(*m_Result, false, automation ? automation->Description() : error.what());
        return m_rs;
    }
}
