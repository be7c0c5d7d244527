#pragma once
// Small pieces the task-order reports share: the title line of a code range, reading a
// criterion as text, and the report rights asked from the rights component.
#include "platform/automation/NamedValues.h"

#include <cstdint>
#include <string>

// A criterion as the title lines show it: missing, Empty and Null as "".
std::string CriterionText(const NamedValues& criteria, const std::string& key);

// The caption of a range line: the localised label, then the localised "all" wording when
// both ends are empty texts, else begin, " -- " and end.
std::string RangeCaption(const std::string& label, const std::string& allWording,
                         const std::string& begin, const std::string& end);

// The rights component's answer for the task-order reports (system 1016).
bool AccessCheck(int32_t objectId, int32_t right);
