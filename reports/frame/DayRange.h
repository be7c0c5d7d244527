#pragma once
// A range of whole days on a datetime column, as the batches compare it: from the first day's
// midnight up to, not including, the midnight after the last day, so that every time of day on
// the last day counts, whatever its milliseconds (a time written by another program need not
// lie on one of datetime's ticks, and 23:59:59.998 lies past the last one, .997). A range that
// ends on the last day the database holds (9999-12-31) has no upper bound: no later midnight
// exists, and no datetime lies past that day.
#include <string>

class DayRange {
public:
    // " AND column>=from AND column<next", next the day after `to`, or " AND column>=from" when
    // `to` is 9999-12-31; `from` and `to` are quoted date literals ('YYYYMMDD' or 'YYYY-MM-DD').
    static std::string Condition(const std::string& column, const std::string& from,
                                 const std::string& to);
    // The quoted literal of the day after the quoted day `literal`, in the same form; "" after
    // 9999-12-31. Raises 5 when `literal` is no quoted day.
    static std::string NextDay(const std::string& literal);
};
