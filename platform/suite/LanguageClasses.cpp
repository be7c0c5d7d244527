#include "platform/suite/LanguageClasses.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/suite/LangInfo.h"
#include "platform/suite/ResLoader.h"

void RegisterLanguageClasses() {
    ClassRegistry& registry = ClassRegistry::Instance();
    registry.Register("NorvResLoader.Loader", [] { return std::make_shared<ResLoader>(); });
    registry.Register("NorvLangInfo.LangInfo", [] { return std::make_shared<LangInfo>(); });
}
