#include "platform/suite/DataAccess.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/DataConnection.h"

#include <memory>

namespace {

const char* const kSource = "TuvoBase.DataAccess";

// A name spliced into SQL must be a plain identifier.
std::string Identifier(const Variant& value) {
    const std::string text = TrimText(value.IsEmpty() ? std::string() : value.ToString());
    bool ok = !text.empty();
    for (char c : text) {
        const bool letter =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#';
        ok = ok && (letter || (c >= '0' && c <= '9'));
    }
    if (!ok) {
        RaiseError(ErrorNumber::InvalidProcedureCall,
                   "Invalid name in a data-access descriptor: " + text, kSource);
    }
    return text;
}

std::shared_ptr<NamedValues> AccessSql(VariantArgs& args, bool joinForm) {
    DispatchObject::RequireArgs(args, 2);
    auto result = std::make_shared<NamedValues>();
    std::string from, where;
    auto descriptors = DispatchObject::ArgAt(args, 0).As<ItemList>();
    auto info = DispatchObject::ArgAt(args, 1).As<NamedValues>();
    if (descriptors && info && info->Exists("Tables")) {
        auto tables = info->Value("Tables").As<NamedValues>();
        const int32_t user = info->Value("UserID").ToLong();
        int n = 0;
        for (const auto& item : descriptors->Items()) {
            auto d = item.As<NamedValues>();
            if (!d || !tables || !tables->Exists(TrimText(d->GetValue("DataTable").ToString()))) {
                continue;
            }
            const std::string table = TrimText(d->Value("DataTable").ToString());
            const std::string dataCol = Identifier(d->Value("DataCol"));
            const std::string target =
                Identifier(d->Value("BillTableAs")) + "." + Identifier(d->Value("BillCol"));
            const std::string allowed = " FUserID = " + std::to_string(user) +
                                        " AND FDataTable = " + DataConnection::Quote(table);
            if (joinForm) {
                const std::string alias = "da" + std::to_string(++n);
                from += " INNER JOIN (SELECT FItemID AS " + dataCol +
                        " FROM t_UserDataAccess WHERE" + allowed + ") " + alias + " ON " + alias +
                        "." + dataCol + " = " + target;
            } else {
                where += std::string(where.empty() ? "" : " AND ") + target +
                         " IN (SELECT FItemID FROM t_UserDataAccess WHERE" + allowed + ")";
            }
        }
    }
    result->SetValue("From", from);
    result->SetValue("Where", where);
    return result;
}

} // namespace

DataAccess::DataAccess() {
    DefineMethod("IsUsed", [](VariantArgs& args) {
        RequireArgs(args, 2);
        auto rs =
            DataConnection::RunForContext(args[0],
                                          "SELECT count(*) FROM t_UserDataAccess WHERE FUserID = " +
                                              std::to_string(args[1].ToLong()),
                                          kSource);
        rs->MoveFirst();
        return Variant(rs->Value(size_t(0)).ToLong() > 0);
    });
    DefineMethod("GetRowAccessInfo", [](VariantArgs& args) {
        RequireArgs(args, 3);
        const int32_t user = args[1].ToLong();
        auto info = std::make_shared<NamedValues>();
        auto tables = std::make_shared<NamedValues>();
        info->SetValue("UserID", user);
        auto rs = DataConnection::RunForContext(
            args[0],
            "SELECT DISTINCT FDataTable FROM t_UserDataAccess WHERE FUserID = " +
                std::to_string(user),
            kSource);
        std::vector<std::string> restricted;
        for (rs->MoveFirst(); rs->RecordCount() > 0 && !rs->IsEOF(); rs->MoveNext()) {
            restricted.push_back(rs->Value(size_t(0)).ToString());
        }
        if (auto objects = args[2].As<ItemList>()) {
            for (const auto& item : objects->Items()) {
                const std::string name = TrimText(item.ToString());
                for (const auto& r : restricted) {
                    if (EqualsNoCase(r, name) && !tables->Exists(name)) {
                        tables->SetValue(name, true);
                    }
                }
            }
        }
        info->SetValue("Tables", tables);
        return Variant(info);
    });
    DefineMethod("GetAccessDataSQL",
                 [](VariantArgs& args) { return Variant(AccessSql(args, false)); });
    DefineMethod("GetAccessDataSQL2",
                 [](VariantArgs& args) { return Variant(AccessSql(args, true)); });
}
