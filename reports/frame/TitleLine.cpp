#include "reports/frame/TitleLine.h"

#include "reports/frame/RecordText.h"

#include <algorithm>

std::shared_ptr<NamedValues> TitleLine::Create(const std::string& caption, int16_t index) {
    auto record = std::make_shared<NamedValues>();
    record->SetValue("FCaption", caption);
    record->SetValue("FIndex", index);
    return record;
}

std::shared_ptr<NamedValues> TitleLine::CreateIndexOnly(int16_t index) {
    auto record = std::make_shared<NamedValues>();
    record->SetValue("FIndex", index);
    return record;
}

std::string TitleLine::RangeText(const std::string& begin, const std::string& end,
                                 const std::string& allWording) {
    if (begin.empty() && end.empty()) {
        return allWording;
    }
    return begin + " -- " + end;
}

TitleLine TitleLine::From(const NamedValues& record) {
    TitleLine line;
    line.caption = RecordText(record, "FCaption");
    try {
        line.index = record.GetValue("FIndex", int32_t{0}).ToLong();
    } catch (const std::exception&) {
        line.index = 0;
    }
    return line;
}

std::vector<TitleLine> TitleLine::Ordered(const ItemList& title) {
    std::vector<TitleLine> lines;
    for (const Variant& item : title.Items()) {
        if (auto record = item.As<NamedValues>()) {
            lines.push_back(From(*record));
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TitleLine& a, const TitleLine& b) { return a.index < b.index; });
    return lines;
}
