#pragma once
// The task-order issue detail ("任务单领料明细表"): per task order the planned quantity, the
// stocked-in quantity, the sets planned for issue and picked, and the pick and deduction
// percentages, per product or per production department and product. The criteria come from
// frmFirter548 or from the host through `Filter`; the rows from the middle tier's named query
// GetICMOPicking, which takes the whole criteria record.
#include "reports/frame/ReportObject.h"

#include <string>

class CRpt548 : public ReportObject {
public:
    CRpt548();

    // The rights component's answer for this report (object 199).
    bool CheckAccess(int32_t lAccess);
    // The module code the last ShowFilter handed to the dialog ("" before the first).
    const std::string& SubID() const { return m_sSubID; }
    // "MegerCol" for a grouping: the department column leads the merged columns only when
    // the grouping is by department and product.
    static int16_t MergeColumns(const NamedValues& criteria);

protected:
    void InitProperty(int32_t reportId) override;
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void PrepareFilterDialog(FilterDialog& dialog) override;
    void AfterFilterAccepted() override;
    void BuildRequest() override;
    std::shared_ptr<Recordset> RequestData() override;

private:
    void AddColumns();
    void FollowGrouping();
    std::string m_sSubID;
};
