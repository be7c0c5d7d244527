#include "reports/kitting/Rpt542Batch.h"

#include "platform/automation/AutomationError.h"
#include "reports/frame/BatchText.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

const char* Rpt542Batch::Text() {
    return
#include "reports/kitting/Rpt542Batch.sql.inc"
        ;
}

std::string Rpt542Batch::OrderCondition(const std::vector<int32_t>& ids) {
    std::string list;
    for (int32_t id : ids) {
        if (!list.empty()) {
            list += ",";
        }
        list += std::to_string(id);
    }
    return list.empty() ? std::string() : "  A1.FInterID in (" + list + ") ";
}

std::string Rpt542Batch::ResultTable(int32_t userId) {
    return "MAResultDetail" + std::to_string(userId);
}

bool Rpt542Batch::IsRunId(const std::string& text) {
    if (text.empty() || text.size() > 40) {
        return false;
    }
    for (char c : text) {
        if (!(c == '-' || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

namespace {

std::string TimeText(std::chrono::system_clock::time_point when, bool withMillis) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    std::string out = text;
    if (withMillis) {
        const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                                when.time_since_epoch())
                                .count() %
                            1000;
        char ms[8];
        std::snprintf(ms, sizeof ms, "%03d", static_cast<int>(millis));
        out += ms;
    }
    return out;
}

} // namespace

std::string Rpt542Batch::NewRunId() {
    static std::atomic<unsigned> counter{0};
    return TimeText(std::chrono::system_clock::now(), true) + "-" +
           std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++counter);
}

std::string Rpt542Batch::StaleBefore(int days) {
    return TimeText(std::chrono::system_clock::now() - std::chrono::hours(24) * days, false);
}

std::string Rpt542Batch::BuildSql() const {
    const std::string orders = OrderCondition(m_in.orderIds);
    if (m_in.userId < 0) {
        RaiseError(ErrorNumber::InvalidProcedureCall, "Invalid user id for the kitting result.");
    }
    if (orders.empty()) {
        RaiseError(ErrorNumber::InvalidProcedureCall, "No task order was chosen for kitting.");
    }
    if (!IsRunId(m_in.runId) || !IsRunId(m_in.staleBefore)) {
        RaiseError(ErrorNumber::InvalidProcedureCall, "Invalid kitting run id.");
    }
    return BatchText(Text())
        .Slot("user", std::to_string(m_in.userId))
        .Slot("orders", " AND " + orders)
        .Slot("bomOpen", m_in.bomOpen)
        .Slot("runId", m_in.runId)
        .Slot("staleBefore", m_in.staleBefore)
        .Choose("expansion", "component")
        .Fill();
}
