#include "reports/frame/Module.h"

#include "platform/automation/Variant.h"

Module::Module(const std::string& subId) {
    const std::string upper = UpperAscii(subId);
    m_kind = upper == "SUBC"   ? Kind::Subcontract
             : upper == "CJ"   ? Kind::TaskOrders
             : upper == "REPM" ? Kind::Repair
                               : Kind::Other;
}

std::string Module::OrderLabel() const {
    return IsSubcontract() ? "委外订单:" : "生产任务单:";
}

std::string Module::OrderTable() const {
    return IsSubcontract() ? "ICSubContract" : "ICMO";
}

std::string Module::BillNumberQuery(long interId) const {
    return "Select FBillNo From " + OrderTable() + " Where FInterID=" + std::to_string(interId);
}

std::string Module::SchemeSystem() const {
    return IsSubcontract() ? "SUBC" : "CJ";
}

std::string Module::OrderTypeCondition() const {
    switch (m_kind) {
    case Kind::TaskOrders:
        return "v1.FTranType = 85 AND v1.FType<>11060";
    case Kind::Repair:
        return "v1.FTranType = 85 AND v1.FType=11060";
    default:
        return {};
    }
}

std::string Module::TaskOrderStatusCondition(const std::string& anyStatus, int statusIndex,
                                             int suspendIndex) {
    std::string filter;
    switch (statusIndex) {
    case 0:
        filter = anyStatus;
        break;
    case 1:
        filter = " (v1.FCanCellation = 0 and v1.FStatus in (1,2) ) ";
        break;
    case 2:
        filter = " (v1.FCanCellation = 0 and v1.FStatus = 3 ) ";
        break;
    default:
        break;
    }
    if (suspendIndex == 1) {
        filter += " and ( v1.FSuspend=1 ) ";
    } else if (suspendIndex == 2) {
        filter += " and ( v1.FSuspend=0 ) ";
    }
    return filter;
}
