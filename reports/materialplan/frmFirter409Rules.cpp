#include "reports/materialplan/frmFirter409Rules.h"

#include "platform/automation/Variant.h"
#include "reports/frame/DayRange.h"
#include "reports/frame/Module.h"

long frmFirter409Rules::HelpTopic(const Module& module) {
    return module.IsSubcontract() ? 340134 : 330185;
}

std::vector<std::string> frmFirter409Rules::StatusEntries(const Module& module) {
    if (module.IsSubcontract()) {
        return {"全部", "审核", "行业务关闭"};
    }
    return {"全部", "下达", "结案"};
}

std::vector<std::string> frmFirter409Rules::SuspendEntries(const Module& module) {
    if (module.IsSubcontract()) {
        return {};
    }
    return {"全部", "挂起", "未挂起"};
}

std::vector<std::string> frmFirter409Rules::ScopeEntries() {
    return {"全部", "内部在制品", "外部在制品"};
}

std::vector<std::string> frmFirter409Rules::SummaryEntries(const Module& reportModule) {
    if (reportModule.IsSubcontract()) {
        return {"加工单位+委外订单", "加工单位", "加工单位+订单行号"};
    }
    return {"生产车间+任务单", "生产车间"};
}

frmFirter409Rules::BillType frmFirter409Rules::ShowBillType(const Module& module) {
    BillType type;
    switch (module.kind()) {
    case Module::Kind::Subcontract:
        type.changes = true;
        type.deptRangeOpen = false;
        type.unitRangeOpen = true;
        type.scopeIndex = 2;
        break;
    case Module::Kind::TaskOrders:
    case Module::Kind::Repair:
        type.changes = true;
        type.deptRangeOpen = true;
        type.unitRangeOpen = false;
        type.scopeIndex = 1;
        break;
    case Module::Kind::Other:
        break;
    }
    return type;
}

frmFirter409Rules::SuspendState frmFirter409Rules::SuspendAfterStatus(const Module& module,
                                                                      int statusIndex) {
    SuspendState state;
    if (module.IsSubcontract()) {
        state.enabled = false;
        state.clear = true;
    } else if (statusIndex == 2) {
        state.enabled = false;
        state.forceIndex = 0;
    }
    return state;
}

int frmFirter409Rules::StatusIndexFromIni(const std::string& text, int count) {
    if (!IsNumericText(text)) {
        return 0;
    }
    const int value = static_cast<int>(RoundHalfEven(Val(text)));
    return value > count - 1 ? count - 1 : value;
}

bool frmFirter409Rules::DatesInOrder(double begin, double end) {
    return begin <= end;
}

std::string frmFirter409Rules::OtherModulePlansQuery(const Module& module,
                                                     const std::string& reportId) {
    return "SELECT FPlan FROM ICReportProfile WHERE  FRptID= '" + reportId +
           "' AND FKey='System' AND FValue='" +
           (module.IsSubcontract() ? "CJ" : "SUBC") + "' AND FPlan<>'默认方案'";
}

std::string frmFirter409Rules::DestBillTransType(int statusIndex) {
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

std::string frmFirter409Rules::TaskOrderFilter(const Module& module, int statusIndex,
                                               int suspendIndex, const std::string& beginDate,
                                               const std::string& endDate) {
    std::string filter = Module::TaskOrderStatusCondition(
        " (v1.FCanCellation = 0 AND v1.FStatus IN (1,2,3)) ", statusIndex, suspendIndex);
    // The last day counts whole, as in the report's own check-date range: up to the next
    // midnight (none after 9999-12-31).
    filter += " AND v1.FCheckDate >='" + beginDate + "'";
    const std::string next = DayRange::NextDay("'" + endDate + "'");
    if (!next.empty()) {
        filter += " AND v1.FcheckDate <" + next;
    }
    // Outside the task-order modules there is no order-type condition to enclose.
    const std::string orderType = module.OrderTypeCondition();
    if (!orderType.empty()) {
        filter += "  and ( " + orderType + " )";
    }
    return filter;
}

void frmFirter409Rules::CorrectLevels(std::string& begin, std::string& end, int maximum,
                                      bool asText) {
    for (std::string* box : {&begin, &end}) {
        const double value = Val(*box);
        if (value < 0) {
            *box = "1";
        } else if (value > maximum) {
            *box = std::to_string(maximum);
        }
    }
    const bool endBelow = asText ? end < begin : Val(end) < Val(begin);
    if (endBelow) {
        begin = end;
    }
}
