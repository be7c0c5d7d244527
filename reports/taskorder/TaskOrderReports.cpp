#include "reports/taskorder/TaskOrderReports.h"

#include "reports/frame/ReportClasses.h"
#include "reports/taskorder/Rpt400.h"
#include "reports/taskorder/Rpt401.h"
#include "reports/taskorder/Rpt404.h"

void RegisterTaskOrderReports() {
    RegisterReportClass("Rpt400", "领料差异分析表", [] { return std::make_shared<Rpt400>(); });
    RegisterReportClass("Rpt401", "生产任务单执行明细表",
                        [] { return std::make_shared<Rpt401>(); });
    RegisterReportClass("Rpt404", "物料需求汇总表", [] { return std::make_shared<Rpt404>(); });
}
