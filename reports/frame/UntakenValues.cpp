#include "reports/frame/UntakenValues.h"

#include "core/MMTS.h"
#include "reports/frame/ControlText.h"

void UntakenValues::Add(const std::string& control, const std::string& text) {
    m_items.push_back(control + "=“" + ControlText::Shown(text) + "”");
}

std::string UntakenValues::Joined() const {
    std::string joined;
    for (const std::string& item : m_items) {
        joined += (joined.empty() ? "" : "，") + item;
    }
    return joined;
}

std::string UntakenValues::OfScheme(const std::string& scheme) const {
    if (m_items.empty()) {
        return {};
    }
    return FormatText("方案“%1”中这些值不能用，已略过：%2", scheme, Joined());
}

std::string UntakenValues::OfIniSection(const std::string& file,
                                        const std::string& section) const {
    if (m_items.empty()) {
        return {};
    }
    return FormatText("上次使用的过滤条件（%1 的 [%2]）中这些值不能用，已略过：%3", file, section,
                      Joined());
}

void UntakenValues::TellScheme(const std::string& scheme) const {
    if (!m_items.empty()) {
        ShowInfoBox(OfScheme(scheme));
    }
}
