#include "platform/suite/CriteriaLiterals.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"

#include <cmath>

namespace CriteriaLiterals {

// A criterion as text: missing, Empty, Null and objects read as "".
std::string CriterionText(const NamedValues& criteria, const std::string& key) {
    const Variant value = criteria.GetValue(key);
    if (value.IsEmpty() || value.IsNull() || value.IsObject()) {
        return {};
    }
    return value.ToString();
}

// A text literal: N'...' with every quote doubled.
std::string Quoted(const std::string& text) {
    std::string out = "N'";
    for (char ch : text) {
        out += ch;
        if (ch == '\'') {
            out += '\'';
        }
    }
    out += '\'';
    return out;
}

// A date criterion as 'YYYY-MM-DD'; "" when the criterion is empty.
std::string DateLiteral(const NamedValues& criteria, const std::string& key) {
    const Variant value = criteria.GetValue(key);
    if (value.IsEmpty() || value.IsNull() || value.IsObject()) {
        return {};
    }
    double serial = 0;
    if (value.Type() == VarType::Date) {
        serial = value.ToDate();
    } else {
        const std::string text = TrimText(value.ToString());
        if (text.empty()) {
            return {};
        }
        if (!TryParseDate(text, serial)) {
            RaiseError(241, "Conversion failed when converting date and/or time from character "
                            "string (\"" +
                                key + "\": " + text + ").");
        }
    }
    return "'" + FormatDateYMD(std::floor(serial)) + "'";
}

// A number criterion in plain decimal form; "" when the criterion is empty.
std::string NumberLiteral(const NamedValues& criteria, const std::string& key) {
    const Variant value = criteria.GetValue(key);
    if (value.IsEmpty() || value.IsNull() || value.IsObject()) {
        return {};
    }
    double number = 0;
    if (value.IsNumeric()) {
        number = value.ToDouble();
    } else {
        const std::string text = TrimText(value.ToString());
        if (text.empty()) {
            return {};
        }
        if (!IsNumericText(text)) {
            RaiseError(8114, "Error converting data type varchar to numeric.");
        }
        number = Val(text);
    }
    if (!std::isfinite(number)) {
        RaiseError(8114, "Error converting data type varchar to numeric.");
    }
    return FormatDouble(number);
}

bool Flag(const NamedValues& criteria, const std::string& key, bool fallback) {
    const Variant value = criteria.GetValue(key);
    if (value.IsEmpty() || value.IsNull() || value.IsObject()) {
        return fallback;
    }
    return value.ToBoolean();
}

// The texts of the entries of a selection object: an ItemList of texts or of records with
// `field`, or a NamedValues whose values are the texts.
std::vector<std::string> SelectionTexts(const Variant& selection, const std::string& field) {
    std::vector<std::string> texts;
    auto take = [&](const Variant& entry) {
        if (auto record = entry.As<NamedValues>()) {
            texts.push_back(record->Text(field));
        } else if (!entry.IsObject() && !entry.IsEmpty() && !entry.IsNull()) {
            texts.push_back(entry.ToString());
        }
    };
    if (auto list = selection.As<ItemList>()) {
        for (long i = 1; i <= list->Count(); ++i) {
            take(list->Item(i));
        }
    } else if (auto values = selection.As<NamedValues>()) {
        for (size_t i = 0; i < static_cast<size_t>(values->Count()); ++i) {
            take(values->ValueAt(i));
        }
    }
    return texts;
}

std::string WholeNumber(const std::string& text) {
    const std::string trimmed = TrimText(text);
    if (trimmed.empty() || trimmed.find_first_not_of("0123456789") != std::string::npos ||
        trimmed.size() > 9) {
        RaiseError(245, "Conversion failed when converting the varchar value '" + trimmed +
                            "' to data type int.");
    }
    return trimmed;
}

std::string TrimmedText(const NamedValues& criteria, const std::string& key) {
    return TrimText(CriterionText(criteria, key));
}

void Conditions::Add(const std::string& condition) {
    m_text += " AND " + condition;
}

void Conditions::TextRange(const std::string& column, const std::string& begin,
                           const std::string& end) {
    if (!begin.empty()) {
        Add(column + ">=" + Quoted(begin));
    }
    if (!end.empty()) {
        Add(column + "<=" + Quoted(end));
    }
}

void Conditions::DateRange(const std::string& column, const std::string& begin,
                           const std::string& end) {
    if (!begin.empty()) {
        Add("DateDiff(DAY," + column + "," + begin + ")<=0");
    }
    if (!end.empty()) {
        Add("DateDiff(DAY," + column + "," + end + ")>=0");
    }
}

void Conditions::NumberRange(const std::string& column, const std::string& low,
                             const std::string& high) {
    if (!low.empty()) {
        Add(column + ">=" + low);
    }
    if (!high.empty()) {
        Add(column + "<=" + high);
    }
}

} // namespace CriteriaLiterals
