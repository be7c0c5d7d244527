#pragma once
// The filter dialog of the monthly progress (Rpt437): a statistics date and the product and
// workshop code ranges, with the items' and workshops' lookups. No input is refused: empty
// bounds, one bound or crossed bounds go to the report as they stand. Help topic 330108.
// frmFilter600 is the same dialog for the weekly completion rate.
#include "reports/schedule/ScheduleFilterForm.h"

class frmFilter437 : public ScheduleFilterForm {
    Q_OBJECT
public:
    explicit frmFilter437(QWidget* parent = nullptr);

    // The dialog's criteria: "dtpStat", "BItem", "EItem", "BDept", "EDept".
    static const CriteriaTable& Table();

    QDateEdit* dtpStat = nullptr;

protected:
    // The same dialog under another dialog's name (its caption and help topic).
    frmFilter437(const std::string& dialogName, QWidget* parent);

    bool CheckCondition() override;
    void ClearCondition() override;

private:
    void Build();
};
