#pragma once
// The dialog frame of the scheduling and progress reports' filter dialogs (frmFilter430,
// frmFilter437, frmFilter438, frmFilter600) on the common dialog frame: the points in which
// the group's dialogs differ (caption, F1 help topic, the caption of the apostrophe check,
// the Cancel button's name) come from the group's table, and the OK checks follow one rule:
//
// CheckCondition is the dialog's own checks; it may write criteria into m_Result as it goes.
// An error raised inside it is shown (its localised description) and counts as a refusal.
// A refusal always leaves m_Result "OK" False, whatever the checks wrote before they
// stopped, so a dialog closed after a refused OK never hands the report criteria as if they
// had been accepted.
#include "reports/frame/FilterForm.h"

#include <string>

class ScheduleFilterForm : public FilterForm {
public:
    // The group's dialog options by the dialog's name ("frmFilter430"); raises 5 for another.
    static Options OptionsOf(const std::string& dialogName);

protected:
    explicit ScheduleFilterForm(const std::string& dialogName, QWidget* parent = nullptr);

    bool ValidateCondition() final;
    // The dialog's checks: true when the criteria are complete in m_Result with "OK" True.
    virtual bool CheckCondition() = 0;
};
