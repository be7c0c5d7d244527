#include "reports/schedule/frmFirter433Rules.h"

namespace frmFirter433Rules {

const std::vector<std::string>& ScopeEntries() {
    static const std::vector<std::string> list = {"全部", "指定任务单的领料", "未指定任务单的领料"};
    return list;
}

const std::vector<std::string>& StatusEntries() {
    static const std::vector<std::string> list = {"全部", "下达", "结案"};
    return list;
}

const std::vector<std::string>& SuspendEntries() {
    static const std::vector<std::string> list = {"全部", "挂起", "未挂起"};
    return list;
}

bool ScopeIsUntied(int scope) {
    return scope == 2;
}

bool StatusIsClosed(int status) {
    return status == 2;
}

std::string WorkTypeQuery() {
    return "SELECT FInterID, FName FROM t_WorkType ORDER BY FInterID";
}

std::string TaskOrderNumberQuery(int32_t interId) {
    return "SELECT FBillNo FROM ICMO WHERE FInterID = " + std::to_string(interId);
}

std::string PickerBillTransType(int status) {
    return status == 1 ? "85,2" : status == 2 ? "85,3" : "85";
}

std::string PickerFilter(int status, int suspend) {
    std::string filter = status == 1   ? " (v1.FCanCellation = 0 and v1.FStatus in (1,2) ) "
                         : status == 2 ? " (v1.FCanCellation = 0 and v1.FStatus = 3 ) "
                                       : " (v1.FCanCellation = 0  and v1.FStatus>0 ) ";
    if (suspend == 1) {
        filter += " and ( v1.FSuspend=1 ) ";
    } else if (suspend == 2) {
        filter += " and ( v1.FSuspend=0 ) ";
    }
    return filter + " and (v1.FTranType=85 Or v1.FTranType=571) ";
}

} // namespace frmFirter433Rules
