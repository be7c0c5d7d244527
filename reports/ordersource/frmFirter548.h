#pragma once
// The filter dialog of the issue detail: planned-start and planned-finish ranges, task-order,
// product and workshop (processing unit in "SUBC") code ranges, pick and deduction percentage
// ranges, status, suspension, unit and grouping lists. The module shows the workshop row or
// the processing-unit row and chooses the task orders the picker lists; the hidden row keeps
// its values. Help topic 330110; no test switch. Rules without widgets are in
// frmFirter548Rules.
#include "reports/frame/FilterForm.h"

class frmFirter548 : public FilterForm {
    Q_OBJECT
public:
    explicit frmFirter548(QWidget* parent = nullptr);

    // The dialog's criteria: INI, scheme and criteria-record keys per control.
    static const CriteriaTable& Table();

    QDateEdit* DtpBDate[2] = {nullptr, nullptr};
    QDateEdit* DtpEDate[2] = {nullptr, nullptr};
    QComboBox* cboCheckState = nullptr;
    QComboBox* cboSuspend = nullptr;
    QComboBox* cboSum = nullptr;
    QComboBox* cboUnitMode = nullptr;
    QCheckBox* chkOnlyShowSum = nullptr;
    QLabel* lblDept = nullptr;
    QLabel* lblSupplier = nullptr;

protected:
    void LoadCaptions() override;
    void FillLists() override;
    bool ValidateCondition() override;
    void ClearCondition() override;
    void ApplySchemeRules(const std::shared_ptr<Recordset>& rows) override;
    void ApplyIniRules(const IniText& stored) override;
    void PickOwn(int index) override;
    void showEvent(QShowEvent* e) override;

private:
    void OnStatusClick();
    void LayOutForModule();
    QLineEdit* NewPercentBox(int index, QWidget* parent);
};
