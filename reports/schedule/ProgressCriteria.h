#pragma once
// Reading the criteria of the progress reports (Rpt437, Rpt600, Rpt438): a criterion as text,
// a "YYYY-MM-DD" date turned into the batch's "yyyy/mm/dd" literal, and range conditions of
// two bounds written as quoted literals.
#include "platform/automation/NamedValues.h"

#include <string>

namespace ProgressCriteria {

// The criterion as text; missing, Empty and Null as "".
std::string Text(const NamedValues& criteria, const char* key);
// The criterion's "YYYY-MM-DD" as "yyyy/mm/dd"; anything else raises a type mismatch naming
// the key, so that no other text reaches the batch.
std::string SlashDate(const NamedValues& criteria, const char* key);
// Whether a bound counts: its text, trimmed, is not empty.
bool IsSet(const std::string& bound);
// " AND column>='begin'" and " AND column<='end'" for the bounds that `IsSet` (values as typed,
// single quotes doubled).
std::string Bounds(const std::string& column, const std::string& begin, const std::string& end);
// " AND column>='from' AND column<dateadd(dd,1,'to')": whole days, so that a time of day on the
// last day still counts. Dates as "yyyy/mm/dd".
std::string DayRange(const std::string& column, const std::string& from, const std::string& to);

} // namespace ProgressCriteria
