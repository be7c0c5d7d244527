#pragma once
// The condition strings of a consumption-detail run, built from the criteria record: the orders'
// conditions of the plan-line insert (ranges, order type, status, suspend flag, order dates) and
// the material-range conditions alone, and the joins those conditions need. Each string is empty
// or a run of conditions that begins with " AND "; every criterion enters it as a quoted literal
// with quotes doubled.
#include "platform/automation/NamedValues.h"

#include <cstdint>
#include <string>

class Rpt415Clauses {
public:
    // The optional joins of the plan-line insert.
    enum JoinFlag : int32_t { JoinProduct = 1, JoinMaterial = 2, JoinDepartment = 4 };

    std::string m_sWhere;
    std::string m_sItemWhere;
    // The joins this run's conditions need.
    int32_t m_iJoinFlags = 0;

    // `subcontract`: the module is "SUBC"; `longNumber` compares codes on FNumber, else on
    // FShortNumber.
    static Rpt415Clauses Build(const NamedValues& filter, bool subcontract, bool longNumber);

    // The pieces, for the run and its tests.
    static std::string StatusCondition(const Variant& checkState, bool subcontract);
    static std::string SuspendCondition(const Variant& suspendState);
    static std::string OrderTypeCondition(bool subcontract);
    // The two order-date conditions; dates arrive as "YYYY-MM-DD" text.
    static std::string DateConditions(const Variant& beginDate, const Variant& endDate,
                                      bool subcontract);
};
