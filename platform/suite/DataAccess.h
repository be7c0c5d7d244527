#pragma once
// `TuvoBase.DataAccess`: the user's row restrictions (table t_UserDataAccess: the ids of a
// table that a user may see; a user without rows there sees everything).
//   IsUsed(ctx, user id)                          True when the user has restrictions
//   GetRowAccessInfo(ctx, user id, tables)        NamedValues: "UserID" and "Tables" (a
//                                                 NamedValues of the listed tables that are
//                                                 restricted for the user)
//   GetAccessDataSQL(descriptors, info)           NamedValues "From" "" and "Where": one
//                                                 "alias.col IN (allowed ids)" per restricted
//                                                 descriptor, joined by AND
//   GetAccessDataSQL2(descriptors, info)          the same as INNER JOINs in "From", "Where" ""
// A descriptor is a NamedValues with "DataTable", "DataCol", "BillTableAs" and "BillCol".
#include "platform/automation/DispatchObject.h"

class DataAccess : public DispatchObject {
public:
    DataAccess();
    std::string ClassName() const override { return "DataAccess"; }
};
