#pragma once
// Range conditions of the progress reports' batches (Rpt437, Rpt600, Rpt438): two bounds of a
// code as quoted literals, and a range of whole days.
#include <string>

namespace ProgressCriteria {

// Whether a bound counts: its text, trimmed, is not empty.
bool IsSet(const std::string& bound);
// " AND column>='begin'" and " AND column<='end'" for the bounds that `IsSet` (values as typed,
// single quotes doubled).
std::string Bounds(const std::string& column, const std::string& begin, const std::string& end);
// " AND column>=from AND column<dateadd(dd,1,to)": whole days, so that a time of day on the
// last day still counts. Dates as quoted literals ('YYYYMMDD').
std::string DayRange(const std::string& column, const std::string& from, const std::string& to);

} // namespace ProgressCriteria
