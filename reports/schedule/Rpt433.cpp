#include "reports/schedule/Rpt433.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/schedule/frmFirter433.h"


namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

const ReportRegistration kRpt433Registration("Rpt433", "生产物料耗用汇总表",
                                       [] { return std::make_shared<Rpt433>(); });

// The word of a list choice 0, 1 or 2; "" for any other value.
std::string ChoiceWord(double choice, const char* all, const char* one, const char* two) {
    return choice == 0 ? all : choice == 1 ? one : choice == 2 ? two : "";
}

} // namespace

Rpt433::Rpt433() : ScheduleReport(ScheduleReport::InfoOf("Rpt433")) {}

std::unique_ptr<FilterDialog> Rpt433::CreateFilterDialog() {
    return std::make_unique<frmFirter433>();
}

void Rpt433::BuildTitle() {
    TitleBuilder title(RunCriteria());
    title.Line("领料起始日期：", title.Text("dtpBDate"), 0);
    title.Line("截止日期：", title.Text("dtpEDate"), 1);
    title.Range("产品代码范围：", "BProc", "EProc", "所有产品", 2);
    title.Range("物料代码范围：", "BItem", "EItem", "所有物料", 3);
    title.Range("生产任务单范围：", "BIcmo", "EIcmo", "所有任务单", 4);
    title.Range("部门代码范围：", "BDept", "EDept", "所有部门", 5);
    title.Line("生产类型：", title.Text("cboState"), 6);
    struct Choice {
        const char* label;
        const char* key;
        const char* words[3];
    };
    const Choice choices[] = {
        {"领料单范围：", "cboStock", {"全部", "指定生产任务单的领料", "未指定生产任务单的领料"}},
        {"生产任务单状态：", "cboIcmo", {"全部", "下达", "结案"}},
        {"挂起标志：", "cboSuspend", {"全部", "挂起", "未挂起"}},
    };
    int16_t index = 7;
    for (const Choice& c : choices) {
        const std::string word =
            ChoiceWord(title.Choice(c.key), c.words[0], c.words[1], c.words[2]);
        if (word.empty()) {
            title.IndexOnly(index);
        } else {
            title.Line(c.label, LocalizeText(word), index);
        }
        ++index;
    }
    m_Title = title.Lines();
}

void Rpt433::BuildRequest() {
    m_hasInputs = false;
    m_inputs = Rpt433Batch::InputsOf(RunCriteria(), g_bLongNumber);
    m_hasInputs = true;
    const bool cu = TwoUnits();
    AddSingle("产品代码", T, "FNumber");
    AddSingle("产品名称", T, "FName");
    AddSingle("规格型号", T, "FModel");
    AddSingle("基本计量单位", T, "FUnitName");
    if (cu) {
        AddSingle("常用计量单位", T, "FUnitNameCu");
    }
    AddSingle("物料代码", T, "FChildNumber");
    AddSingle("物料名称", T, "FChildName");
    AddSingle("物料规格型号", T, "FChildModel");
    AddSingle("物料基本计量单位", T, "FChildUnitName");
    if (cu) {
        AddSingle("物料常用计量单位", T, "FChildUnitNameCu");
        AddGroup("产量", {{"产量(基本)", Q, "FQty"}, {"产量(常用)", Q, "FQtyCu"}});
        AddGroup("总耗用", {{"数量(基本)", Q, "FQtyUse"}, {"数量(常用)", Q, "FQtyUseCu"}});
        AddGroup("单位耗用", {{"数量(基本)", Q, "FUseAver"}, {"数量(常用)", Q, "FUseAverCu"}});
    } else {
        AddSingle("产量", Q, "FQty");
        AddSingle("总耗用", Q, "FQtyUse");
        AddSingle("单位耗用", Q, "FUseAver");
    }
}

std::string Rpt433::BuildSql() {
    if (!m_hasInputs) {
        // no run has built the clauses yet (test_firter alone builds none)
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    return Rpt433Batch::Build(m_inputs);
}

void Rpt433::test_firter(double bDate, double eDate, std::string& strReturn) {
    try {
        auto criteria = std::make_shared<NamedValues>();
        g_bLongNumber = true;
        std::shared_ptr<Recordset> items =
            MiddleTier::Getdata("SELECT * FROM t_ICItem ORDER BY FNumber");
        const auto [lower, upper] = RandomCodeBounds(items, "FNumber");
        criteria->SetValue("BItem", lower);
        criteria->SetValue("EItem", upper);
        std::shared_ptr<Recordset> orders = MiddleTier::Getdata(
            "SELECT MIN(FInterID) AS minInterId, MAX(FInterID) AS maxInterId FROM ICMO");
        criteria->SetValue("Bicmo", FirstValue(orders, 0));
        criteria->SetValue("Eicmo", FirstValue(orders, 1));
        std::shared_ptr<Recordset> depts = MiddleTier::Getdata(
            "SELECT MIN(FNumber) AS minNumber, MAX(FNumber) AS maxNumber FROM t_Department");
        criteria->SetValue("BDept", FirstValue(depts, 0));
        criteria->SetValue("EDept", FirstValue(depts, 1));
        criteria->SetValue("CboState", LocalizeText("全部"));
        criteria->SetValue("CboIcmo", int32_t{0});
        criteria->SetValue("dtpBdate", Variant::FromDate(bDate));
        criteria->SetValue("dtpEDate", Variant::FromDate(eDate));
        criteria->SetValue("BProc", std::string());
        criteria->SetValue("EProc", std::string());
        criteria->SetValue("cboStock", int32_t{2});
        Result::Set(*criteria, true, "");
        m_Filter = criteria;
    } catch (const std::exception& error) {
        strReturn += Result::ErrorText(error);
    }
}
