/*
 * Builds the task-order execution summary object, whose frame keeps the recordset. BuildRequest
 * turns the criteria into Rpt405Batch::Inputs, which hold SQL condition fragments and grouping
 * options, and keeps them in m_inputs. AddColumns and RequestData both read m_inputs, so
 * BuildRequest must come first. A malformed date in the criteria fails the run there. BuildTitle
 * describes the same criteria. GetDetailReport lets the host open the sales-order report for the
 * product on a chosen row, and it puts the host's cursor back before doing so.
 */
#include "reports/taskorder/Rpt405.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/WaitCursor.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/taskorder/frmFirter405.h"

#include <cctype>
#include <cmath>

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

const ReportRegistration kRpt405Registration("Rpt405", "生产任务单执行汇总表",
                                       [] { return std::make_shared<Rpt405>(); });

std::string TextOf(const NamedValues& criteria, const char* key) {
    const Variant value = criteria.GetValue(key);
    return value.IsEmpty() || value.IsNull() ? std::string() : value.ToString();
}

// A criterion's "YYYY-MM-DD" date as "yyyy/mm/dd"; anything else fails the run rather than
// entering the batch.
std::string SlashDate(const NamedValues& criteria, const char* key) {
    // Only the shape is checked: ten characters, '-' at positions 4 and 7, and digits everywhere
    // else. Any digits pass, and an empty or missing criterion fails.
    const std::string text = TextOf(criteria, key);
    bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    for (size_t i = 0; shaped && i < text.size(); ++i) {
        shaped = i == 4 || i == 7 || std::isdigit(static_cast<unsigned char>(text[i]));
    }
    if (!shaped) {
        RaiseError(ErrorNumber::TypeMismatch, "\"" + std::string(key) + "\" is no date: " + text);
    }
    return text.substr(0, 4) + "/" + text.substr(5, 2) + "/" + text.substr(8, 2);
}

// Empty and Null give the fallback, and a Boolean gives 1 or 0. Any other value is rounded half
// away from zero by lround, so 2.5 gives 3 and 1.4 gives 1.
int WholeNumber(const NamedValues& criteria, const char* key, int fallback) {
    const Variant value = criteria.GetValue(key);
    if (value.IsEmpty() || value.IsNull()) {
        return fallback;
    }
    if (value.Type() == VarType::Boolean) {
        return value.ToBoolean() ? 1 : 0;
    }
    return static_cast<int>(std::lround(value.ToDouble()));
}

std::string DateRange(const std::string& column, const std::string& from, const std::string& to) {
    // SQL Server's convert style 111 renders the column as yyyy/mm/dd, which drops the time part
    // and matches SlashDate's output. Both ends of the range are inclusive.
    const std::string day = "convert(datetime,convert(varchar(30)," + column + ",111))";
    return "(" + day + " >='" + from + "'\r\n AND " + day + " <='" + to + "')";
}

} // namespace

Rpt405::Rpt405() : ReportObject("Rpt405", FrameVariant::StoredRecordset) {
    DefineFrameMembers({"RptID", "ExtFirter", "Title", "Property", "Result", "Header", "rs"});
    DefineMethod("GetDetailReport", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        ObjectRef report = GetDetailReport(args[0].ToLong());
        // A null report reaches the host as Nothing, never as an empty object.
        return report ? Variant(report) : Variant::Nothing();
    });
    DefineFrameMembers({"ShowFilter", "Refresh", "GetReportData", "GetRsBySql"});
    InitializeFrame("405");
}

void Rpt405::InitProperty(int32_t) {
    m_Property = Property::Create(LocalizeText("生产任务单执行汇总表"), 6);
}

std::unique_ptr<FilterDialog> Rpt405::CreateFilterDialog() {
    return std::make_unique<frmFirter405>();
}

void Rpt405::PrepareFilterDialog(FilterDialog& dialog) {
    // Only a frmFirter405 dialog has its status reset to 0; any other dialog type is left as it
    // is.
    if (auto* form = dynamic_cast<frmFirter405*>(&dialog)) {
        form->SetStatusValue(0);
    }
}

Rpt405Batch::Inputs Rpt405::InputsOf(const NamedValues& criteria, bool longNumber) {
    Rpt405Batch::Inputs in;
    const std::string code = longNumber ? "FNumber" : "FShortNumber";
    const std::string bItem = TextOf(criteria, "BItemNumber");
    const std::string eItem = TextOf(criteria, "EItemNumber");
    // Item bounds are quoted through SqlQuote and go into both fragments. For example, bItem "A"
    // alone gives " AND t1.FShortNumber>='A'" when codes are short.
    if (!bItem.empty()) {
        in.checkItem += " AND t1." + code + ">='" + SqlQuote(bItem) + "'";
    }
    if (!eItem.empty()) {
        in.checkItem += " AND t1." + code + "<='" + SqlQuote(eItem) + "'";
    }
    in.checkSubItem = in.checkItem;
    const std::string bCust = TextOf(criteria, "BCustNumber");
    const std::string eCust = TextOf(criteria, "ECustNumber");
    // A workshop bound applies to t2 in the main fragment only, and adds " AND 1<>1 " to the
    // sub-item fragment, which is always false. Any workshop bound therefore empties the part that
    // checkSubItem filters.
    if (!bCust.empty()) {
        in.checkItem += " AND t2." + code + ">='" + SqlQuote(bCust) + "'";
        in.checkSubItem += " AND 1<>1 ";
    }
    if (!eCust.empty()) {
        in.checkItem += " AND t2." + code + "<='" + SqlQuote(eCust) + "'";
        in.checkSubItem += " AND 1<>1 ";
    }

    // All four dates are required, so a run without any one of them raises here.
    const std::string bs = SlashDate(criteria, "BSDate");
    const std::string es = SlashDate(criteria, "ESDate");
    const std::string bf = SlashDate(criteria, "BFDate");
    const std::string ef = SlashDate(criteria, "EFDate");
    // The sub-date fragment accepts v1.FDate in either range. The main fragment needs the planned
    // start in the start range and the planned finish in the finish range.
    in.checkSubDate = " AND (" + DateRange("v1.FDate", bs, es) + " OR " +
                      DateRange("v1.FDate", bf, ef) + ")";
    in.checkDate = " AND " + DateRange("v1.FPlanCommitDate", bs, es) + " AND " +
                   DateRange("v1.FPlanFinishDate", bf, ef);

    const char* const types = " And v1.FCancelLation=0 and (v1.FTrantype=85 or v1.FTrantype=571) ";
    // CheckState 1–4 each add a status condition to both fragments. Case 4's sub fragment tests
    // u1.FMrpClosed instead of v1.FStatus. 0 and any other value add only the shared conditions.
    switch (WholeNumber(criteria, "CheckState", 0)) {
    case 1:
        in.checkState = std::string(" AND v1.FStatus=0") + types;
        in.checkSubState = " AND v1.FStatus=0 And v1.FCancelLation=0 ";
        break;
    case 2:
        in.checkState = std::string(" AND v1.FStatus=5") + types;
        in.checkSubState = " AND v1.FStatus=0 And v1.FCancelLation=0 ";
        break;
    case 3:
        in.checkState = std::string(" AND v1.FStatus in (1,2)") + types;
        in.checkSubState = " AND v1.FStatus IN (1,2) And v1.FCancelLation=0 ";
        break;
    case 4:
        in.checkState = std::string(" AND v1.FStatus=3") + types;
        in.checkSubState = " AND u1.FMrpClosed=1 And v1.FCancelLation=0 ";
        break;
    default:
        in.checkState = types;
        in.checkSubState = " AND v1.FCancelLation=0 ";
        break;
    }
    // SuspendState 1 and 2 append a suspend flag plus the shared conditions. 0 appends only the
    // transaction-type test. Any other value appends nothing.
    switch (WholeNumber(criteria, "SuspendState", 0)) {
    case 1:
        in.checkState += std::string(" AND v1.FSuspend=1") + types;
        break;
    case 2:
        in.checkState += std::string(" AND v1.FSuspend=0") + types;
        break;
    case 0:
        in.checkState += " and (v1.FTrantype=85 or v1.FTrantype=571) ";
        break;
    default:
        break;
    }

    // GroupBy and OnlyShowSum count only when exactly 1, while SumMode and both levels default to
    // 1 when absent.
    in.groupBy = WholeNumber(criteria, "GroupBy", 0) == 1;
    in.onlyShowSum = WholeNumber(criteria, "OnlyShowSum", 0) == 1;
    in.sumMode = WholeNumber(criteria, "SumMode", 1);
    in.bLevel = WholeNumber(criteria, "BLevel", 1);
    in.eLevel = WholeNumber(criteria, "ELevel", 1);
    in.bItemNumber = bItem;
    in.eItemNumber = eItem;
    in.longNumber = longNumber;
    return in;
}

void Rpt405::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    TitleBuilder title(*m_Filter);
    title.Line("计划开工起始日期：", title.Text("BSDate"), 0);
    title.Line("开工截止日期：", title.Text("ESDate"), 1);
    // The product range as whole phrases ("产品范围：", "所有产品"), each translated as one:
    // put together from "产品", "范围：" and "所有" the words would run on in English.
    title.Range("产品范围：", "BItemNumber", "EItemNumber", "所有产品", 4);
    title.Line("计划完工起始日期：", title.Text("BFDate"), 2);
    title.Line("完工截止日期：", title.Text("EFDate"), 3);
    // When both workshop bounds are empty, the all-workshops caption is used. Otherwise the line
    // shows "b -- e", even if one side is empty.
    if (title.Text("BCustNumber").empty() && title.Text("ECustNumber").empty()) {
        title.Caption(LocalizeText("生产车间范围：") + LocalizeText("所有生产车间"), 5);
    } else {
        title.Caption(LocalizeText("生产车间范围: ") + title.Text("BCustNumber") + " -- " +
                          title.Text("ECustNumber"),
                      5);
    }
    static const char* const kStates[] = {"单据状态：全部", "单据状态：计划", "单据状态：确认",
                                          "单据状态：下达", "单据状态：结案"};
    const double state = title.Choice("CheckState");
    if (state >= 0 && state <= 4 && state == std::floor(state)) {
        title.Caption(LocalizeText(kStates[static_cast<int>(state)]), 6);
    } else {
        title.IndexOnly(6);
    }
    static const char* const kSuspend[] = {"挂起标志：全部", "挂起标志：挂起", "挂起标志：未挂起"};
    const double suspend = title.Choice("SuspendState");
    if (suspend >= 0 && suspend <= 2 && suspend == std::floor(suspend)) {
        title.Caption(LocalizeText(kSuspend[static_cast<int>(suspend)]), 7);
    } else {
        title.IndexOnly(7);
    }
    if (title.Choice("GroupBy") == 1) {
        const double mode = title.Choice("SumMode");
        // SumMode 1, 3 and 4 have their own captions, and any other value, 2 included, gets the
        // workshop-only caption. Only exactly 2 skips the level line.
        title.Caption(LocalizeText(mode == 1   ? "汇总依据：物料类别"
                                   : mode == 3 ? "汇总依据：物料类别+生产车间"
                                   : mode == 4 ? "汇总依据：生产车间+物料类别"
                                               : "汇总依据：生产车间"),
                      8);
        if (mode != 2) {
            title.Caption(LocalizeText("级别：") + title.Text("BLevel") + "--" +
                              title.Text("ELevel") + LocalizeText("级"),
                          9);
        }
    }
    m_Title = title.Lines();
}

void Rpt405::BuildRequest() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    // g_bLongNumber is read here and kept in the inputs, so the batch and the code column use the
    // same code length.
    m_inputs = InputsOf(*m_Filter, g_bLongNumber);
    AddColumns();
}

void Rpt405::AddColumns() {
    const bool grouped = m_inputs.groupBy;
    // s is 0 only for a grouped, sums-only run. It goes to the code, name and base-unit headers,
    // and every other header gets 1.
    const int32_t s = grouped && m_inputs.onlyShowSum ? 0 : 1;
    if (grouped) {
        // The workshop column comes before the levels for SumMode 2 and 4, after them for 3, and
        // not at all for 1. For example, SumMode 3 with levels 1 to 2 gives FName1, FName2, then
        // FWorkShopName. No level columns are added when bLevel is above eLevel.
        const bool shop = m_inputs.sumMode == 2 || m_inputs.sumMode == 4;
        const bool levels = m_inputs.sumMode != 2;
        auto addShop = [this] {
            AddHeader(LocalizeText("生产车间/加工单位$"), "", T, "FWorkShopName", 1);
        };
        if (shop) {
            addShop();
        }
        if (levels) {
            for (int n = m_inputs.bLevel; n <= m_inputs.eLevel; ++n) {
                AddHeader(std::to_string(n) + LocalizeText("级物料类别$"), "", T,
                          "FName" + std::to_string(n), 1);
            }
        }
        if (m_inputs.sumMode == 3) {
            addShop();
        }
    }
    const bool cu = TwoUnits();
    // Whole captions, each translated as one (a name and "代码" put together would run on in
    // English).
    AddHeader(LocalizeText("产品代码$"), "", T, g_bLongNumber ? "FNumber" : "FShortNumber", s);
    AddHeader(LocalizeText("产品名称$"), "", T, "FName", s);
    AddHeader(LocalizeText("规格型号$"), "", T, "FModel", 1);
    AddHeader(LocalizeText("基本计量单位$"), "", T, "FUnitName", s);
    if (cu) {
        AddHeader(LocalizeText("常用计量单位$"), "", T, "FUnitNameCu", 1);
    }
    const std::string normal = LocalizeText("普通任务单");
    const std::string back = LocalizeText("返工任务单");
    const std::string help = LocalizeText("委外加工");
    // One measure's group: its caption over the normal, rework and (when shown) subcontract
    // columns, in the base unit and then, in two-unit mode, in the common unit.
    auto measure = [&](const std::string& baseCaption, const std::string& cuCaption,
                       const std::string& name, bool withHelp) {
        // For example, with two units, "Plan" gives FNormalPlanQty, FBackPlanQty and FHelpPlanQty,
        // then the same names ending in "Cu". Only the first header of each unit carries the
        // caption; the others pass an empty one.
        for (int unit = 0; unit < (cu ? 2 : 1); ++unit) {
            const std::string suffix = unit ? "Cu" : "";
            AddHeader(unit ? cuCaption : baseCaption, normal, Q, "FNormal" + name + "Qty" + suffix, 1);
            AddHeader("", back, Q, "FBack" + name + "Qty" + suffix, 1);
            if (withHelp) {
                AddHeader("", help, Q, "FHelp" + name + "Qty" + suffix, 1);
            }
        }
    };
    // Only the plan and stock-in measures add a subcontract column.
    measure(LocalizeText("计划数量(基本)") + "+|+|", LocalizeText("计划数量(常用)") + "+|+|", "Plan", true);
    measure(LocalizeText("实作数量(基本)+|"), LocalizeText("实作数量(常用)+|"), "Finish", false);
    measure(LocalizeText("入库数量(基本)+|+|"), LocalizeText("入库数量(常用)+|+|"), "In", true);
    measure(LocalizeText("遗失数量(基本)+|"), LocalizeText("遗失数量(常用)+|"), "Lost", false);
    measure(LocalizeText("报废数量(基本)+|"), LocalizeText("报废数量(常用)+|"), "Scrap", false);
}

std::shared_ptr<Recordset> Rpt405::RequestData() {
    // The batch is built from m_inputs as BuildRequest left them, not from the current criteria.
    ObjectRef scripts(Rpt405Batch(m_inputs).Build());
    std::shared_ptr<Recordset> rows = MiddleTier::GetPlanAmountData(scripts);
    if (!rows) {
        RaiseError(ErrorNumber::ObjectRequired, "The execution summary returned no rows.");
    }
    return rows;
}

// lRow counts from 0, so row 0 is the first record. Every failure is shown in an info box and
// gives null, so the host only ever receives a report or nothing.
ObjectRef Rpt405::GetDetailReport(int32_t lRow) {
    try {
        if (!m_rs) {
            RaiseError(ErrorNumber::ObjectVariableNotSet);
        }
        // Read the row and put the cursor back where the host had it.
        const long before = m_rs->AbsolutePosition();
        auto restore = [&] {
            // A positive position counts from 1, hence Move(before - 1) after MoveFirst. Position
            // -3 is restored by stepping past the last record and -2 by stepping before the first;
            // any other value leaves the cursor where the row read put it.
            if (before > 0) {
                m_rs->MoveFirst();
                m_rs->Move(before - 1);
            } else if (before == -3 && m_rs->RecordCount() > 0) {
                m_rs->MoveLast();
                m_rs->MoveNext();
            } else if (before == -2 && m_rs->RecordCount() > 0) {
                m_rs->MoveFirst();
                m_rs->MovePrevious();
            }
        };
        Variant sumSort;
        Variant code;
        try {
            if (lRow < 0 || lRow >= m_rs->RecordCount()) {
                RaiseError(ErrorNumber::NoCurrentRecord);
            }
            m_rs->MoveFirst();
            m_rs->Move(lRow);
            sumSort = m_rs->Value("FSumSort");
            code = m_rs->Value(g_bLongNumber ? "FNumber" : "FShortNumber");
        } catch (...) {
            restore();
            throw;
        }
        restore();
        // A row with FSumSort above 0 opens no detail report.
        if (!sumSort.IsNull() && !sumSort.IsEmpty() && sumSort.ToDouble() > 0) {
            return nullptr;
        }

        // The product's sales orders of every date, in the report's status: a sales order is
        // placed before the task orders it causes, by no fixed lead time, so no range cut from
        // the report's planned dates holds all of them.
        auto filter = std::make_shared<NamedValues>();
        filter->SetValue("BDate", std::string());
        filter->SetValue("EDate", std::string());
        // The same code is both bounds, so the detail report covers exactly this product.
        filter->SetValue("BItemNumber", code);
        filter->SetValue("EItemNumber", code);
        filter->SetValue("BCustNumber", std::string());
        filter->SetValue("ECustNumber", std::string());
        // The report's status choice carries over, and 0 is used when there are no criteria.
        filter->SetValue("CheckState", m_Filter ? m_Filter->GetValue("CheckState") : Variant(0));
        filter->SetValue("GroupBy", int16_t{0});
        filter->SetValue("OnlyShowSum", int16_t{0});

        // The sales report gets its criteria through Filter and fills its own Result. The report
        // object itself goes to the host only when "OK" is true.
        ObjectRef report = CreateObject(EditionProgID("NorvSaleRpt.Rpt129"));
        report->Set("Filter", filter);
        report->Call("GetReportData");
        auto result = report->Get("Result").As<NamedValues>();
        if (!result) {
            RaiseError(ErrorNumber::ObjectRequired);
        }
        if (!result->Value("OK").ToBoolean()) {
            const Variant text = result->GetValue("Error");
            const std::string error = text.IsNull() || text.IsEmpty() ? std::string() : text.ToString();
            // A failure with no text returns null silently, without an empty box.
            if (!error.empty()) {
                ShowInfoBox(LocalizeText(error));
            }
            return nullptr;
        }
        return report;
    } catch (const std::exception& error) {
        ShowInfoBox(Result::ErrorText(error));
        return nullptr;
    }
}
