#pragma once
// `TuvoBase.SystemProfile`: GetProfile(context string, category, key) gives the setting's
// value from t_SystemProfile as text, or Null when the setting is absent.
#include "platform/automation/DispatchObject.h"

class SystemProfile : public DispatchObject {
public:
    SystemProfile();
    std::string ClassName() const override { return "SystemProfile"; }
};
