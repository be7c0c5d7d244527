#include "reports/scrap/Rpt447.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/modVydLogMsg.h"
#include "platform/ado/Field.h"
#include "platform/ado/Fields.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Module.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/scrap/frmFilter447.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

const ReportRegistration kRpt447Registration("Rpt447", "生产物料报废统计表",
                                       [] { return std::make_shared<Rpt447>(); });

// A check box of the criteria counts only when it is True.
bool Checked(const NamedValues& criteria, const char* key, bool required = true) {
    const Variant value = required ? criteria.Value(key) : criteria.GetValue(key, Variant(0));
    return value.Type() == VarType::Boolean ? value.ToBoolean()
                                            : !value.IsEmpty() && !value.IsNull() &&
                                                  value.ToDouble() == -1;
}

} // namespace

Rpt447::Rpt447() : ReportObject("Rpt447", FrameVariant::StoredRecordset) {
    DefineFrameMembers({"RptID", "ExtFirter", "Title", "Property", "Result", "Header", "rs"});
    // ShowFilter is bracketed by the optional logging.
    DefineMethod("ShowFilter", [this](VariantArgs&) {
        const int32_t handle = LogProcStart("NorvShopRpt.Rpt447.ShowFilter");
        ShowFilter();
        LogProcEnd(handle, 0);
        return Variant();
    });
    DefineFrameMembers({"Refresh", "GetReportData"});
    InitializeFrame("");
}

void Rpt447::InitProperty(int32_t) {
    m_Property = Property::Create(LocalizeText("生产物料报废统计表"), 6);
    Property::SetMerge(*m_Property, 4, 5);
}

std::unique_ptr<FilterDialog> Rpt447::CreateFilterDialog() {
    return std::make_unique<frmFilter447>();
}

void Rpt447::PrepareFilterDialog(FilterDialog& dialog) {
    m_sSubID = GetPropsValue("SUBID");
    if (auto* form = dynamic_cast<frmFilter447*>(&dialog)) {
        form->SetStatusValue(1);
    }
}

void Rpt447::AfterFilterAccepted() {
    if (!m_Property) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    const bool byDept = Checked(*m_Filter, "chkSumByDept");
    m_Property->SetValue("MegerType", int16_t(!g_bLongNumber && !byDept ? 0 : 4));
}

bool Rpt447::Subcontract() const {
    return Module(m_sSubID).IsSubcontract();
}

Rpt447Batch::Grouping Rpt447::GroupingOf(const NamedValues& criteria, bool subcontract, int scope) {
    Rpt447Batch::Grouping g;
    g.subcontract = subcontract;
    g.scope = scope;
    g.byDept = Checked(criteria, "chkSumByDept");
    g.byReason = Checked(criteria, "chkSumByReason");
    if (subcontract) {
        g.byOrder = Checked(criteria, "chkSumBySub", false);
        g.byLine = Checked(criteria, "chkSumBySubEntry", false);
    } else {
        g.byOrder = Checked(criteria, "chkSumByMO");
    }
    return g;
}

void Rpt447::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    const NamedValues& c = *m_Filter;
    TitleBuilder title(c);
    const bool subc = Subcontract();
    auto text = [&](const char* key) { return title.Text(key); };
    auto range = [&](const char* label, const char* b, const char* e, const char* all,
                     int16_t index) {
        if (text(b).empty() && text(e).empty()) {
            title.Line(label, LocalizeText(all), index);
        } else {
            title.Line(label, text(b) + " -- " + text(e), index);
        }
    };
    auto choice = [&](const char* key) {
        const Variant v = c.Value(key);
        return v.IsEmpty() || v.IsNull() ? -99.0 : v.ToDouble();
    };

    title.Line("报废起始日期：", text("BDate"), 0);
    title.Line("截止日期：", text("EDate"), 1);
    range("物料代码范围：", "BItemNumber", "EItemNumber", "所有物料", 2);
    range("产品代码范围：", "BPItemNumber", "EPItemNumber", "所有产品", 3);

    const double state = choice("CheckState");
    const char* const states[] = {"全部", subc ? "审核" : "下达", subc ? "行业务关闭" : "结案"};
    if (state == 0 || state == 1 || state == 2) {
        title.Line(subc ? "委外订单状态:" : "任务单状态:",
                   LocalizeText(states[static_cast<int>(state)]), 4);
    } else {
        title.IndexOnly(4);
    }
    const double suspend = choice("SuspendState");
    const char* const suspends[] = {"无", "全部", "挂起", "未挂起"};
    if (suspend >= -1 && suspend <= 2 && suspend == static_cast<int>(suspend)) {
        title.Line("挂起标志:", LocalizeText(suspends[static_cast<int>(suspend) + 1]), 6);
    } else {
        title.IndexOnly(6);
    }
    if (text("BCustNumber").empty() && text("ECustNumber").empty()) {
        title.Line(subc ? "委外订单范围：" : "生产任务单范围：",
                   LocalizeText(subc ? "所有委外订单" : "所有生产任务单"), 7);
    } else {
        title.Line(subc ? "委外订单范围: " : "生产任务单范围: ",
                   text("BCustNumber") + " -- " + text("ECustNumber"), 7);
    }
    const double mode = choice("CheckMode");
    title.Line("报废范围：",
               LocalizeText(mode == 0 ? "车间报废" : mode == 1 ? "加工单位报废" : "所有报废"), 5);
    if (mode == 1) {
        range("加工单位范围：", "BSuplyNumber", "ESuplyNumber", "所有加工单位", 8);
    } else {
        range("报废车间范围：", "BDeptNumber", "EDeptNumber", "所有车间", 8);
    }
    if (mode != 0 && mode != 1) {
        range("加工单位范围：", "BSuplyNumber", "ESuplyNumber", "所有加工单位", 9);
    }

    std::string basis = "  ";
    if (Checked(c, "chkSumByDept")) {
        basis += LocalizeText("车间/加工单位") + "+";
    }
    if (subc) {
        if (Checked(c, "chkSumBySubEntry")) {
            basis += LocalizeText("委外订单+订单行号+");
        } else if (Checked(c, "chkSumBySub")) {
            basis += LocalizeText("委外订单+");
        }
    } else if (Checked(c, "chkSumByMO")) {
        basis += LocalizeText("生产任务单+");
    }
    if (Checked(c, "chkSumByReason")) {
        basis += LocalizeText("报废原因") + "+";
    }
    basis = TrimText(basis.substr(0, basis.size() - 1));
    title.Caption(basis.empty() ? std::string() : LocalizeText("汇总依据：") + basis, 10);
    m_Title = title.Lines();
}

void Rpt447::BuildRequest() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    m_clauses = Rpt447Clauses::Build(*m_Filter, Subcontract(), g_bLongNumber);
    AddColumns();
}

void Rpt447::AddColumns() {
    const NamedValues& c = *m_Filter;
    const bool subc = Subcontract();
    const double mode = c.Value("CheckMode").ToDouble();
    if (Checked(c, "chkSumByDept")) {
        AddSingle(mode == 2 ? "车间/加工单位代码" : mode == 1 ? "加工单位代码" : "车间代码", T,
                  "FDeptNumber");
        AddSingle(mode == 2 ? "车间/加工单位" : mode == 1 ? "加工单位" : "车间", T, "FDeptName");
    }
    const bool byLine = Checked(c, "chkSumBySubEntry", false);
    if (subc && (Checked(c, "chkSumBySub", false) || byLine)) {
        AddSingle("委外订单号", T, "FMOBillNo");
    }
    if (byLine) {
        AddSingle("订单行号", T, "FOrderEntryID");
    } else if (!subc && Checked(c, "chkSumByMO")) {
        AddSingle("任务单号", T, "FMOBillNo");
    }
    AddSingle("物料代码", T, g_bLongNumber ? "FItemNumber" : "FItemShortNumber");
    AddSingle("物料名称", T, "FItemName");
    AddSingle("规格型号", T, "FItemModel");
    AddSingle("基本计量单位", T, "FUnitName");
    AddSingle("报废数量(基本)", Q, "FScrapQty");
    if (TwoUnits()) {
        AddSingle("常用计量单位", T, "FUnitNameCu");
        AddSingle("报废数量(常用)", Q, "FScrapQtyCu");
    }
}

std::string Rpt447::BuildSql() const {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    Rpt447Batch::Inputs in;
    in.grouping = GroupingOf(*m_Filter, Subcontract(), m_clauses.m_iScope);
    in.where = m_clauses.m_sWhere;
    in.deptWhere = m_clauses.m_sDeptWhere;
    in.suplyWhere = m_clauses.m_sSuplyWhere;
    in.scopeWhere = m_clauses.m_sScopeWhere;
    return Rpt447Batch(std::move(in)).BuildSql();
}

std::shared_ptr<Recordset> Rpt447::RequestData() {
    std::shared_ptr<Recordset> rows = MiddleTier::GetRptSchedule(BuildSql());
    // A batch that returns no rowset is a failed run, not an empty report.
    if (!rows) {
        RaiseError(ErrorNumber::ObjectRequired, "The scrap statistics batch returned no rows.");
    }
    return rows;
}

std::shared_ptr<Recordset> Rpt447::AfterRequest(std::shared_ptr<Recordset> data) {
    if (Checked(*m_Filter, "chkSumByReason")) {
        AddReasonColumns(*data);
    }
    return data;
}

std::vector<Rpt447::ReasonPair> Rpt447::ReasonPairs(const ::Fields& fields, long first) {
    const long count = fields.Count();
    auto name = [&](long i) { return fields.Item(static_cast<size_t>(i))->Name(); };
    auto fail = [](const std::string& why) {
        RaiseError(ErrorNumber::InvalidProcedureCall, "The scrap reasons cannot be read: " + why);
    };
    if (count < first + 3 || (count - first - 3) % 2 != 0 || name(count - 3) != "FSumSort" ||
        name(count - 2) != "FScrapQty" || name(count - 1) != "FScrapQtyCu") {
        fail("the result has " + std::to_string(count) + " columns in an unexpected order.");
    }
    std::vector<ReasonPair> pairs;
    for (long i = first; i + 1 < count - 2; i += 2) {
        const std::string base = name(i);
        const std::string common = name(i + 1);
        if (base.size() < 2 || base[0] != 'F' || common != base + "Cu") {
            fail("the columns " + base + " and " + common + " are no reason pair.");
        }
        pairs.push_back({base.substr(1), base, common});
    }
    return pairs;
}

void Rpt447::AddReasonColumns(const Recordset& rows) {
    const Rpt447Batch::Grouping g = GroupingOf(*m_Filter, Subcontract(), m_clauses.m_iScope);
    const bool two = TwoUnits();
    for (const ReasonPair& pair : ReasonPairs(rows.Fields(), Rpt447Batch::LeadingColumns(g))) {
        if (two) {
            AddHeader(LocalizeText("报废原因") + "(" + pair.code + ")" + "+|",
                      LocalizeText("数量(基本)"), Q, pair.base, 1);
            AddHeader("", LocalizeText("数量(常用)"), Q, pair.common, 1);
        } else {
            AddHeader(TitleBuilder::Joined(LocalizeText("报废原因"), pair.code) + "$", "", Q,
                      pair.base, 1);
        }
    }
}
