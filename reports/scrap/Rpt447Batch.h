#pragma once
// The batch of the scrap statistics report, from Rpt447Batch.sql (built into the program):
// the scrap entries of task orders (workshop and processing-unit rows) or of subcontract
// order lines, their units and common-unit quantities, and the rows of one grouping: by
// material, by unit, by unit and order (or order line), by order (or order line), or with one
// pair of quantity columns per scrap reason (a statement the batch generates and runs).
#include <string>

class Rpt447Batch {
public:
    // The grouping boxes of the criteria and the module they are read in.
    struct Grouping {
        bool subcontract = false;
        bool byDept = false;
        bool byOrder = false; // task orders: "chkSumByMO"; subcontract: "chkSumBySub"
        bool byLine = false;  // subcontract only: "chkSumBySubEntry" (includes the order)
        bool byReason = false;
        int scope = 2;        // 0 workshops, 1 processing units, 2 both
    };

    // The rows' layout: item, dept, deptmo, deptline, mo or line without reasons; with
    // reasons item, itemkind, dept, mo, deptmo, moline or deptmoline.
    static std::string Layout(const Grouping& grouping);
    // With reasons: the number of the result's columns before the first reason column.
    static int LeadingColumns(const Grouping& grouping);

    struct Inputs {
        Grouping grouping;
        std::string where;      // common conditions, " AND ..." or empty
        std::string deptWhere;  // workshop code range
        std::string suplyWhere; // processing-unit code range
        std::string scopeWhere; // "WHERE FDeptType=n" or empty
    };

    explicit Rpt447Batch(Inputs inputs) : m_in(std::move(inputs)) {}

    std::string BuildSql() const;

    // The file as built into the program.
    static const char* Text();

private:
    Inputs m_in;
};
