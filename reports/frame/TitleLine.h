#pragma once
// One title line of `Title`: "FCaption" (label followed by the value) and "FIndex" (its
// place from 0, a 16-bit integer). The host places lines by "FIndex", not by list order.
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TitleLine {
public:
    static std::shared_ptr<NamedValues> Create(const std::string& caption, int16_t index);
    // A line that carries only its place (a report writes no caption for some values).
    static std::shared_ptr<NamedValues> CreateIndexOnly(int16_t index);

    // The value part of a range line: begin " -- " end, or `allWording` when both are empty.
    // Labels and wordings arrive localised.
    static std::string RangeText(const std::string& begin, const std::string& end,
                                 const std::string& allWording);

    // Reading side.
    std::string caption;
    int index = 0;
    static TitleLine From(const NamedValues& record);
    // The lines of a `Title` list ordered by "FIndex" (stable for equal places).
    static std::vector<TitleLine> Ordered(const ItemList& title);
};
