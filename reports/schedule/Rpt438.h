#pragma once
// The task-order completion-report detail ("生产任务单汇报明细表"): one row per line of the
// completion reports of task orders whose actual start and finish fall in two ranges, with
// plan and actual dates, quantities and rates, hours and their use rate, subtotals per product
// and one grouping field (seven summary modes) and a total row of the hours. Criteria come
// from frmFilter438; the rows from one batch (Rpt438Batch) run by the middle tier's
// GetRptSchedule.
#include "reports/schedule/ScheduleReport.h"
#include "reports/schedule/Rpt438Batch.h"

class Rpt438 : public ScheduleReport {
public:
    Rpt438();

    // What the criteria gave the batch in the last run.
    const Rpt438Batch::Inputs& Inputs() const { return m_inputs; }

protected:
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void BuildRequest() override;
    std::string BuildSql() override;

private:
    Rpt438Batch::Inputs m_inputs;
};
