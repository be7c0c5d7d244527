#pragma once
// The SQL Server batch of the work-in-process report: temporary tables, the chosen orders,
// their ordinary plan lines, order, department and total rows, the department material view,
// names, units and common-unit quantities, and the final select by grouping. Task orders
// (ICMO with workshops and processing units) and subcontract orders (ICSubContract lines with
// their processing units) each have their seven pieces; every line ends with CR LF, since the
// batch holds line comments.
#include "platform/automation/Variant.h"

#include <string>

class Rpt409Batch {
public:
    // The condition strings of the run (each empty or a run of " AND ..." conditions) and the
    // grouping choice ("cobSum" of the criteria, as stored there).
    struct Inputs {
        std::string deptWhere;
        std::string unitWhere;
        std::string itemWhere;
        Variant cobSum;
    };

    explicit Rpt409Batch(Inputs inputs) : m_in(std::move(inputs)) {}

    // The whole batch: the subcontract pieces when the module is "SUBC" in any letter case
    // (not trimmed), the task-order pieces otherwise.
    std::string BuildSql(const std::string& subId) const;
    static bool IsSubcontract(const std::string& subId);

    // Task orders.
    std::string BuildSqlCreateTables() const;
    std::string BuildSqlOrders() const;
    std::string BuildSqlPlanLines() const;
    std::string BuildSqlOrderSums() const;
    std::string BuildSqlDeptSums() const;
    std::string BuildSqlNames() const;
    std::string BuildSqlFinish() const;

    // Subcontract orders.
    std::string BuildSqlCreateTablesSubc() const;
    std::string BuildSqlOrdersSubc() const;
    std::string BuildSqlPlanLinesSubc() const;
    std::string BuildSqlOrderSumsSubc() const;
    std::string BuildSqlDeptSumsSubc() const;
    std::string BuildSqlNamesSubc() const;
    std::string BuildSqlFinishSubc() const;

    // A localised label as a quoted SQL literal (single quotes doubled).
    static std::string Label(const std::string& text);

private:
    // Statements shared by both variants.
    static std::string CreateData(bool subc);
    static std::string DeptSums();
    static std::string DeptNames();
    static std::string StatusTexts(bool subc);
    static std::string ProductAndMaterialData(bool subc);
    static std::string CommonUnitSums();
    static std::string SumLabels();
    static std::string FinishDecimals();
    static std::string Drops();
    int GroupingChoice() const;

    Inputs m_in;
};
