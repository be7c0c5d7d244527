#pragma once
// The production material consumption summary ("生产物料耗用汇总表"): for a range of requisition
// dates, what the production requisitions issued per product and material for the products'
// task orders, against the products' output and per unit of output, and what requisitions not
// drawn from a task order issued per material; subtotals per product (or per material) and a
// total. Criteria come from frmFirter433; the rows from one batch (Rpt433Batch) run by the
// middle tier's GetRptSchedule.
//
// Beyond the group's frame it offers two test hooks: test_firter (criteria at random from the
// database) and Getdata (the batch on the current criteria, its outcome written into them).
#include "reports/schedule/Rpt433Batch.h"
#include "reports/schedule/ScheduleReport.h"

class Rpt433 : public ScheduleReport {
public:
    Rpt433();

    // Criteria for the date range with random product bounds (the test hook).
    void test_firter(double bDate, double eDate, std::string& strReturn) override;

protected:
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void BuildRequest() override;
    std::string BuildSql() override;

private:
    // The clauses of the last run (rebuilt by every run; test_firter leaves them).
    Rpt433Batch::Inputs m_inputs;
    bool m_hasInputs = false;
};
