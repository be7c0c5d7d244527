#pragma once
// The condition strings of a scrap statistics run, built from the criteria record: the
// common conditions of the scrap rows (scrap dates, order status, suspension, order, material
// and product ranges), the workshop and the processing-unit code ranges, and the scope of the
// result rows. Each condition string is empty or a run of conditions that begins with
// " AND "; every criterion enters it as a quoted literal with quotes doubled, or as a number
// or date that was read and written back.
#include "platform/automation/NamedValues.h"

#include <string>

class Rpt447Clauses {
public:
    std::string m_sWhere;
    std::string m_sDeptWhere;
    std::string m_sSuplyWhere;
    // "WHERE FDeptType=0" (workshops), "WHERE FDeptType=1" (processing units) or "" (both).
    std::string m_sScopeWhere;
    // The scope as chosen: 0 workshops, 1 processing units, 2 both.
    int m_iScope = 2;

    // `subcontract`: the subcontract module's order conditions; `longNumber` chooses FNumber
    // or FShortNumber. A missing criterion, a date that is none or a scope outside 0 to 2
    // raises.
    static Rpt447Clauses Build(const NamedValues& filter, bool subcontract, bool longNumber);

    // The pieces, for the run and its tests.
    static std::string DateCondition(const Variant& beginDate, const Variant& endDate);
    static std::string StatusCondition(const Variant& checkState, bool subcontract);
    static std::string SuspendCondition(const Variant& suspendState);
    // " AND field>='begin'" CR LF and " AND field<='end'" CR LF, each only when given.
    static std::string Range(const std::string& field, const std::string& begin,
                             const std::string& end);
    // The scope of "CheckMode" (0, 1 or 2); anything else raises.
    static int Scope(const Variant& checkMode);
};
