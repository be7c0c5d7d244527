#include "platform/suite/ScheduleQueries.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/suite/ShopData.h"

#include <cctype>

namespace ScheduleQueries {

namespace {

const char* const kSource = "NorvMShopRpt.data";

const char* TableOf(long kind) {
    switch (kind) {
    case 0:
        return "ICMO";
    case 2:
        return "t_Department";
    case 4:
        return "t_ICItem";
    default:
        return nullptr;
    }
}

bool IsColumnName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

bool IsPlainCondition(const std::string& condition) {
    return condition.find(';') == std::string::npos && condition.find("--") == std::string::npos &&
           condition.find("/*") == std::string::npos;
}

} // namespace

std::string BoundQuery(const std::string& aggregate, long kind, const std::string& field,
                       const std::string& condition) {
    const char* table = TableOf(kind);
    if (!table) {
        RaiseError(ErrorNumber::InvalidProcedureCall, "No table of kind " + std::to_string(kind) + ".",
                   kSource);
    }
    if (!IsColumnName(field) || !IsPlainCondition(condition)) {
        RaiseError(ErrorNumber::InvalidProcedureCall, "The field or condition is not plain.", kSource);
    }
    std::string sql = "SELECT " + aggregate + "(" + field + ") FROM " + table;
    const std::string trimmed = TrimText(condition);
    if (!trimmed.empty()) {
        sql += " WHERE " + trimmed;
    }
    return sql;
}

void Register() {
    for (const char* aggregate : {"MIN", "MAX"}) {
        const std::string member = std::string("Get") + (aggregate[1] == 'I' ? "Min" : "Max") + "Value";
        ShopData::AddNamedQuery(member, [aggregate](VariantArgs& args,
                                                    const ShopData::BatchRunner& run) {
            DispatchObject::RequireArgs(args, 4);
            const std::string sql =
                BoundQuery(aggregate, args[1].ToLong(), args[2].ToString(),
                           args[3].IsNull() || args[3].IsEmpty() ? "" : args[3].ToString());
            std::shared_ptr<Recordset> rs = run(sql);
            if (!rs || rs->Fields().Count() == 0 || rs->RecordCount() == 0) {
                return Variant::Null();
            }
            rs->MoveFirst();
            return rs->Value(size_t(0));
        });
    }
}

} // namespace ScheduleQueries
