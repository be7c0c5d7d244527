#include "reports/schedule/frmFilter430Rules.h"

#include "core/MRpt.h"

namespace frmFilter430Rules {

const std::vector<Grouping>& Groupings() {
    static const std::vector<Grouping> list = {{"生产任务单", 1}, {"部门", 2}, {"产品", 3}};
    return list;
}

bool CycleCountAllowed(int32_t count) {
    return count <= 90;
}

std::string TaskOrderIdQuery(const std::string& billNo) {
    return "SELECT FInterID FROM ICMO WHERE FCancellation = 0 AND FBillNo = '" + SqlQuote(billNo) +
           "'";
}

std::string TaskOrderNumberQuery(int32_t interId) {
    return "SELECT FBillNo FROM ICMO WHERE FInterID = " + std::to_string(interId);
}

const char* TaskOrderPickerFilter() {
    return "(v1.FCanCellation = 0 And v1.FStatus > 0 and v1.FTranType=85 )";
}

BoundSource TaskOrderBounds() {
    return {0, "FInterID", "FCancellation=0"};
}

BoundSource ProductBounds() {
    return {4, "FNumber", "FErpClsID=2"};
}

BoundSource DepartmentBounds() {
    return {2, "FNumber", ""};
}

} // namespace frmFilter430Rules
