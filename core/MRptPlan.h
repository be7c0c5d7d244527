#pragma once
// Schemes: named, saved sets of a filter dialog's criteria, kept by the profile component
// (`NorvMCaculateRpt.Profile`, with the edition prefix) and shown in the dialog's scheme list.
// The dialog is reached by member name: GetCondition, GetProjectData(name), SaveProfile(name).
// Scheme names cross to the profile component with every single quote doubled.
#include "platform/automation/DispatchObject.h"

#include <cstdint>
#include <memory>
#include <string>

class PlanListView;
class Recordset;

// The name of the default scheme as it is stored, whatever the display language.
inline constexpr const char* kDefaultPlanName = "默认方案";

// Refills the list: the default item (key and text the localised default name), then one item
// per saved scheme of the report other than the default (key "P" + name, text the name), in
// the component's order. An error passes on with "MRpt.FillPlanListView" in its source; an
// error of the component leaves the list untouched.
void FillPlanListView(int32_t RptID, PlanListView& list);
// The rows ("FKey", "FValue") of a scheme; the localised default name reads the stored
// default. The name arrives with its quotes doubled. Nothing when the component gives none.
std::shared_ptr<Recordset> GetPlanValues(int32_t RptID, const std::string& PlanName);
// "FValue" of the row whose "FKey" is Key, as text; Default on any failure (no rows, no such
// key, a Null value).
std::string GetPlanItem(const std::shared_ptr<Recordset>& rs, const std::string& Key,
                        const std::string& Default);
// Deletes a scheme; the name is passed as given (quotes already doubled).
void DeletePlan(int32_t RptID, const std::string& PlanName);
// Every item of the list shows icon 1.
void SetPlanIcons(PlanListView& list);
// Saves the dialog's criteria under the selected scheme's name, or asks for a name when the
// default scheme is selected; selects the saved scheme afterwards.
void SavePlan(PlanListView& list, const std::string& PlanName, const ObjectRef& form,
              int32_t RptID);
// Deletes the selected scheme and loads the first remaining one into the dialog.
void RemovePlan(PlanListView& list, const std::string& PlanName, const ObjectRef& form,
                int32_t RptID);
// Called while the dialog loads: centres it, has it load its last-used criteria, fills the
// list, selects the default scheme and has the dialog load it.
void InitPlanView(PlanListView& list, int32_t RptID, const ObjectRef& form);
