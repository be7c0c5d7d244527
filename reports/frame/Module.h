#pragma once
// The module a report runs in, as the host context's "SUBID" names it: task orders ("CJ"),
// repair orders ("REPM"), subcontracting ("SUBC") or any other. Names compare without regard
// to letter case and are not trimmed. Every report and dialog asks its module questions here.
#include <string>

class Module {
public:
    enum class Kind { TaskOrders, Repair, Subcontract, Other };

    explicit Module(const std::string& subId);
    static Module Of(const std::string& subId) { return Module(subId); }

    Kind kind() const { return m_kind; }
    bool IsSubcontract() const { return m_kind == Kind::Subcontract; }
    // "CJ" or "REPM": the task-order modules proper.
    bool IsTaskOrderModule() const { return m_kind == Kind::TaskOrders || m_kind == Kind::Repair; }

    // The orders of the module: "委外订单:" in SUBC, "生产任务单:" elsewhere.
    std::string OrderLabel() const;
    // The order table: ICSubContract in SUBC, ICMO elsewhere.
    std::string OrderTable() const;
    // The number of the order whose FInterID is given, read from the order table.
    std::string BillNumberQuery(long interId) const;
    // The module a saved scheme belongs to: "SUBC" in SUBC, "CJ" in every other module.
    std::string SchemeSystem() const;
    // The same as a criteria table's Fixed value.
    static std::string SchemeSystemOf(const Module& module) { return module.SchemeSystem(); }
    // The task-order picker's order-type condition of "CJ" and "REPM" (v1 the order view);
    // "" elsewhere.
    std::string OrderTypeCondition() const;
    // The task-order picker's status and suspension condition (v1 the order view): status
    // index 0 gives `anyStatus`, 1 planned or confirmed, 2 released; suspend index 1 suspended
    // orders only, 2 the others. "" for an index outside the list.
    static std::string TaskOrderStatusCondition(const std::string& anyStatus, int statusIndex,
                                                int suspendIndex);

private:
    Kind m_kind;
};
