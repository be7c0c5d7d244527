#pragma once
// The production schedule ("生产排产表"): for the task orders the shop floor has scheduled,
// the planned quantity and the quantity scheduled in each planning cycle of a date range, one
// column per cycle, by task order, by department or by product, with department subtotals
// in the order of the department tree and a grand total. Criteria come from frmFilter430; the
// rows from one batch (Rpt430Batch) run by the middle tier's GetRptSchedule, which also
// deletes stale schedule rows, all of it in one transaction.
//
// Beyond the group's frame it offers GetRsBySql and two test hooks: test_firter (criteria for
// a date range with random product bounds) and Getdata (the batch on the current criteria,
// its outcome written into the criteria).
#include "reports/schedule/ScheduleReport.h"

class Rpt430 : public ScheduleReport {
public:
    Rpt430();

    // Criteria for the date range with random product bounds (the test hook).
    void test_firter(double bDate, double eDate, std::string& strReturn) override;

    // The most planning cycles one run shows.
    static constexpr int32_t kMaxCycles = 90;
    // The message when a range holds more.
    static const char* TooManyCyclesMessage();

protected:
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void BuildRequest() override;
    std::string BuildSql() override;
};
