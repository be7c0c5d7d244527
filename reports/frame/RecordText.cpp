#include "reports/frame/RecordText.h"

std::string RecordText(const NamedValues& record, const std::string& key) {
    const Variant value = record.GetValue(key);
    if (value.IsEmpty() || value.IsNull() || value.IsObject()) {
        return "";
    }
    try {
        return value.ToString();
    } catch (const std::exception&) {
        return "";
    }
}
