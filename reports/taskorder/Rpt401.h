#pragma once
// The task-order execution detail report ("生产任务单执行明细表"): one row per task order with
// its workshop, type, sales order, product, dates, quantities and rates. Criteria come from
// frmFilter401 (or test_firter); the rows from the middle tier's GetICMOExec, which receives
// the criteria object itself with "bLongNumber" added.
#include "reports/frame/ReportObject.h"

class Rpt401 : public ReportObject {
public:
    Rpt401();

    void test_firter(double Bdate, double EDate, std::string& strReturn);
    void Getdata();

protected:
    void InitProperty(int32_t reportId) override;
    void BuildTitle() override;
    void BuildRequest() override;
    std::shared_ptr<Recordset> RequestData() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
};
