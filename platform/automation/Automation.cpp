/*
 * Routes late-bound calls and object creation. CallByName rejects Nothing and hands the member,
 * call kind and arguments to the object's own Invoke. CreateObject asks the process-wide class
 * registry. TypeName maps a value's type to the runtime's name for it.
 */
#include "platform/automation/Automation.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/ClassRegistry.h"

Variant CallByName(const ObjectRef& obj, const std::string& member, CallKind kind,
                   VariantArgs& args) {
    if (!obj) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    return obj->Invoke(member, kind, args);
}

// This overload takes a temporary argument list, so any values the callee writes back are dropped
// with it.
Variant CallByName(const ObjectRef& obj, const std::string& member, CallKind kind,
                   VariantArgs&& args) {
    return CallByName(obj, member, kind, args);
}

ObjectRef CreateObject(const std::string& progId) {
    return ClassRegistry::Instance().Create(progId);
}

std::string TypeName(const Variant& value) {
    switch (value.Type()) {
    case VarType::Empty:
        return "Empty";
    case VarType::Null:
        return "Null";
    case VarType::Boolean:
        return "Boolean";
    case VarType::Integer:
        return "Integer";
    case VarType::Long:
        return "Long";
    case VarType::Double:
        return "Double";
    case VarType::Date:
        return "Date";
    case VarType::String:
        return "String";
    case VarType::Object:
        // An object that is not Nothing gives the name its class returns from ClassName, which is
        // "Object" unless the subclass overrides it.
        return value.IsNothing() ? "Nothing" : value.ToObject()->ClassName();
    }
    return {};
}

void RegisterAutomationClasses() {}
