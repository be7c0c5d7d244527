#pragma once
// `NorvListServer.clsListServer`, the suite's list server: Users_GetDataFreely(context string,
// SQL, flag) runs a free SQL text on the context's database and gives its recordset.
#include "platform/automation/DispatchObject.h"

class ListServer : public DispatchObject {
public:
    ListServer();
    std::string ClassName() const override { return "clsListServer"; }
};
