#include "platform/suite/ReportProfile.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/SuiteDatabase.h"

#include <map>
#include <utility>
#include <vector>

namespace {

SuiteDatabase Open(const std::string& propsString) {
    return SuiteDatabase(SuiteDatabase::ConnectionOfContext(propsString));
}

std::string RptKey(int32_t rptID) {
    return std::to_string(rptID);
}

struct ProfileRow {
    std::string key;
    Variant value; // a text, or Null
};

// Whether the scheme's rows are stored already, byte for byte and in their order, and stand
// where saving them would put them: after every row of the report's other schemes (the list
// of schemes goes by their first rows).
bool AlreadyStored(SuiteDatabase& db, const std::pair<std::string, std::string>& id,
                   const std::vector<ProfileRow>& rows) {
    const std::vector<Variant> keys{Variant(id.first), Variant(id.second)};
    auto stored = db.Query("SELECT FRptID, FPlan, FKey, FValue, typeof(FValue) FROM "
                           "ICReportProfile WHERE FRptID = ?1 AND FPlan = ?2 ORDER BY rowid",
                           keys);
    if (stored->RecordCount() != static_cast<long>(rows.size())) {
        return false;
    }
    for (const ProfileRow& row : rows) {
        const std::string kind = stored->Value(size_t(4)).ToString();
        const bool same =
            stored->Value(size_t(0)).ToString() == id.first &&
            stored->Value(size_t(1)).ToString() == id.second &&
            stored->Value(size_t(2)).ToString() == row.key &&
            (row.value.IsNull() ? kind == "null"
                                : kind == "text" &&
                                      stored->Value(size_t(3)).ToString() == row.value.ToString());
        if (!same) {
            return false;
        }
        stored->MoveNext();
    }
    auto later = db.Query("SELECT count(*) FROM ICReportProfile WHERE FRptID = ?1 AND "
                          "NOT (FPlan = ?2) AND rowid > (SELECT min(rowid) FROM ICReportProfile "
                          "WHERE FRptID = ?1 AND FPlan = ?2)",
                          keys);
    return later->Value(size_t(0)).ToLong() == 0;
}

} // namespace

ReportProfile::ReportProfile() {
    DefineMethod("GetPlanList", [](VariantArgs& a) {
        RequireArgs(a, 2);
        return Variant(GetPlanList(a[0].ToString(), a[1].ToLong()));
    });
    DefineMethod("GetPlanValue", [](VariantArgs& a) {
        RequireArgs(a, 3);
        return Variant(GetPlanValue(a[0].ToString(), a[1].ToLong(), a[2].ToString()));
    });
    DefineMethod("DelPlan", [](VariantArgs& a) {
        RequireArgs(a, 3);
        DelPlan(a[0].ToString(), a[1].ToLong(), a[2].ToString());
        return Variant();
    });
    DefineMethod("SaveProfile", [](VariantArgs& a) {
        RequireArgs(a, 2);
        auto rows = a[1].As<ItemList>();
        if (!rows) {
            RaiseError(ErrorNumber::ObjectRequired);
        }
        SaveProfile(a[0].ToString(), *rows);
        return Variant();
    });
}

std::string ReportProfile::UndoubleQuotes(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        out += name[i];
        if (name[i] == '\'' && i + 1 < name.size() && name[i + 1] == '\'') {
            ++i;
        }
    }
    return out;
}

std::shared_ptr<Recordset> ReportProfile::GetPlanList(const std::string& propsString,
                                                      int32_t rptID) {
    SuiteDatabase db = Open(propsString);
    return db.Query("SELECT FPlan FROM ICReportProfile WHERE FRptID = ?1 "
                    "GROUP BY FPlan ORDER BY MIN(rowid)",
                    {Variant(RptKey(rptID))});
}

std::shared_ptr<Recordset> ReportProfile::GetPlanValue(const std::string& propsString,
                                                       int32_t rptID, const std::string& plan) {
    SuiteDatabase db = Open(propsString);
    return db.Query("SELECT FKey, FValue FROM ICReportProfile WHERE FRptID = ?1 AND FPlan = ?2 "
                    "ORDER BY rowid",
                    {Variant(RptKey(rptID)), Variant(UndoubleQuotes(plan))});
}

void ReportProfile::DelPlan(const std::string& propsString, int32_t rptID,
                            const std::string& plan) {
    SuiteDatabase db = Open(propsString);
    db.Execute("DELETE FROM ICReportProfile WHERE FRptID = ?1 AND FPlan = ?2",
               {Variant(RptKey(rptID)), Variant(UndoubleQuotes(plan))});
}

void ReportProfile::SaveProfile(const std::string& propsString, const ItemList& rows) {
    // Read every row first: a malformed row saves nothing.
    using Row = ProfileRow;
    std::vector<std::pair<std::string, std::string>> order; // (RptID, Plan) as first met
    std::map<std::pair<std::string, std::string>, std::vector<Row>> schemes;
    for (long i = 1; i <= rows.Count(); ++i) {
        auto row = rows.Item(i).As<NamedValues>();
        if (!row) {
            RaiseError(ErrorNumber::TypeMismatch);
        }
        const std::pair<std::string, std::string> id{RptKey(row->Value("RptID").ToLong()),
                                                     UndoubleQuotes(row->Value("Plan").ToString())};
        if (!schemes.count(id)) {
            order.push_back(id);
        }
        const Variant value = row->GetValue("Value", Variant::Null());
        schemes[id].push_back({row->Value("Key").ToString(), value.IsNull() || value.IsEmpty()
                                                                 ? Variant::Null()
                                                                 : Variant(value.ToString())});
    }
    SuiteDatabase db = Open(propsString);
    // A run that keeps its remembered criteria writes nothing: it neither waits for the disk
    // nor for another user's write, and anyone reading the schemes reads the same.
    if (order.size() == 1 && AlreadyStored(db, order.front(), schemes[order.front()])) {
        return;
    }
    db.InTransaction([&] {
        for (const auto& id : order) {
            db.Execute("DELETE FROM ICReportProfile WHERE FRptID = ?1 AND FPlan = ?2",
                       {Variant(id.first), Variant(id.second)});
            for (const Row& r : schemes[id]) {
                db.Execute("INSERT INTO ICReportProfile (FRptID, FPlan, FKey, FValue) "
                           "VALUES (?1, ?2, ?3, ?4)",
                           {Variant(id.first), Variant(id.second), Variant(r.key), r.value});
            }
        }
    });
}

void RegisterProfileClasses() {
    auto factory = [] { return std::make_shared<ReportProfile>(); };
    ClassRegistry::Instance().Register("NorvMCaculateRpt.Profile", factory);
    ClassRegistry::Instance().Register("QPA_NorvMCaculateRpt.Profile", factory);
}
