#include "platform/suite/CoreSupportClasses.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/suite/FontLoader.h"
#include "platform/suite/HelpViewer.h"

void RegisterCoreSupportClasses() {
    ClassRegistry& registry = ClassRegistry::Instance();
    registry.Register("Oplin.OplinLoader", [] { return std::make_shared<FontLoader>(); });
    registry.Register("NorvCHMResTool.ClsCHMHelp", [] { return std::make_shared<HelpViewer>(); });
}
