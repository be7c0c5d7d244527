#pragma once
// The filter dialog of the completion-report detail (Rpt438): actual start and finish ranges,
// six code ranges (task orders and completion reports with their list pickers, workshops,
// teams, devices and workers with their lookups) and the summary mode. Help topic 330222.
// Rules without widgets are in frmFilter438Rules.
#include "reports/schedule/ScheduleFilterForm.h"

class frmFilter438 : public ScheduleFilterForm {
    Q_OBJECT
public:
    explicit frmFilter438(QWidget* parent = nullptr);

    // The dialog's criteria: the four dates, twelve code bounds and "cboGroupBy".
    static const CriteriaTable& Table();

    QDateEdit* DtpBBDate = nullptr;
    QDateEdit* DtpBEDate = nullptr;
    QDateEdit* DtpEBDate = nullptr;
    QDateEdit* DtpEEDate = nullptr;
    QComboBox* cboGroupBy = nullptr;

protected:
    void FillLists() override;
    bool CheckCondition() override;
    void ClearCondition() override;
    void ApplySchemeRules(const std::shared_ptr<Recordset>& rows) override;
    void PickOwn(int index) override;
};
