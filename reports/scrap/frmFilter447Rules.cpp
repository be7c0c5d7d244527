#include "reports/scrap/frmFilter447Rules.h"

#include "platform/automation/Variant.h"
#include "reports/frame/Module.h"

long frmFilter447Rules::HelpTopic(const Module& module) {
    return module.IsSubcontract() ? 340162 : 330213;
}

std::vector<std::string> frmFilter447Rules::StatusEntries(const Module& module) {
    if (module.IsSubcontract()) {
        return {"全部", "审核", "行业务关闭"};
    }
    return {"全部", "下达", "结案"};
}

std::vector<std::string> frmFilter447Rules::SuspendEntries() {
    return {"全部", "挂起", "未挂起"};
}

std::vector<std::string> frmFilter447Rules::ScopeEntries() {
    return {"车间", "加工单位", "全部"};
}

frmFilter447Rules::BillType frmFilter447Rules::ShowBillType(const Module& module) {
    BillType type;
    switch (module.kind()) {
    case Module::Kind::Subcontract:
        type.changes = true;
        type.deptRangeOpen = false;
        type.scopeIndex = 1;
        type.clearSuspend = true;
        break;
    case Module::Kind::TaskOrders:
    case Module::Kind::Repair:
        type.changes = true;
        type.unitRangeOpen = false;
        type.scopeIndex = 0;
        break;
    case Module::Kind::Other:
        break;
    }
    return type;
}

frmFilter447Rules::SuspendState frmFilter447Rules::SuspendAfterStatus(const Module& module,
                                                                      int statusIndex) {
    SuspendState state;
    if (statusIndex == 2) {
        state.enabled = false;
        state.forceIndex = 0;
    } else {
        state.enabled = !module.IsSubcontract();
    }
    return state;
}

int frmFilter447Rules::StatusIndexFromIni(const std::string& text, int count) {
    if (!IsNumericText(text)) {
        return 0;
    }
    const int value = static_cast<int>(RoundHalfEven(Val(text)));
    return value > count - 1 ? count - 1 : value;
}

std::string frmFilter447Rules::OtherModulePlansQuery(const Module& module) {
    return std::string("SELECT FPlan FROM ICReportProfile WHERE FRptID='447' AND FKey='System' "
                       "AND FValue='") +
           (module.IsSubcontract() ? "CJ" : "SUBC") + "' AND FPlan<>'默认方案'";
}

std::string frmFilter447Rules::DestBillTransType(int statusIndex) {
    switch (statusIndex) {
    case 0:
        return "85";
    case 1:
        return "85,2";
    case 2:
        return "85,3";
    default:
        return {};
    }
}

std::string frmFilter447Rules::TaskOrderFilter(int statusIndex, int suspendIndex,
                                               int scopeIndex) {
    std::string filter = Module::TaskOrderStatusCondition(
        " (v1.FCanCellation = 0 AND v1.FStatus>0) ", statusIndex, suspendIndex);
    const char* type = scopeIndex == 0   ? "v1.FTranType=85"
                       : scopeIndex == 1 ? "v1.FTranType=571"
                                         : "(v1.FTranType=85 Or v1.FTranType=571)";
    // Without a status the filter would start with " and ": the type alone then.
    return (filter.empty() ? std::string(" ") : filter + " and ") + type + " ";
}

std::vector<std::string> frmFilter447Rules::KeysToKeep(const std::vector<std::string>& storedKeys,
                                                       const std::set<std::string>& writtenKeys) {
    std::vector<std::string> kept;
    for (const std::string& key : storedKeys) {
        bool written = false;
        for (const std::string& w : writtenKeys) {
            written = written || EqualsNoCase(key, w);
        }
        if (!written) {
            kept.push_back(key);
        }
    }
    return kept;
}
