#include "reports/materialplan/frmFirter409Rules.h"

#include "platform/automation/Variant.h"

frmFirter409Rules::Module frmFirter409Rules::ModuleOf(const std::string& subId) {
    const std::string upper = UpperAscii(subId);
    if (upper == "SUBC") {
        return Module::Subcontract;
    }
    if (upper == "CJ" || upper == "REPM") {
        return Module::TaskOrders;
    }
    return Module::Other;
}

bool frmFirter409Rules::IsSubcontract(const std::string& subId) {
    return ModuleOf(subId) == Module::Subcontract;
}

std::string frmFirter409Rules::OrderLabel(const std::string& subId) {
    return IsSubcontract(subId) ? "委外订单:" : "生产任务单:";
}

long frmFirter409Rules::HelpTopic(const std::string& subId) {
    return IsSubcontract(subId) ? 340134 : 330185;
}

std::vector<std::string> frmFirter409Rules::StatusEntries(const std::string& subId) {
    if (IsSubcontract(subId)) {
        return {"全部", "审核", "行业务关闭"};
    }
    return {"全部", "下达", "结案"};
}

std::vector<std::string> frmFirter409Rules::SuspendEntries(const std::string& subId) {
    if (IsSubcontract(subId)) {
        return {};
    }
    return {"全部", "挂起", "未挂起"};
}

std::vector<std::string> frmFirter409Rules::ScopeEntries() {
    return {"全部", "内部在制品", "外部在制品"};
}

std::vector<std::string> frmFirter409Rules::SummaryEntries(const std::string& reportSubId) {
    if (IsSubcontract(reportSubId)) {
        return {"加工单位+委外订单", "加工单位", "加工单位+订单行号"};
    }
    return {"生产车间+任务单", "生产车间"};
}

frmFirter409Rules::BillType frmFirter409Rules::ShowBillType(const std::string& subId) {
    BillType type;
    switch (ModuleOf(subId)) {
    case Module::Subcontract:
        type.changes = true;
        type.deptRangeOpen = false;
        type.unitRangeOpen = true;
        type.scopeIndex = 2;
        break;
    case Module::TaskOrders:
        type.changes = true;
        type.deptRangeOpen = true;
        type.unitRangeOpen = false;
        type.scopeIndex = 1;
        break;
    case Module::Other:
        break;
    }
    return type;
}

frmFirter409Rules::SuspendState frmFirter409Rules::SuspendAfterStatus(const std::string& subId,
                                                                      int statusIndex) {
    SuspendState state;
    if (IsSubcontract(subId)) {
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

bool frmFirter409Rules::ListIndexFrom(const std::string& text, int count, int& index) {
    if (!IsNumericText(text)) {
        return false;
    }
    const double value = RoundHalfEven(Val(text));
    if (value < -1 || value >= count) {
        return false;
    }
    index = static_cast<int>(value);
    return true;
}

bool frmFirter409Rules::DatesInOrder(double begin, double end) {
    return begin <= end;
}

const std::vector<std::string>& frmFirter409Rules::IniKeys() {
    static const std::vector<std::string> keys = {
        "BDate",  "EDate",      "BItem",         "EItem",       "BPItem", "EPItem",
        "BCust",  "ECust",      "BDept",         "EDept",       "BSuply", "ESuply",
        "cobSum", "CheckState", "CheckItemMode", "SuspendState"};
    return keys;
}

const std::vector<std::string>& frmFirter409Rules::ResultKeys() {
    static const std::vector<std::string> keys = {
        "OK",           "BDate",       "EDate",       "BItemNumber", "EItemNumber", "BPItemNumber",
        "EPItemNumber", "BCustNumber", "ECustNumber", "BDeptNumber", "EDeptNumber", "BSuplyNumber",
        "ESuplyNumber", "CheckState",  "CheckMode",   "cobSum",      "SuspendState"};
    return keys;
}

std::vector<frmFirter409Rules::SchemeRow> frmFirter409Rules::SchemeRows(const std::string& subId) {
    using F = SchemeField;
    if (IsSubcontract(subId)) {
        return {{F::BeginDate, "BDateSub"}, {F::EndDate, "EDateSub"},     {F::Code0, "BItemSub"},
                {F::Code1, "EItemSub"},     {F::Code2, "BPItemSub"},      {F::Code3, "EPItemSub"},
                {F::Code4, "BCustSub"},     {F::Code5, "ECustSub"},       {F::Code8, "BSuply"},
                {F::Code9, "ESuply"},       {F::Status, "CheckStateSub"}, {F::Summary, "cobSumSub"},
                {F::System, "System"}};
    }
    return {{F::BeginDate, "BDate"}, {F::EndDate, "EDate"},     {F::Code0, "BItem"},
            {F::Code1, "EItem"},     {F::Code2, "BPItem"},      {F::Code3, "EPItem"},
            {F::Code4, "BCust"},     {F::Code5, "ECust"},       {F::Code6, "BDept"},
            {F::Code7, "EDept"},     {F::Status, "CheckState"}, {F::Suspend, "SuspendState"},
            {F::Summary, "cobSum"},  {F::System, "System"}};
}

std::string frmFirter409Rules::SystemValue(const std::string& subId) {
    return IsSubcontract(subId) ? "SUBC" : "CJ";
}

std::string frmFirter409Rules::OtherModulePlansQuery(const std::string& subId) {
    return std::string("SELECT FPlan FROM ICReportProfile WHERE  FRptID= '409' AND FKey='System' "
                       "AND FValue='") +
           (IsSubcontract(subId) ? "CJ" : "SUBC") + "' AND FPlan<>'默认方案'";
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

std::string frmFirter409Rules::OrderTypeCondition(const std::string& subId) {
    const std::string upper = UpperAscii(subId);
    if (upper == "CJ") {
        return "v1.FTranType = 85 AND v1.FType<>11060";
    }
    if (upper == "REPM") {
        return "v1.FTranType = 85 AND v1.FType=11060";
    }
    return {};
}

std::string frmFirter409Rules::TaskOrderFilter(const std::string& subId, int statusIndex,
                                               int suspendIndex, const std::string& beginDate,
                                               const std::string& endDate) {
    std::string filter;
    switch (statusIndex) {
    case 0:
        filter = " (v1.FCanCellation = 0 AND v1.FStatus IN (1,2,3)) ";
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
    filter += " AND v1.FCheckDate >='" + beginDate + "' AND v1.FcheckDate <='" + endDate + "'";
    // Outside the task-order modules there is no order-type condition to enclose.
    const std::string orderType = OrderTypeCondition(subId);
    if (!orderType.empty()) {
        filter += "  and ( " + orderType + " )";
    }
    return filter;
}

std::string frmFirter409Rules::BillNumberQuery(bool subcontract, int32_t interId) {
    return std::string(subcontract ? "Select FBillNo From ICSubContract Where FInterID="
                                   : "Select FBillNo From ICMO Where FInterID=") +
           std::to_string(interId);
}

frmFirter409Rules::Lookup frmFirter409Rules::LookupFor(int index) {
    if (index == 6 || index == 7) {
        return {2, "FDProperty=1070"};
    }
    if (index == 8 || index == 9) {
        return {8, ""};
    }
    return {4, ""};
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
