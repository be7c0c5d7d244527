#include "reports/ordersource/frmFirter548Rules.h"

namespace frmFirter548Rules {

bool IsNonNegativeNumber(const std::string& text) {
    size_t digits = 0;
    size_t points = 0;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            ++digits;
        } else if (ch == '.') {
            ++points;
        } else {
            return false;
        }
    }
    return text.empty() || (digits > 0 && points <= 1);
}

bool SuspendEnabled(int statusIndex) {
    return statusIndex != 2;
}

std::vector<std::string> UnitModeEntries(long doubleUnit) {
    if (doubleUnit == 0) {
        return {"基本计量单位"};
    }
    return {"基本计量单位", "常用计量单位"};
}

std::string DestBillTransType(int statusIndex) {
    switch (statusIndex) {
    case 0:
        return "85,4";
    case 1:
        return "85,2";
    case 2:
        return "85,3";
    default:
        return {};
    }
}

std::string TaskOrderFilter(int statusIndex, int suspendIndex, const std::string& subId) {
    std::string filter;
    switch (statusIndex) {
    case 0:
        filter = " (v1.FCanCellation = 0 AND v1.FStatus in (1,2,3) ";
        break;
    case 1:
        filter = " (v1.FCanCellation = 0 AND v1.FStatus in (1,2) ";
        break;
    case 2:
        filter = " (v1.FCanCellation = 0 AND v1.FStatus = 3 ";
        break;
    default:
        // No status chosen: the parenthesis the type condition closes is still opened.
        filter = " (v1.FCanCellation = 0 ";
        break;
    }
    if (suspendIndex == 1) {
        filter += " AND v1.FSuspend = 1 ";
    } else if (suspendIndex == 2) {
        filter += " AND v1.FSuspend = 0 ";
    }
    if (subId == "SUBC") {
        filter += " AND v1.FType = 1067)";
    } else if (subId == "REPM") {
        filter += " AND v1.FType = 11060)";
    } else {
        filter += " AND v1.FType <> 1067 AND v1.FType <> 11060)";
    }
    return filter;
}

} // namespace frmFirter548Rules
