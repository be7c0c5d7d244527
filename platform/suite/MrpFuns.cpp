#include "platform/suite/MrpFuns.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/NamedValues.h"

#include <cctype>

namespace {

// A table name as it may enter the SQL: letters, digits, "_" and a leading "#".
bool IsTableName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!(std::isalnum(c) || c == '_' || (c == '#' && i < 2))) {
            return false;
        }
    }
    return true;
}

} // namespace

MrpFuns::MrpFuns() {
    DefineMethod("GetBomOpen", [](VariantArgs& args) {
        RequireArgs(args, 3);
        const std::string temp = args[1].ToString();
        std::string dest = args[2].IsEmpty() ? std::string() : args[2].ToString();
        bool plusScrap = true;
        if (args.size() > 3) {
            if (auto options = args[3].As<NamedValues>()) {
                plusScrap = options->GetValue("PlusScrap", true).ToBoolean();
            }
        }
        std::string sql = GetBomOpen(temp, dest, plusScrap);
        args[2] = Variant(dest);
        return Variant(sql);
    });
}

std::string MrpFuns::GetBomOpen(const std::string& tempTable, std::string& destTable,
                                bool plusScrap) {
    if (destTable.empty()) {
        destTable = "#BomOpen";
    }
    if (!IsTableName(tempTable) || !IsTableName(destTable)) {
        RaiseError(ErrorNumber::InvalidProcedureCall, "Invalid table name.",
                   "NorvMMrpFuns.MrpFuns.GetBomOpen");
    }
    const std::string qty = plusScrap ? "c.FQty*(1+c.FScrap/100)/b.FQty" : "c.FQty/b.FQty";
    return "SELECT t.FItemID AS FParentID,c.FItemID,c.FUnitID,c.FMaterielType,\r\n"
           " t.FQty*" +
           qty + " AS FQty\r\nINTO " + destTable + "\r\nFROM " + tempTable +
           " t,ICBOM b,ICBOMChild c\r\nWHERE b.FItemID=t.FItemID AND b.FUseStatus=1072 AND "
           "c.FInterID=b.FInterID\r\n";
}
