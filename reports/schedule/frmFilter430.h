#pragma once
// The filter dialog of the production schedule: the range of schedule dates, optional ranges
// of product codes, workshops and task-order numbers, the grouping, and whether schedule rows
// not yet locked are taken. On OK it checks the dates, allows at most 90 planning cycles,
// turns task-order numbers into ids and puts the smallest or largest value of the database in
// place of an empty bound. No help key. Rules without widgets are in frmFilter430Rules.
#include "reports/schedule/ScheduleFilterForm.h"

class frmFilter430 : public ScheduleFilterForm {
    Q_OBJECT
public:
    explicit frmFilter430(QWidget* parent = nullptr);

    // The dialog's criteria: INI and scheme keys per control.
    static const CriteriaTable& Table();

    QDateEdit* DtpBDate = nullptr;
    QDateEdit* DtpEDate = nullptr;
    QComboBox* cmbGroupBy = nullptr;
    QCheckBox* chkDisplayUnLocked = nullptr;

protected:
    void LoadCaptions() override;
    void FillLists() override;
    bool CheckCondition() override;
    void ClearCondition() override;
    void PickOwn(int index) override;

private:
    void FillGroupByList();
    // The task order picked in the list picker, its number into txtItem(index).
    void PickTaskOrder(int index);
};
