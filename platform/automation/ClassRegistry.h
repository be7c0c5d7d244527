#pragma once
// Creatable classes by ProgID (compared without regard to case), one registry per process.
#include "platform/automation/DispatchObject.h"

#include <functional>
#include <map>
#include <string>

class ClassRegistry {
public:
    using Factory = std::function<ObjectRef()>;

    static ClassRegistry& Instance();

    // Registers (or replaces) the factory of a ProgID.
    void Register(const std::string& progId, Factory factory);
    void Unregister(const std::string& progId);
    bool IsRegistered(const std::string& progId) const;
    // A new object; an unregistered ProgID (or a factory returning nothing) raises 429
    // "ActiveX component can't create object".
    ObjectRef Create(const std::string& progId) const;

private:
    ClassRegistry() = default;
    std::map<std::string, Factory> m_factories; // upper-case ProgID -> factory
};
