#include "reports/frame/TitleBuilder.h"

#include "core/MMTS.h"
#include "reports/frame/TitleLine.h"

#include <cctype>

TitleBuilder::TitleBuilder(const NamedValues& criteria) : m_criteria(criteria) {}

std::string TitleBuilder::Text(const char* key) const {
    const Variant value = m_criteria.GetValue(key);
    return value.IsEmpty() || value.IsNull() ? std::string() : value.ToString();
}

double TitleBuilder::Choice(const char* key) const {
    const Variant value = m_criteria.GetValue(key);
    return value.IsEmpty() ? 0 : value.ToDouble();
}

void TitleBuilder::Line(const std::string& label, const std::string& value, int16_t index) {
    Caption(Joined(LocalizeText(label), value), index);
}

std::string TitleBuilder::Joined(const std::string& label, const std::string& value) {
    // Only a label written in Latin letters ends in a letter or digit, or in a colon after one
    // (a Chinese character is several bytes, none of them ASCII).
    size_t end = label.size();
    if (end > 0 && label[end - 1] == ':') {
        --end;
    }
    const bool spacedWord = end > 0 && std::isalnum(static_cast<unsigned char>(label[end - 1]));
    if (!spacedWord || value.empty() || value.front() == ' ') {
        return label + value;
    }
    return label + " " + value;
}

void TitleBuilder::Range(const std::string& label, const char* beginKey, const char* endKey,
                         const std::string& allWording, int16_t index) {
    Line(label, TitleLine::RangeText(Text(beginKey), Text(endKey), LocalizeText(allWording)),
         index);
}

void TitleBuilder::Caption(const std::string& caption, int16_t index) {
    m_lines->Add(TitleLine::Create(caption, index));
}

void TitleBuilder::IndexOnly(int16_t index) {
    m_lines->Add(TitleLine::CreateIndexOnly(index));
}
