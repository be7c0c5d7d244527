#pragma once
// `NorvMMrpFuns.MrpFuns`, the suite's bill-of-material functions:
//   GetBomOpen(context string, temporary table, destination table by reference, options by
//   reference) gives the SQL that expands, into the destination table, the bills of material
//   of the items listed in the temporary table (its FItemID and FQty). An empty destination
//   name is replaced by "#BomOpen" and written back. Options read: "PlusScrap" (True: the
//   child quantity includes its scrap rate).
#include "platform/automation/DispatchObject.h"

class MrpFuns : public DispatchObject {
public:
    MrpFuns();
    std::string ClassName() const override { return "MrpFuns"; }

    static std::string GetBomOpen(const std::string& tempTable, std::string& destTable,
                                  bool plusScrap);
};
