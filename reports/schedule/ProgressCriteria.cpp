#include "reports/schedule/ProgressCriteria.h"

#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"

#include <cctype>

namespace ProgressCriteria {

std::string Text(const NamedValues& criteria, const char* key) {
    const Variant value = criteria.GetValue(key);
    return value.IsEmpty() || value.IsNull() ? std::string() : value.ToString();
}

std::string SlashDate(const NamedValues& criteria, const char* key) {
    const std::string text = Text(criteria, key);
    bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    for (size_t i = 0; shaped && i < text.size(); ++i) {
        shaped = i == 4 || i == 7 || std::isdigit(static_cast<unsigned char>(text[i]));
    }
    if (!shaped) {
        RaiseError(ErrorNumber::TypeMismatch, "\"" + std::string(key) + "\" is no date: " + text);
    }
    return text.substr(0, 4) + "/" + text.substr(5, 2) + "/" + text.substr(8, 2);
}

bool IsSet(const std::string& bound) {
    return !TrimText(bound).empty();
}

std::string Bounds(const std::string& column, const std::string& begin, const std::string& end) {
    std::string out;
    if (IsSet(begin)) {
        out += " AND " + column + ">='" + SqlQuote(begin) + "'";
    }
    if (IsSet(end)) {
        out += " AND " + column + "<='" + SqlQuote(end) + "'";
    }
    return out;
}

std::string DayRange(const std::string& column, const std::string& from, const std::string& to) {
    return " AND " + column + ">='" + from + "' AND " + column + "<dateadd(dd,1,'" + to + "')";
}

} // namespace ProgressCriteria
