#include "platform/suite/SystemProfile.h"

#include "platform/ado/Recordset.h"
#include "platform/suite/DataConnection.h"

SystemProfile::SystemProfile() {
    DefineMethod("GetProfile", [](VariantArgs& args) {
        RequireArgs(args, 3);
        auto rs = DataConnection::RunForContext(
            args[0],
            "SELECT FValue FROM t_SystemProfile WHERE FCategory = " +
                DataConnection::Quote(args[1].ToString()) +
                " AND FKey = " + DataConnection::Quote(args[2].ToString()),
            "TuvoBase.SystemProfile");
        if (!rs || rs->RecordCount() == 0) {
            return Variant::Null();
        }
        rs->MoveFirst();
        const Variant v = rs->Value(size_t(0));
        return v.IsNull() || v.IsEmpty() ? Variant::Null() : Variant(v.ToString());
    });
}
