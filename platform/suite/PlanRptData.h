#pragma once
// `NorvMplanRpt.Data`, the planning reports' data component: Getdata(context string, SQL) runs the
// batch on the context's database and gives the recordset of its last select.
#include "platform/automation/DispatchObject.h"

class PlanRptData : public DispatchObject {
public:
    PlanRptData();
    std::string ClassName() const override { return "PlanRptData"; }
};
