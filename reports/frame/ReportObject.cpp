#include "reports/frame/ReportObject.h"

#include "core/FirstError.h"
#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/modVydLogMsg.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/tsql/Parser.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Result.h"

#include <QCoreApplication>
#include <cmath>

namespace {

ObjectRef ObjectArg(const Variant& value) {
    if (value.IsNothing() || value.IsEmpty()) {
        return nullptr;
    }
    return value.ToObject();
}

} // namespace

ReportObject::ReportObject(std::string className, FrameVariant variant)
    : m_sClassName(std::move(className)), m_variant(variant) {}

ReportObject::~ReportObject() = default;

void ReportObject::InitializeFrame(const std::string& defaultExtFirter, Settings settings) {
    m_Result = std::make_shared<NamedValues>();
    m_ExtFirter = defaultExtFirter;
    g_bLongNumber = IsLongNumber();
    if (settings.doubleUnit) {
        g_lDoubleUnit = GetDoubleUnitMode();
    }
    if (settings.sysDate) {
        g_dSysDate = std::floor(GetServerDate(true));
    }
    Result::Set(*m_Result, false, "");
}

int32_t ReportObject::ReportIdOf(const std::string& text) {
    return Variant(Val(text)).ToLong();
}

void ReportObject::SetExtFirter(const std::string& text) {
    m_ExtFirter = text;
    InitProperty(ReportIdOf(text));
}

void ReportObject::SetFilter(std::shared_ptr<NamedValues> criteria) {
    m_Filter = std::move(criteria);
    Result::Set(*m_Result, true, "");
}

std::unique_ptr<FilterDialog> ReportObject::CreateFilterDialog() {
    RaiseError(ErrorNumber::NoSuchMember);
}

void ReportObject::ShowFilter() {
    bool accepted = false;
    try {
        std::unique_ptr<FilterDialog> dialog = CreateFilterDialog();
        dialog->SetRptID(ReportIdOf(m_ExtFirter));
        PrepareFilterDialog(*dialog);
        // A fill is used by one dialog only.
        dialog->SetFill(std::move(m_fill));
        dialog->ShowModal();
        std::shared_ptr<NamedValues> result = dialog->ResultObject();
        if (!result) {
            Result::Set(*m_Result, false, LocalizeText("过滤条件有误，请重新过滤！"));
            return;
        }
        if (!Result::IsOK(*result)) {
            Result::SetOK(*m_Result, false);
            return;
        }
        accepted = true;
        Result::Set(*m_Result, true, "");
        m_Filter = result;
        dialog.reset();
        AfterFilterAccepted();
    } catch (const std::exception& error) {
        // A dialog that fails before the user accepted it must not leave an earlier "OK"
        // standing, or the host would run the previous criteria again.
        if (!accepted) {
            Result::SetFailed(*m_Result, error);
        }
    }
}

void ReportObject::GetReportData() {
    if (!Result::IsOK(*m_Result)) {
        return;
    }
    try {
        BeforeTitle();
        BuildTitle();
        PrepareRun();
        if (DoEventsBeforeRefresh()) {
            DoEvents();
        }
        Refresh();
        AfterRefresh();
    } catch (const std::exception& error) {
        Result::Set(*m_Result, false, "");
        FirstError::Note(error); // for the host to tell
    }
}

void ReportObject::Refresh() {
    if (!m_ProgBar) {
        m_ProgBar = ProgressWindow::Create();
    }
    m_ProgBar->Show([this] { OnProgBarActive(); });
}

void ReportObject::OnProgBarActive() {
    m_ProgBar->SetMsg(LocalizeText(ActiveMessage()));
    std::shared_ptr<Recordset> data = QueryData();
    if (m_variant == FrameVariant::ReturnedRecordset) {
        m_rs = std::move(data);
    }
}

std::string ReportObject::ActiveMessage() const {
    return m_variant == FrameVariant::ReturnedRecordset ? "正在连接中间层"
                                                        : "正在连接中间层服务器...";
}

bool ReportObject::DoEventsBeforeRefresh() const {
    return m_variant == FrameVariant::StoredRecordset;
}

std::shared_ptr<Recordset> ReportObject::QueryData() {
    const bool stored = m_variant == FrameVariant::StoredRecordset;
    try {
        m_Header = std::make_shared<ItemList>();
        BuildRequest();
        if (!stored) {
            m_ProgBar->HideProgBar();
        }
        m_ProgBar->SetMsg(LocalizeText("正在从服务器读取数据..."));
        if (stored) {
            m_rs = nullptr;
        }
        // The request and the work on its rows run while the window animates.
        std::shared_ptr<Recordset> data;
        m_ProgBar->RunWork([this, &data] { data = AfterRequest(RequestData()); });
        if (stored) {
            m_rs = data;
        }
        m_ProgBar->Unload();
        Result::Set(*m_Result, true, "");
        return data;
    } catch (const std::exception& error) {
        const std::string errorText = Result::ErrorText(error);
        try {
            m_ProgBar->Unload();
        } catch (const std::exception&) {
            // The window is gone already; the outcome below is what counts.
        }
        Result::Set(*m_Result, false, errorText);
        return stored ? m_rs : nullptr;
    }
}

void ReportObject::AddHeader(const std::string& caption, const std::string& subCaption,
                             const std::string& colType, const std::string& fieldName,
                             int32_t visible) {
    m_Header->Add(ColumnDescriptor::Create(caption, subCaption, colType, fieldName, visible));
}

void ReportObject::AddColumn(const std::string& caption, const std::string& subCaption,
                             const std::string& colType, const std::string& fieldName) {
    AddHeader(caption.empty() ? std::string() : LocalizeText(caption),
              subCaption.empty() ? std::string() : LocalizeText(subCaption), colType, fieldName, 1);
}

void ReportObject::AddSingle(const std::string& caption, const std::string& colType,
                             const std::string& fieldName) {
    AddColumn(caption + "$", "", colType, fieldName);
}

void ReportObject::AddGroup(const std::string& caption, const std::vector<SubColumn>& columns) {
    std::string marked = caption;
    for (size_t i = 1; i < columns.size(); ++i) {
        marked += "+|";
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const SubColumn& c = columns[i];
        AddColumn(i == 0 ? marked : std::string(), c.caption, c.colType, c.fieldName);
    }
}

void ReportObject::AddPair(const UnitPair& pair, bool twoUnits, const std::string& colType) {
    if (twoUnits) {
        AddGroup(pair.group, {{pair.base, colType, pair.field}, {pair.common, colType, pair.fieldCu}});
    } else {
        AddSingle(pair.single, colType, pair.singleField ? pair.singleField : pair.field);
    }
}

bool ReportObject::TwoUnits() {
    return g_lDoubleUnit == 1;
}

namespace {

// The host's free query may only read: one SELECT statement, without INTO. Anything else (a
// batch, a change of data or of tables) is refused before it reaches the database.
void RequireReadOnlyQuery(const std::string& sql) {
    const std::vector<tsql::StmtPtr> statements = tsql::Parser::ParseBatch(sql);
    bool readOnly = statements.size() == 1 && statements[0]->kind == tsql::StmtKind::Select &&
                    statements[0]->select;
    if (readOnly) {
        for (const tsql::QuerySpec& part : statements[0]->select->parts) {
            readOnly = readOnly && part.into.empty();
        }
    }
    if (!readOnly) {
        RaiseError(ErrorNumber::InvalidProcedureCall,
                   "Only one SELECT statement that reads data can be run as a free query.");
    }
}

} // namespace

bool ReportObject::GetRsBySql(std::string& strSql, std::shared_ptr<Recordset>& dbrs) {
    try {
        RequireReadOnlyQuery(strSql);
        ObjectRef listServer = CreateObject("NorvListServer.clsListServer");
        VariantArgs args{Variant(GetPropsString()), Variant(strSql), Variant(true)};
        Variant rows = listServer->Invoke("Users_GetDataFreely", CallKind::Method, args);
        strSql = args[1].ToString();
        dbrs = rows.As<Recordset>();
        return true;
    } catch (const std::exception& error) {
        ShowInfoBox(LocalizeText("数据访问错误：") + "\r\n" + Result::ErrorText(error));
        dbrs = nullptr;
        return false;
    }
}

void ReportObject::DoEvents() {
    if (QCoreApplication::instance()) {
        QCoreApplication::processEvents();
    }
}

void ReportObject::DefineFrameMembers(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (name == "RptID") {
            DefineProperty(
                "RptID", [this] { return Variant(m_RptID); },
                [this](const Variant& value) { m_RptID = value.ToLong(); });
        } else if (name == "ExtFirter") {
            DefineProperty("ExtFirter", {},
                           [this](const Variant& value) { SetExtFirter(value.ToString()); });
        } else if (name == "Filter") {
            auto put = [this](const Variant& value) {
                ObjectRef object = ObjectArg(value);
                auto criteria = std::dynamic_pointer_cast<NamedValues>(object);
                if (object && !criteria) {
                    RaiseError(ErrorNumber::TypeMismatch);
                }
                SetFilter(criteria);
            };
            DefineProperty("Filter", {}, put, put);
        } else if (name == "Title") {
            DefineProperty("Title", [this] { return Variant(m_Title); });
        } else if (name == "Property") {
            DefineProperty("Property", [this] { return Variant(m_Property); });
        } else if (name == "Result") {
            DefineProperty("Result", [this] { return Variant(m_Result); });
        } else if (name == "Header") {
            DefineProperty("Header", [this] { return Variant(m_Header); });
        } else if (name == "rs") {
            DefineProperty("rs", [this] { return Variant(m_rs); });
        } else if (name == "ShowFilter") {
            DefineMethod("ShowFilter", [this](VariantArgs&) {
                ShowFilter();
                return Variant();
            });
        } else if (name == "Refresh") {
            DefineMethod("Refresh", [this](VariantArgs&) {
                Refresh();
                return Variant();
            });
        } else if (name == "GetReportData") {
            DefineMethod("GetReportData", [this](VariantArgs&) {
                GetReportData();
                return Variant();
            });
        } else if (name == "GetRsBySql") {
            DefineMethod("GetRsBySql", [this](VariantArgs& args) {
                RequireArgs(args, 2);
                std::string sql = args[0].ToString();
                std::shared_ptr<Recordset> rows;
                const bool ok = GetRsBySql(sql, rows);
                args[0] = Variant(sql);
                args[1] = Variant(rows);
                return Variant(ok);
            });
        } else {
            RaiseError(ErrorNumber::NoSuchMember, "Unknown frame member: " + std::string(name));
        }
    }
}
