#pragma once
// The monthly production progress ("月生产进度统计表"): per product item the planned and
// finished quantities of the statistics date, the plan of its calendar month and the plan and
// finished quantities of the month up to that date, with differences, rates and a total row.
// Criteria come from frmFilter437; the rows from one batch (Rpt437Batch) run by the middle
// tier's GetRptSchedule.
#include "reports/schedule/ScheduleReport.h"
#include "reports/schedule/Rpt437Batch.h"

class Rpt437 : public ScheduleReport {
public:
    Rpt437();

    // What the criteria gave the batch in the last run.
    const Rpt437Batch::Inputs& Inputs() const { return m_inputs; }

protected:
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void BuildRequest() override;
    std::string BuildSql() override;

private:
    Rpt437Batch::Inputs m_inputs;
};
