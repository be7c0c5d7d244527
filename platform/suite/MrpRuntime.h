#pragma once
// `NorvMPlanMrp.MrpRuntime`, the MRP runtime: Getdata(context string, SQL) runs the batch on the
// context's database and gives the recordset of its last select.
#include "platform/automation/DispatchObject.h"

class MrpRuntime : public DispatchObject {
public:
    MrpRuntime();
    std::string ClassName() const override { return "MrpRuntime"; }
};
