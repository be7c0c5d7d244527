#include "reports/taskorder/frmFilter400Rules.h"

#include "platform/automation/Variant.h"
#include "reports/frame/DayRange.h"
#include "reports/frame/Module.h"

std::string frmFilter400Rules::WindowCaption(const Module& module) {
    return module.IsSubcontract() ? "委外生产领料差异分析表" : "任务单领料差异分析表";
}

long frmFilter400Rules::HelpTopic(const Module& module) {
    return module.IsSubcontract() ? 340222 : 330183;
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

std::string frmFilter400Rules::TaskOrderFilter(const Module& module, const std::string& beginDate,
                                               const std::string& endDate) {
    std::string condition = module.OrderTypeCondition();
    if (condition.empty()) {
        // Other modules: every task order of the status and date range.
        condition = "v1.FTranType = 85";
    }
    // The last day counts whole, as in the report's own release-date range: up to the next
    // midnight (none after 9999-12-31).
    std::string filter =
        " (v1.Fstatus>0 and ( " + condition + ") ) AND v1.FCommitDate >='" + beginDate + "'";
    const std::string next = DayRange::NextDay("'" + endDate + "'");
    if (!next.empty()) {
        filter += " AND v1.FCommitDate <" + next;
    }
    return filter;
}

std::string frmFilter400Rules::SubcontractFilter(const std::string& beginDate,
                                                 const std::string& endDate) {
    return "ICSubContract.FStatus>0  AND ICSubContract.FClassTypeID=1007105 AND "
           "convert(datetime,convert(varchar(30),ICSubContract.FCheckDate,111)) >='" +
           beginDate +
           "' AND convert(datetime,convert(varchar(30),ICSubContract.FCheckDate,111)) <='" +
           endDate + "'";
}
