#pragma once
// The condition strings of a work-in-process run, built from the criteria record: the order
// conditions for the workshop rows and for the processing-unit rows of the orders, and the
// material conditions of the plan lines. Each string is empty or a run of conditions that
// begins with " AND "; every criterion enters it as a quoted literal with quotes doubled.
#include "platform/automation/NamedValues.h"

#include <string>

class Rpt409Clauses {
public:
    std::string m_sDeptWhere;
    std::string m_sUnitWhere;
    std::string m_sItemWhere;

    // `module` is the context's "SUBID" as parsed (order-type clause); `subId` the module
    // state g_sSubID (status fragments); `longNumber` chooses FNumber or FShortNumber.
    static Rpt409Clauses Build(const NamedValues& filter, const std::string& module,
                               const std::string& subId, bool longNumber);

    // The pieces, for the run and its tests.
    static std::string OrderTypeClause(const std::string& module);
    static std::string StatusFragment(const Variant& checkState, bool subcontract);
    static std::string SuspendCondition(const Variant& suspendState);
    static std::string ScopeCondition(const Variant& checkMode);
    // " AND alias.field>='begin'" and " AND alias.field<='end'", each only when given.
    static std::string Range(const std::string& field, const std::string& begin,
                             const std::string& end);
    // The two bill-date conditions; dates arrive as "YYYY-MM-DD" text.
    static std::string DateConditions(const Variant& beginDate, const Variant& endDate);
};
