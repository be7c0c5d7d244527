#pragma once
// The display properties of a report: "Name" (display name, localised), "RptProperty" (a
// number the host interprets) and, where a report sets them, "MegerType" and "MegerCol" (cell
// merging) and "mnuInfo" (an ItemList of ToolEntry stored as an object).
#include "platform/automation/NamedValues.h"
#include "reports/frame/ToolEntry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Property {
public:
    // A new record with "Name" and "RptProperty".
    static std::shared_ptr<NamedValues> Create(const std::string& name, int16_t rptProperty);
    static void SetMerge(NamedValues& property, int16_t megerType, int16_t megerCol);
    // Stores a new "mnuInfo" list built from the entries, in their order.
    static void SetTools(NamedValues& property,
                         const std::vector<std::pair<std::string, bool>>& tools);

    // Reading side.
    std::string name;
    int rptProperty = 0;
    std::optional<int> megerType;
    std::optional<int> megerCol;
    std::vector<ToolEntry> tools;
    static Property From(const NamedValues& record);
    // Whether "mnuInfo" asks to hide the tool (false when the tool is not listed).
    bool IsToolHidden(const std::string& toolName) const;
};
