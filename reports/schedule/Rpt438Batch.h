#pragma once
// The batch of the completion-report detail, from Rpt438Batch.sql (built into the program): the
// lines of the completion reports of task orders in two date ranges and the code ranges, their
// common units and names, a subtotal per item and grouping value, the total row of the hours,
// the use rate, rates and rounding.
#include "platform/automation/NamedValues.h"

#include <string>

class Rpt438Batch {
public:
    struct Inputs {
        std::string from;  // ", table alias" for each bound's table
        std::string where; // " AND ..." conditions: the two date ranges, then the bounds
        int groupBy = 1;   // the summary mode, 0 to 6
    };

    explicit Rpt438Batch(Inputs inputs) : m_in(std::move(inputs)) {}

    // The summary mode of the criterion "cboGroupBy": a whole number 0 to 6. Anything else (a
    // list without a selection gives -1) raises an error rather than reaching the batch.
    static int GroupMode(const NamedValues& criteria);
    // The criteria turned into the inputs. Both date ranges always apply, by whole days; a code
    // bound counts when it is not blank and is compared as typed (workshops and workers on
    // FNumber or FShortNumber, devices on FNumber, teams on FID).
    static Inputs InputsOf(const NamedValues& criteria, bool longNumber);

    std::string BuildSql() const;
    static const char* Text();

private:
    Inputs m_in;
};
