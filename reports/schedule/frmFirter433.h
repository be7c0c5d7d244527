#pragma once
// The filter dialog of the consumption summary: requisition dates, ranges of product,
// material, task-order and department codes, the requisition scope, the task-order status, the
// production type and the suspend flag. The scope "未指定任务单的领料" switches off every
// criterion of products and task orders; the status "结案" switches off the suspend flag; both
// rules wait until the form has loaded. The production type is remembered by its id. Rules
// without widgets are in frmFirter433Rules.
#include "reports/schedule/ScheduleFilterForm.h"

class QComboBox;
class QDateEdit;
class Recordset;

class frmFirter433 : public ScheduleFilterForm {
    Q_OBJECT
public:
    explicit frmFirter433(QWidget* parent = nullptr);

    QDateEdit* DtpBDate = nullptr;
    QDateEdit* DtpEDate = nullptr;
    QComboBox* cboStock = nullptr;
    QComboBox* cboIcmo = nullptr;
    QComboBox* cboState = nullptr;
    QComboBox* cboSuspend = nullptr;

    // 0 until the form has loaded its criteria; the scope rule waits for 1.
    int32_t m_lLoaded = 0;

protected:
    void FillLists() override;
    bool CheckCondition() override;
    void ClearCondition() override;
    void PickOwn(int index) override;
    void ApplySchemeRules(const std::shared_ptr<Recordset>& rows) override;
    void ApplyIniRules(const IniText& stored) override;

private:
    void FillWorkTypeList();
    // The stored positions of the three position lists, in the order the rules need them.
    void ApplyListPositions(const std::function<std::string(const char*)>& stored);
    void OnStockClick();
    void OnStatusClick();
    void PickTaskOrder(int index);
};
