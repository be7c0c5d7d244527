#pragma once
// The profile component (`NorvMCaculateRpt.Profile`, also under the edition prefix "QPA_"):
// the saved criteria schemes of the report dialogs in table ICReportProfile. Every call
// takes the host context string first and works on the database it names. Scheme names
// arrive with their single quotes doubled; they are stored and given back as the user typed
// them. Values are bound as parameters, never spliced into SQL.
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

class ItemList;
class Recordset;

class ReportProfile : public DispatchObject {
public:
    ReportProfile();
    std::string ClassName() const override { return "Profile"; }

    // The report's scheme names (field "FPlan"), in the order they were first saved.
    static std::shared_ptr<Recordset> GetPlanList(const std::string& propsString, int32_t rptID);
    // The scheme's rows (fields "FKey", "FValue") in the order saved; none for an unknown name.
    static std::shared_ptr<Recordset> GetPlanValue(const std::string& propsString, int32_t rptID,
                                                   const std::string& plan);
    static void DelPlan(const std::string& propsString, int32_t rptID, const std::string& plan);
    // Each scheme named by the rows' "RptID" and "Plan" becomes exactly these rows ("Key",
    // "Value"), replacing a scheme of that name; all or nothing.
    static void SaveProfile(const std::string& propsString, const ItemList& rows);

    // The name as typed, from its form with every single quote doubled.
    static std::string UndoubleQuotes(const std::string& name);
};

// Registers the profile component under its ProgID and the edition-prefixed one.
void RegisterProfileClasses();
