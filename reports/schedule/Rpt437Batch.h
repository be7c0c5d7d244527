#pragma once
// The batch of the monthly progress report, from Rpt437Batch.sql (built into the program): the
// task orders that count, the day's plan and finished quantities, the month's plan and the
// month-to-date figures from the factory calendar's first working day, common units, the
// differences, rates and the total row.
#include "platform/automation/NamedValues.h"

#include <string>

class Rpt437Batch {
public:
    // What the criteria give the batch: the statistics date (a quoted literal) and the joins and
    // conditions of the item and workshop bounds.
    struct Inputs {
        std::string statDate;
        std::string taskFrom;  // joins of ICMO t1 to t_Department d1 and t_ICItem i1
        std::string taskWhere; // " AND ..." on t1, d1, i1
        std::string itemFrom;  // the item join alone
        std::string itemWhere; // the item bounds alone
    };

    explicit Rpt437Batch(Inputs inputs) : m_in(std::move(inputs)) {}

    // The criteria "dtpStat", "BItem", "EItem", "BDept", "EDept" turned into the inputs: a
    // bound counts when it is not blank and is compared as typed, on FNumber (long codes) or
    // FShortNumber. Raises when "dtpStat" is no "YYYY-MM-DD" date.
    static Inputs InputsOf(const NamedValues& criteria, bool longNumber);

    std::string BuildSql() const;
    static const char* Text();

private:
    Inputs m_in;
};
