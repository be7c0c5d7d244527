#pragma once
// A host tool to hide or show: {"ToolName", "Hiden"}, appended to the "mnuInfo" list of
// `Property`.
#include "platform/automation/NamedValues.h"

#include <memory>
#include <string>

class ToolEntry {
public:
    static std::shared_ptr<NamedValues> Create(const std::string& toolName, bool hiden);

    std::string toolName;
    bool hiden = false;
    static ToolEntry From(const NamedValues& record);
};
