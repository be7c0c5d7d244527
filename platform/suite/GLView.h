#pragma once
// The suite's base-data lookups (`DralGLView.GLView`): each member opens a modal, searchable
// list of codes and names from the production database of this process's host context and
// answers a LookupResult (ReturnOK, ReturnObject). The search text is where the list starts;
// it narrows the rows shown and never enters SQL.
//   ItemLookUp(class, search, extra, options): base data of a class (1 customers,
//     2 departments, 3 employees, 4 items with their categories, 5 stocks, 8 suppliers,
//     14 any other class kept in t_Item); `extra` is the caller's SQL condition on the class's
//     table; options "BeShortNumber" (show short codes), "Search".
//   UnitLookup(unit group, search), SubMesLookup(type, search), CurrencyLookup(search),
//   SettTypeLookup(search), AccountLookup(search).
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

class LookupResult;
class NamedValues;
class Recordset;

class GLView : public DispatchObject {
public:
    GLView();
    std::string ClassName() const override { return "GLView"; }

    std::shared_ptr<LookupResult> ItemLookUp(int32_t classID, const std::string& search,
                                             const std::string& extra,
                                             const std::shared_ptr<NamedValues>& options);
    std::shared_ptr<LookupResult> UnitLookup(int32_t unitGroup, const std::string& search);
    std::shared_ptr<LookupResult> SubMesLookup(int32_t typeID, const std::string& search);
    std::shared_ptr<LookupResult> TableLookup(const std::string& title, const std::string& table,
                                              const std::string& search);

private:
    std::shared_ptr<LookupResult> Show(const std::string& title, Recordset& rows,
                                       const std::string& search, bool shortNumber);
};
