/*
 * Keeps the process's creatable classes as factories keyed by upper-case ProgID. Create looks one
 * up and runs it.
 */
#include "platform/automation/ClassRegistry.h"

#include "platform/automation/AutomationError.h"

ClassRegistry& ClassRegistry::Instance() {
    // The function-local static is built on the first call and shared by every later one.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::Register(const std::string& progId, Factory factory) {
    m_factories[UpperAscii(progId)] = std::move(factory);
}

void ClassRegistry::Unregister(const std::string& progId) {
    m_factories.erase(UpperAscii(progId));
}

bool ClassRegistry::IsRegistered(const std::string& progId) const {
    return m_factories.count(UpperAscii(progId)) != 0;
}

ObjectRef ClassRegistry::Create(const std::string& progId) const {
    // Only Create trims the ProgID. So " A.B " creates an object, while IsRegistered(" A.B ")
    // returns false and Unregister(" A.B ") removes nothing.
    auto it = m_factories.find(UpperAscii(TrimText(progId)));
    ObjectRef obj;
    if (it != m_factories.end() && it->second) {
        obj = it->second();
    }
    if (!obj) {
        RaiseError(ErrorNumber::CannotCreateObject,
                   StandardErrorText(ErrorNumber::CannotCreateObject));
    }
    return obj;
}
