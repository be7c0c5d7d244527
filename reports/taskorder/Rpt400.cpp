/*
 * Builds the material-issue variance report object. The constructor exposes the frame members and
 * the extra methods to the host, and reads the scrap setting once. The overridden hooks share
 * state: BeforeTitle puts the module into g_sSubID, which Subcontracting reads; BuildRequest
 * defines the columns and leaves a request in m_request, and RequestData consumes it, so
 * RequestData needs a fresh BuildRequest each time. The report right is looked up again on every
 * check, from the module in the host's props string. test_firter and Getdata form an unattended
 * path: random criteria go into m_Filter, then a query whose outcome is written back into those
 * same criteria.
 */
#include "reports/taskorder/Rpt400.h"

#include "core/FirstError.h"
#include "core/MMTS.h"
#include "core/MParse.h"
#include "core/MRpt.h"
#include "platform/automation/ItemList.h"
#include "platform/files/IniStore.h"
#include "platform/files/PathHelper.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Module.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/frame/ToolEntry.h"
#include "reports/taskorder/ReportTestHooks.h"
#include "reports/taskorder/TaskOrderRights.h"
#include "reports/taskorder/frmFilter400.h"

namespace {

// Short aliases for the column types, so the AddSingle and AddGroup lists below stay one line per
// column.
constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;
constexpr const char* P = ColumnDescriptor::TypePercent;

// Shown in an info box by InitProperty, returned as the Result text by ShowFilterChecked, and
// raised as the error text before a query.
constexpr const char* kNoRight = "对不起，你没有相应的权限！";

const ReportRegistration kRpt400Registration("Rpt400", "领料差异分析表",
                                       [] { return std::make_shared<Rpt400>(); });

// Each key is copied from m_Filter into every request NewRequest builds, for both the dialog path
// and the hook path, so a key added here reaches both.
const char* const kCriteriaKeys[] = {"BDate", "EDate", "BItemNumber", "EItemNumber", "BProc",
                                     "EProc", "BBill", "EBill",       "BPer",        "EPer"};

// GetParsedValue reads what the preceding ParsePropsString left, so the two calls must stay in
// this order. Parsing again on each call means the answer follows the host's current props.
std::string ContextModule() {
    ParsePropsString(GetPropsString());
    return GetParsedValue("SUBID");
}

} // namespace

Rpt400::Rpt400() : ReportObject("Rpt400", FrameVariant::ReturnedRecordset) {
    DefineFrameMembers({"RptID", "Filter", "ExtFirter"});
    // Unlike HasReportRight, the bound CheckAccess always asks object 77, whatever the module.
    DefineMethod("CheckAccess", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant(CheckAccess(args[0].ToLong()));
    });
    DefineFrameMembers({"Title", "Property", "Result", "Header", "rs"});
    // The host's ShowFilter goes through ShowFilterChecked, so the dialog only opens after the
    // right check.
    DefineMethod("ShowFilter", [this](VariantArgs&) {
        ShowFilterChecked();
        return Variant();
    });
    DefineFrameMembers({"Refresh", "GetReportData"});
    // The third argument is in and out. An empty variant starts as empty text, and the text after
    // the call, with any error appended, is written back into args[2] for the host to read.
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
    InitializeFrame("400");
    // The scrap setting, read once; the file name stays set on the process's IniStore.
    IniStore& ini = IniStore::Instance();
    ini.SetFileName(PathHelper::DataFile("MirlSystem.ini"));
    // Only the exact text "True" turns scrap on; a missing key also gives "True", but "true" or
    // "1" give false.
    m_bPlusScrap = ini.ReadValue("frmBill", "PlusScrap", "True") == "True";
}

int32_t Rpt400::RightObjectFor(const std::string& subId) {
    // The subId is trimmed but compared with its case kept: " jh " gives 15, while "JH" gives 77.
    return TrimText(subId) == "jh" ? 15 : 77;
}

bool Rpt400::CheckAccess(int32_t lAccess) {
    return AccessCheck(77, lAccess);
}

bool Rpt400::HasReportRight() const {
    return AccessCheck(RightObjectFor(ContextModule()), kReportRight);
}

// The "mnuInfo" list holds the iFilter tool only when the criteria's BDate is an empty string. A
// date or any other type leaves the list empty, and a read that throws leaves "mnuInfo" unset.
void Rpt400::InitProperty(int32_t) {
    m_Property = std::make_shared<NamedValues>();
    if (m_Filter) {
        try {
            auto tools = std::make_shared<ItemList>();
            const Variant bDate = m_Filter->Value("BDate");
            if (bDate.IsString() && bDate.ToString().empty()) {
                tools->Add(ToolEntry::Create("iFilter", true));
            }
            m_Property->SetValue("mnuInfo", Variant(tools));
        } catch (const std::exception&) {
            // No "mnuInfo" when the criteria cannot tell.
        }
    }
    m_Property->SetValue("Name", LocalizeText("领料差异分析表"));
    m_Property->SetValue("RptProperty", int16_t{1});
    // The message is shown here, so the Result gets false with no text of its own.
    if (!AccessCheck(RightObjectFor(ContextModule()), kReportRight)) {
        ShowInfoBox(LocalizeText(kNoRight));
        Result::Set(*m_Result, false, "");
    }
}

void Rpt400::ShowFilterChecked() {
    // A user without the right gets no dialog and no criteria.
    try {
        if (!HasReportRight()) {
            Result::Set(*m_Result, false, LocalizeText(kNoRight));
            return;
        }
    } catch (const std::exception& error) {
        // The check failed rather than said no. The dialog stays closed and the Result is left
        // untouched.
        FirstError::Note(error); // the check could not be made: the host tells why
        return;
    }
    ShowFilter();
}

std::unique_ptr<FilterDialog> Rpt400::CreateFilterDialog() {
    return std::make_unique<frmFilter400>();
}

bool Rpt400::Subcontracting() const {
    return Module(g_sSubID).IsSubcontract();
}

void Rpt400::BeforeTitle() {
    if (m_Filter) {
        // The criteria's "SubID" wins, and the host prop is only the fallback. Subcontracting
        // reads g_sSubID, so this must run before BuildTitle for the bill-range caption to match
        // the module.
        g_sSubID = m_Filter->GetValue("SubID", Variant(GetPropsValue("SubID"))).ToString();
    }
}

void Rpt400::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    TitleBuilder title(*m_Filter);
    title.Line("下达起始日期：", title.Text("BDate"), 0);
    title.Line("截止日期：", title.Text("EDate"), 1);
    title.Range("物料代码范围：", "BItemNumber", "EItemNumber", "所有物料", 2);
    title.Range("产品代码范围：", "BProc", "EProc", "所有产品", 3);
    if (Subcontracting()) {
        title.Range("委外订单范围：", "BBill", "EBill", "所有委外订单", 4);
    } else {
        title.Range("任务单范围: ", "BBill", "EBill", "所有任务单", 4);
    }
    title.Range("领料差异率范围：", "BPer", "EPer", "所有数据", 5);
    m_Title = title.Lines();
}

// With forHooks set, the request carries only the range keys plus the two flags. Otherwise it also
// gets FromList, MOBillNo, WWDetailID, and a SubID taken from the host props rather than the
// criteria.
std::shared_ptr<NamedValues> Rpt400::NewRequest(bool forHooks) const {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    auto request = std::make_shared<NamedValues>();
    for (const char* key : kCriteriaKeys) {
        request->SetValue(key, m_Filter->GetValue(key));
    }
    request->SetValue("bLongNumber", g_bLongNumber);
    request->SetValue("PlusScrap", m_bPlusScrap);
    if (!forHooks) {
        request->SetValue("FromList", m_Filter->GetValue("FromList", false));
        request->SetValue("MOBillNo", m_Filter->GetValue("MOBillNo", Variant::Nothing()));
        request->SetValue("WWDetailID", m_Filter->GetValue("WWDetailID", Variant::Nothing()));
        request->SetValue("SubID", ContextModule());
    }
    return request;
}

void Rpt400::BuildRequest() {
    const bool subc = Subcontracting();
    AddSingle(subc ? "委外订单号" : "任务单号", T, "FICMONumber");
    // Subcontract orders add an order-line column after the order number.
    if (subc) {
        AddSingle("订单行号", T, "FOrderEntryID");
    }
    AddSingle("产品代码", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddSingle("产品名称", T, "FName");
    AddSingle("产品规格型号", T, "FModel");
    AddSingle("产品计量单位", T, "FUnitName");
    AddSingle(g_bLongNumber ? "物料长代码" : "物料代码", T,
              g_bLongNumber ? "FCItemNumber" : "FCItemShortNumber");
    AddSingle("物料名称", T, "FCItemName");
    AddSingle("物料规格型号", T, "FCItemModel");
    AddSingle("物料计量单位", T, "FCUnitName");
    AddGroup("数量（基本）", {{"标准投料数", Q, "FStandardQty"},
                              {"应发", Q, "FRequestQty"},
                              {"实发", Q, "FTrueQty"},
                              {"投料差异", Q, "FQtyDiff"},
                              {"领料差异", Q, "FStockQtyDiff"}});
    // In two-unit mode, a common-unit column and a second group of five quantities follow the
    // base-unit group.
    if (TwoUnits()) {
        AddSingle("物料常用计量单位", T, "FCUnitNameCu");
        AddGroup("数量（常用）", {{"标准投料数", Q, "FStandardQtyCu"},
                                  {"应发", Q, "FRequestQtyCu"},
                                  {"实发", Q, "FTrueQtyCu"},
                                  {"投料差异", Q, "FQtyDiffCu"},
                                  {"领料差异", Q, "FStockQtyDiffCu"}});
    }
    AddSingle("投料差异率(%)", P, "FDiffPer");
    AddSingle("领料差异率(%)", P, "FPer");

    m_request = NewRequest(false);
    // This overwrites the g_sSubID that BeforeTitle took from the criteria with the props module,
    // so the query choice in RequestData follows the host context.
    g_sSubID = m_request->Text("SubID");
}

std::shared_ptr<Recordset> Rpt400::RequestData() {
    // Moving out empties m_request, so each request is used by one query only.
    std::shared_ptr<NamedValues> request = std::move(m_request);
    // The right is checked again at the last moment, so a path that skipped the dialog check still
    // cannot fetch rows.
    if (!HasReportRight()) {
        RaiseError(ErrorNumber::InvalidProcedureCall, kNoRight);
    }
    ObjectRef argument = request;
    return MiddleTier::NamedQuery(Subcontracting() ? "GetWWOrderDataDiff" : "GetICMODataDiff",
                                  argument);
}

void Rpt400::test_firter(double Bdate, double EDate, std::string& strReturn) {
    try {
        std::shared_ptr<NamedValues> criteria =
            ReportTestHooks::RandomCriteria(ReportTestHooks::Report::IssueVariance, Bdate, EDate);
        // The unattended run always counts scrap, whatever the ini file says.
        m_bPlusScrap = true;
        m_Filter = criteria;
    } catch (const std::exception& error) {
        // The text is appended, not replaced, and m_Filter keeps its previous criteria.
        strReturn += Result::ErrorText(error);
    }
}

// A missing m_Filter is raised outside the try and so reaches the caller; every later failure is
// written into the criteria through SetFailed instead. This path always queries GetICMODataDiff
// with the short hook request.
void Rpt400::Getdata() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    std::shared_ptr<NamedValues> criteria = m_Filter;
    try {
        if (!HasReportRight()) {
            RaiseError(ErrorNumber::InvalidProcedureCall, kNoRight);
        }
        ObjectRef request = NewRequest(true);
        std::shared_ptr<Recordset> rows = MiddleTier::NamedQuery("GetICMODataDiff", request);
        if (!rows) {
            RaiseError(ErrorNumber::ObjectRequired);
        }
        // m_rs is set before the outcome is recorded. A run with zero rows still replaces m_rs,
        // and "OK" then comes from SetOK(false).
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
