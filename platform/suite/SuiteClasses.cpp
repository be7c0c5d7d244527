#include "platform/suite/SuiteClasses.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/suite/DataAccess.h"
#include "platform/suite/GLData.h"
#include "platform/suite/IcmoPickingQuery.h"
#include "platform/suite/ListServer.h"
#include "platform/suite/MrpFuns.h"
#include "platform/suite/MrpRuntime.h"
#include "platform/suite/PlanRptData.h"
#include "platform/suite/ProcedureLog.h"
#include "platform/suite/SaleRpt129.h"
#include "platform/suite/ScheduleQueries.h"
#include "platform/suite/ShareProps.h"
#include "platform/suite/ShopData.h"
#include "platform/suite/ShopNamedQueries.h"
#include "platform/suite/SystemProfile.h"

#include <memory>

void RegisterSuiteDataClasses() {
    ShopNamedQueries::Register(); // the named queries of the task-order reports
    ScheduleQueries::Register();  // the bounds of the production schedule's dialog
    IcmoPickingQuery::Register(); // the issue detail's named query
    auto& registry = ClassRegistry::Instance();
    registry.Register("Quenta.ShareProps", [] { return std::make_shared<ShareProps>(); });
    registry.Register("NorvMShopRpt.data", [] { return std::make_shared<ShopData>(); });
    registry.Register("NorvMplanRpt.Data", [] { return std::make_shared<PlanRptData>(); });
    registry.Register("NorvMPlanMrp.MrpRuntime", [] { return std::make_shared<MrpRuntime>(); });
    registry.Register("NorvMMrpFuns.MrpFuns", [] { return std::make_shared<MrpFuns>(); });
    registry.Register("NorvListServer.clsListServer",
                      [] { return std::make_shared<ListServer>(); });
    registry.Register("TuvoBase.SystemProfile", [] { return std::make_shared<SystemProfile>(); });
    registry.Register("TuvoBase.DataAccess", [] { return std::make_shared<DataAccess>(); });
    registry.Register("DralGLView.GLData", [] { return std::make_shared<GLData>(); });
    registry.Register("VydLogMsg.Log", [] { return std::make_shared<ProcedureLog>(); });
}

void RegisterSuiteClasses() {
    RegisterSuiteDataClasses();
    RegisterSaleReportClasses(); // the sales report the execution summary drills into
}
