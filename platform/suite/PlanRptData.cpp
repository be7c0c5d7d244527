#include "platform/suite/PlanRptData.h"

#include "platform/ado/Recordset.h"
#include "platform/suite/DataConnection.h"

PlanRptData::PlanRptData() {
    DefineMethod("Getdata", [](VariantArgs& args) {
        RequireArgs(args, 2);
        return Variant(
            DataConnection::RunForContext(args[0], args[1].ToString(), "NorvMplanRpt.Data"));
    });
}
