#include "reports/materialplan/MaterialPlanReports.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/suite/MrpFuns.h"
#include "reports/frame/ReportClasses.h"
#include "reports/materialplan/Rpt409.h"

void RegisterMaterialPlanReports() {
    RegisterReportClass("Rpt409", "在制品存量统计表", [] { return std::make_shared<Rpt409>(); });
    ClassRegistry::Instance().Register("NorvMMrpFuns.MrpFuns",
                                       [] { return std::make_shared<MrpFuns>(); });
}
