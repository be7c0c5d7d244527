#pragma once
// The filter dialog of the work-in-process report: bill-date range, material, product, order,
// workshop and processing-unit ranges, order status, suspend flag, work-in-process scope and
// summary basis; last criteria in the INI section, schemes with module-specific keys, and
// the other module's schemes hidden. Its criteria table and list rules are here, the rules
// that need no widgets in frmFirter409Rules.
#include "reports/frame/FilterForm.h"
#include "reports/materialplan/frmFirter409Rules.h"

#include <functional>
#include <utility>
#include <vector>

class QSpinBox;

class frmFirter409 : public FilterForm {
    Q_OBJECT
public:
    explicit frmFirter409(QWidget* parent = nullptr);

    // What a dialog built as this one changes: caption and help topic (options), criteria
    // table, the name ShowBillType logs under, the report id of the other module's schemes,
    // and whether its scope and summary lists are its own (filled and locked by the variant,
    // left alone by ShowBillType).
    struct Setup {
        FilterForm::Options options;
        const CriteriaTable* criteria = nullptr;
        const char* logName = "NorvShopRpt.frmFirter409.ShowBillType";
        const char* plansReportId = "409";
        bool ownScopeLists = false;
    };

    void GetProjectData(const std::string& strProjName) override;

    // The dialog's criteria: INI, scheme and criteria-record keys per control.
    static const CriteriaTable& Table();

    // Optional properties the report sets.
    bool NeedGroup() const { return m_bNeedGroup; }
    void SetNeedGroup(bool value) { m_bNeedGroup = value; }
    bool StatusVisible() const { return m_bStatusVisible; }
    void SetStatusVisible(bool value) { m_bStatusVisible = value; }
    int32_t StatusValue() const { return m_lStatusValue; }
    void SetStatusValue(int32_t value) { m_lStatusValue = value; }

    QDateEdit* DtpBDate = nullptr;
    QDateEdit* DtpEDate = nullptr;
    QComboBox* cmbCheckState = nullptr;
    QComboBox* cmbSuspend = nullptr;
    QComboBox* cmbCheckMode = nullptr;
    QComboBox* cobSum = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label12 = nullptr;
    // The grouping controls, outside the visible part of the dialog.
    QComboBox* cmbGroupBy = nullptr;
    QLineEdit* txtlevel[2] = {nullptr, nullptr};
    QSpinBox* udBLevel = nullptr;
    QSpinBox* udELevel = nullptr;
    QCheckBox* chkGroupBy = nullptr;
    QCheckBox* chkOnlyShowSum = nullptr;

protected:
    frmFirter409(const Setup& setup, QWidget* parent);

    // Fills the scope and summary lists from the INI section (`read` gives a key's text).
    virtual void LoadScopeLists(const std::function<std::string(const std::string&)>& read);

    void LoadCaptions() override;
    bool ValidateCondition() override;
    void ClearCondition() override;
    void PickOwn(int index) override;
    void ApplySchemeRules(const std::shared_ptr<Recordset>& rows) override;
    void ApplyIniRules(const IniText& stored) override;
    void LevelBoxLeft(QLineEdit* box) override;

private:
    void ShowBillType();
    void FilterPlanList();
    void OnStatusClick();
    void PickTaskOrder(int index);
    void ApplyLevels(bool asText);

    Setup m_setup;
    bool m_bNeedGroup = false;
    bool m_bStatusVisible = true;
    int32_t m_lStatusValue = 0;
    bool m_bLoading = false;
    bool m_bInLevels = false;
};
