#pragma once
// The filter dialog of the scrap statistics: scrap-date range, material, product, order,
// workshop and processing-unit ranges, order status, scrap scope, suspension and the grouping
// boxes; last criteria in the INI section, schemes with the subcontract module's own keys
// ("Sub") and its marker ("System"), the other module's schemes hidden. The module of the host
// context locks ranges, scope and suspension. Its rules without widgets are in
// frmFilter447Rules.
#include "reports/frame/FilterForm.h"

#include <string>
#include <vector>

class frmFilter447 : public FilterForm {
    Q_OBJECT
public:
    explicit frmFilter447(QWidget* parent = nullptr);

    void GetProjectData(const std::string& strProjName) override;

    // The dialog's criteria: INI, scheme and criteria-record keys per control.
    static const CriteriaTable& Table();

    // Optional properties the report may set.
    bool StatusVisible() const { return m_bStatusVisible; }
    void SetStatusVisible(bool value) { m_bStatusVisible = value; }
    int32_t StatusValue() const { return m_lStatusValue; }
    void SetStatusValue(int32_t value) { m_lStatusValue = value; }

    QDateEdit* DtpBDate = nullptr;
    QDateEdit* DtpEDate = nullptr;
    QComboBox* cmbCheckState = nullptr;
    QComboBox* cmbCheckMode = nullptr;
    QComboBox* cmbSuspend = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QCheckBox* chkSumByDept = nullptr;
    QCheckBox* chkSumByReason = nullptr;
    QCheckBox* chkSumByMO = nullptr;
    QCheckBox* chkSumBySub = nullptr;
    QCheckBox* chkSumBySubEntry = nullptr;

protected:
    void LoadCaptions() override;
    bool ValidateCondition() override;
    void ClearCondition() override;
    void PickOwn(int index) override;
    void ApplySchemeRules(const std::shared_ptr<Recordset>& rows) override;
    void ApplyIniRules(const IniText& stored) override;
    void BeforeStoreScheme(const std::string& plan) override;

private:
    void ShowBillType();
    void FilterPlanList();
    void OnStatusClick();
    void PickTaskOrder(int index);

    bool m_bStatusVisible = true;
    int32_t m_lStatusValue = 0;
    bool m_bLoading = false;
};
