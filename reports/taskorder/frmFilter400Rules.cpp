#include "reports/taskorder/frmFilter400Rules.h"

#include "platform/automation/Variant.h"

bool frmFilter400Rules::IsSubcontracting(const std::string& subId) {
    return UpperAscii(subId) == "SUBC";
}

std::string frmFilter400Rules::WindowCaption(const std::string& subId) {
    return IsSubcontracting(subId) ? "委外生产领料差异分析表" : "任务单领料差异分析表";
}

std::string frmFilter400Rules::BillLabel(const std::string& subId) {
    return IsSubcontracting(subId) ? "委外订单:" : "生产任务单:";
}

long frmFilter400Rules::HelpTopic(const std::string& subId) {
    return IsSubcontracting(subId) ? 340222 : 330183;
}

const std::vector<std::string>& frmFilter400Rules::ResultKeys() {
    static const std::vector<std::string> keys = {"OK",          "BDate", "EDate", "BItemNumber",
                                                  "EItemNumber", "BBill", "EBill", "BProc",
                                                  "EProc",       "BPer",  "EPer"};
    return keys;
}

const std::vector<std::string>& frmFilter400Rules::SchemeKeys() {
    static const std::vector<std::string> keys = {"BDate", "EDate", "BItem", "EItem", "BProc",
                                                  "EProc", "BBill", "EBill", "BPer",  "EPer"};
    return keys;
}

bool frmFilter400Rules::AcceptPercentKey(const std::string& text, int keyAscii,
                                         PercentFlags& flags) {
    if (keyAscii == '.' && text.empty()) {
        return false;
    }
    if (keyAscii == '.' && text == "-") {
        return false;
    }
    if (text.find('-') == std::string::npos) {
        flags.minus = false;
    }
    if (text.find('.') == std::string::npos) {
        flags.decimalPoint = false;
    }
    if (keyAscii == '.') {
        if (flags.decimalPoint) {
            return false;
        }
        flags.decimalPoint = true;
    }
    if (keyAscii == '-') {
        if (flags.minus) {
            return false;
        }
        flags.minus = true;
    }
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    return digit || keyAscii == '.' || keyAscii == '-' || keyAscii == 8 ||
           (keyAscii >= 24 && keyAscii <= 27);
}

std::string frmFilter400Rules::AfterPercentKey(const std::string& text) {
    const size_t minus = text.find('-');
    if (minus != std::string::npos && minus >= 1) {
        return text.substr(minus);
    }
    return text;
}

bool frmFilter400Rules::PercentInRange(const std::string& text) {
    return Val(text) >= -100;
}

bool frmFilter400Rules::DatesInOrder(double begin, double end) {
    return begin <= end;
}

std::string frmFilter400Rules::TaskOrderFilter(const std::string& subId,
                                               const std::string& beginDate,
                                               const std::string& endDate) {
    const std::string module = UpperAscii(subId);
    std::string condition;
    if (module == "CJ") {
        condition = "v1.FTranType = 85 AND v1.FType<>11060";
    } else if (module == "REPM") {
        condition = "v1.FTranType = 85 AND v1.FType=11060";
    } else {
        // Other modules: every task order of the status and date range.
        condition = "v1.FTranType = 85";
    }
    return " (v1.Fstatus>0 and ( " + condition + ") ) AND v1.FCommitDate >='" + beginDate +
           "' AND v1.FCommitDate <='" + endDate + "'";
}

std::string frmFilter400Rules::SubcontractFilter(const std::string& beginDate,
                                                 const std::string& endDate) {
    return "ICSubContract.FStatus>0  AND ICSubContract.FClassTypeID=1007105 AND "
           "convert(datetime,convert(varchar(30),ICSubContract.FCheckDate,111)) >='" +
           beginDate +
           "' AND convert(datetime,convert(varchar(30),ICSubContract.FCheckDate,111)) <='" +
           endDate + "'";
}

std::string frmFilter400Rules::BillNumberQuery(const std::string& subId, int32_t interId) {
    return std::string(IsSubcontracting(subId) ? "Select FBillNo From ICSubContract Where FInterID="
                                               : "Select FBillNo From ICMO Where FInterID=") +
           std::to_string(interId);
}
