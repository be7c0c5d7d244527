#include "platform/suite/MrpRuntime.h"

#include "platform/ado/Recordset.h"
#include "platform/suite/DataConnection.h"

MrpRuntime::MrpRuntime() {
    DefineMethod("Getdata", [](VariantArgs& args) {
        RequireArgs(args, 2);
        return Variant(
            DataConnection::RunForContext(args[0], args[1].ToString(), "NorvMPlanMrp.MrpRuntime"));
    });
}
