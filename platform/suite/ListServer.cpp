#include "platform/suite/ListServer.h"

#include "platform/ado/Recordset.h"
#include "platform/suite/DataConnection.h"

ListServer::ListServer() {
    DefineMethod("Users_GetDataFreely", [](VariantArgs& args) {
        RequireArgs(args, 2);
        return Variant(DataConnection::RunForContext(args[0], args[1].ToString(),
                                                     "NorvListServer.clsListServer"));
    });
}
