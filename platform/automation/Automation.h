#pragma once
// Late-bound calls: members by name and objects by ProgID.
#include "platform/automation/DispatchObject.h"

#include <string>

// Calls `member` of `obj`; Nothing raises 91 "Object variable or With block variable not set".
Variant CallByName(const ObjectRef& obj, const std::string& member, CallKind kind,
                   VariantArgs& args);
Variant CallByName(const ObjectRef& obj, const std::string& member, CallKind kind,
                   VariantArgs&& args = {});
// A new object of a registered class; an unknown ProgID raises 429.
ObjectRef CreateObject(const std::string& progId);
// The class name of a value as the runtime's TypeName gives it ("Nothing", "String", ...).
std::string TypeName(const Variant& value);

// Registers the automation layer's own creatable classes (none need a ProgID yet; kept so
// every area offers the same entry point).
void RegisterAutomationClasses();
