#pragma once
// The filter dialog of the execution summary: planned-start and planned-finish ranges, product
// and workshop code ranges, status and suspension lists, and the grouping options (grouping
// switch, only the sum rows, grouping mode, category levels with their spinners). The grouping
// switch changes the dialog's layout; a grouping with the material category asks the middle
// tier for the depth of the category tree. Help topic 330105. Rules without widgets are in
// frmFirter405Rules.
#include "reports/frame/FilterForm.h"

class QGroupBox;
class QSpinBox;

class frmFirter405 : public FilterForm {
    Q_OBJECT
public:
    explicit frmFirter405(QWidget* parent = nullptr);

    void GetCondition() override;

    // The dialog's criteria: INI, scheme and criteria-record keys per control.
    static const CriteriaTable& Table();

    // Optional properties the report may set.
    bool NeedGroup() const { return m_bNeedGroup; }
    void SetNeedGroup(bool value) { m_bNeedGroup = value; }
    bool StatusVisible() const { return m_bStatusVisible; }
    void SetStatusVisible(bool value) { m_bStatusVisible = value; }
    int32_t StatusValue() const { return m_iStatusValue; }
    void SetStatusValue(int32_t value) { m_iStatusValue = value; }

    // The level maximum of both spinners.
    int LevelMaximum() const;

    QDateEdit* DtpBStartDate = nullptr;
    QDateEdit* DtpEStartDate = nullptr;
    QDateEdit* DtpBFinishDate = nullptr;
    QDateEdit* DtpEFinishDate = nullptr;
    QComboBox* cmbCheckState = nullptr;
    QComboBox* cmbSuspend = nullptr;
    QLabel* lblStatus = nullptr;
    QCheckBox* chkGroupBy = nullptr;
    QCheckBox* chkOnlyShowSum = nullptr;
    QGroupBox* Frame1 = nullptr;
    QComboBox* cmbGroupBy = nullptr;
    QLineEdit* txtlevel[2] = {nullptr, nullptr};
    QSpinBox* udBLevel = nullptr;
    QSpinBox* udELevel = nullptr;

protected:
    void LoadCaptions() override;
    void FillLists() override;
    bool ValidateCondition() override;
    void ClearCondition() override;
    void ApplySchemeRules(const std::shared_ptr<Recordset>& rows) override;
    void LevelBoxLeft(QLineEdit* box) override;

private:
    void FillGroupByList();
    void OnGroupSwitch();
    void OnGroupingMode();
    void OnStatusClick();
    void ApplyLevelChange();
    void EnableLevels(bool on);
    void SetLayoutFor(bool grouped);

    bool m_bNeedGroup = false;
    bool m_bStatusVisible = true;
    int32_t m_iStatusValue = 0;
    bool m_bInLevels = false;
};
