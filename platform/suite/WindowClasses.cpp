#include "platform/suite/WindowClasses.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/suite/BillLookUp.h"
#include "platform/suite/DataSrv.h"
#include "platform/suite/GLView.h"
#include "platform/suite/ICList.h"
#include "platform/suite/NorvDateTimeFormatInfo.h"
#include "platform/suite/ReportProfile.h"
#include "platform/suite/ResourceBrowser.h"

void RegisterWindowClasses() {
    RegisterProfileClasses();
    auto& registry = ClassRegistry::Instance();
    registry.Register("NorvCultureInfo.NorvDateTimeFormatInfo",
                      [] { return std::make_shared<NorvDateTimeFormatInfo>(); });
    registry.Register("DralGLView.GLView", [] { return std::make_shared<GLView>(); });
    registry.Register("NorvClassTpl.DataSrv", [] { return std::make_shared<DataSrv>(); });
    registry.Register("NorvClassLookUp.BillLookUp", [] { return std::make_shared<BillLookUp>(); });
    registry.Register("NorvResources.Browser", [] { return std::make_shared<ResourceBrowser>(); });
    registry.Register("NorvList.ICList", [] { return std::make_shared<ICList>(); });
}
