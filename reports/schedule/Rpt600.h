#pragma once
// The weekly plan completion rate ("周生产计划完成率"): per product item the quantity planned by
// the task orders due in the Monday-to-Sunday week of the statistics date, the quantity stocked
// in and their ratio, with a total row; only the rows the user's data rights allow. Criteria
// come from frmFilter600; the rows from one batch (Rpt600Batch) run by the middle tier's
// GetRptSchedule.
#include "reports/schedule/ScheduleReport.h"
#include "reports/schedule/Rpt600Batch.h"

class Rpt600 : public ScheduleReport {
public:
    Rpt600();

    // What the criteria and the data rights gave the batch in the last run.
    const Rpt600Batch::Inputs& Inputs() const { return m_inputs; }

protected:
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void BuildRequest() override;
    std::string BuildSql() override;

private:
    // The user's data-access join and condition on the products (item1) and workshops (dep)
    // of the week's task orders; both empty when the user's rows are not restricted. A failure
    // fails the run: a batch without the restriction must not be mistaken for the user's rows.
    void ApplyDataRights();

    Rpt600Batch::Inputs m_inputs;
};
