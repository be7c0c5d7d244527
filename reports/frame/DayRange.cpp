#include "reports/frame/DayRange.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/Variant.h"

#include <cctype>
#include <cstdio>

std::string DayRange::Condition(const std::string& column, const std::string& from,
                                const std::string& to) {
    std::string text = " AND " + column + ">=" + from;
    const std::string next = NextDay(to);
    if (!next.empty()) {
        text += " AND " + column + "<" + next;
    }
    return text;
}

std::string DayRange::NextDay(const std::string& literal) {
    const bool dashed = literal.size() == 12 && literal[5] == '-' && literal[8] == '-';
    bool shaped =
        literal.size() == (dashed ? 12u : 10u) && literal.front() == '\'' && literal.back() == '\'';
    std::string digits;
    for (size_t i = 1; shaped && i + 1 < literal.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(literal[i]))) {
            digits += literal[i];
        } else if (!(dashed && (i == 5 || i == 8))) {
            shaped = false;
        }
    }
    if (!shaped || digits.size() != 8) {
        RaiseError(ErrorNumber::InvalidProcedureCall, "No quoted day: " + literal);
    }
    const int year = std::stoi(digits.substr(0, 4));
    const int month = std::stoi(digits.substr(4, 2));
    const int day = std::stoi(digits.substr(6, 2));
    int nextYear = 0, nextMonth = 0, nextDay = 0;
    CivilFromDays(DaysFromCivil(year, month, day) + 1, nextYear, nextMonth, nextDay);
    if (nextYear > 9999) {
        return {};
    }
    char text[16];
    std::snprintf(text, sizeof text, dashed ? "'%04d-%02d-%02d'" : "'%04d%02d%02d'", nextYear,
                  nextMonth, nextDay);
    return text;
}
