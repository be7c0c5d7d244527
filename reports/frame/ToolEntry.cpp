#include "reports/frame/ToolEntry.h"

#include "reports/frame/RecordText.h"

std::shared_ptr<NamedValues> ToolEntry::Create(const std::string& toolName, bool hiden) {
    auto record = std::make_shared<NamedValues>();
    record->SetValue("ToolName", toolName);
    record->SetValue("Hiden", hiden);
    return record;
}

ToolEntry ToolEntry::From(const NamedValues& record) {
    ToolEntry entry;
    entry.toolName = RecordText(record, "ToolName");
    try {
        entry.hiden = record.GetValue("Hiden", false).ToBoolean();
    } catch (const std::exception&) {
        entry.hiden = false;
    }
    return entry;
}
