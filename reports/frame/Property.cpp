#include "reports/frame/Property.h"

#include "reports/frame/RecordText.h"

#include "platform/automation/ItemList.h"

namespace {

std::optional<int> OptionalNumber(const NamedValues& record, const std::string& key) {
    if (!record.Exists(key)) {
        return std::nullopt;
    }
    try {
        return record.Value(key).ToLong();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::shared_ptr<NamedValues> Property::Create(const std::string& name, int16_t rptProperty) {
    auto record = std::make_shared<NamedValues>();
    record->SetValue("Name", name);
    record->SetValue("RptProperty", rptProperty);
    return record;
}

void Property::SetMerge(NamedValues& property, int16_t megerType, int16_t megerCol) {
    property.SetValue("MegerType", megerType);
    property.SetValue("MegerCol", megerCol);
}

void Property::SetTools(NamedValues& property,
                        const std::vector<std::pair<std::string, bool>>& tools) {
    auto list = std::make_shared<ItemList>();
    for (const auto& [toolName, hiden] : tools) {
        list->Add(ToolEntry::Create(toolName, hiden));
    }
    property.SetValue("mnuInfo", list);
}

Property Property::From(const NamedValues& record) {
    Property property;
    property.name = RecordText(record, "Name");
    property.rptProperty = OptionalNumber(record, "RptProperty").value_or(0);
    property.megerType = OptionalNumber(record, "MegerType");
    property.megerCol = OptionalNumber(record, "MegerCol");
    if (auto list = record.GetValue("mnuInfo").As<ItemList>()) {
        for (const Variant& item : list->Items()) {
            if (auto entry = item.As<NamedValues>()) {
                property.tools.push_back(ToolEntry::From(*entry));
            }
        }
    }
    return property;
}

bool Property::IsToolHidden(const std::string& toolName) const {
    for (const ToolEntry& entry : tools) {
        if (EqualsNoCase(entry.toolName, toolName)) {
            return entry.hiden;
        }
    }
    return false;
}
