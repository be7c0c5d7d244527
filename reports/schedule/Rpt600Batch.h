#pragma once
// The batch of the weekly plan completion rate, from Rpt600Batch.sql (built into the program):
// per item the quantities planned by the task orders due in the Monday-to-Sunday week of the
// statistics date and stocked in, their ratio, and the total row; the user's data-access
// restriction joins the task orders' grouping.
#include "platform/automation/NamedValues.h"

#include <string>

class Rpt600Batch {
public:
    struct Inputs {
        std::string statDate;    // the quoted literal 'YYYYMMDD'
        std::string rangeWhere;  // " AND ..." on item1 and dep
        std::string rightsFrom;  // the data-access join, or empty
        std::string rightsWhere; // the data-access condition, or empty
        bool longNumber = true;  // the item code shown: FNumber, else FShortNumber
    };

    explicit Rpt600Batch(Inputs inputs) : m_in(std::move(inputs)) {}

    // The criteria "dtpStat", "BItem", "EItem", "BDept", "EDept" turned into the inputs (without
    // the rights): a bound of at least one character counts, blanks included, and is compared
    // as typed. Raises when "dtpStat" is no "YYYY-MM-DD" date.
    static Inputs InputsOf(const NamedValues& criteria, bool longNumber);

    std::string BuildSql() const;
    static const char* Text();

private:
    Inputs m_in;
};
