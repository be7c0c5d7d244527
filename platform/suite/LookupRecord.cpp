#include "platform/suite/LookupRecord.h"

#include "platform/automation/NamedValues.h"

LookupRecord::LookupRecord(std::shared_ptr<NamedValues> fields) : m_fields(std::move(fields)) {
    DefineIndexedProperty("Value", [this](VariantArgs& index) {
        RequireArgs(index, 1);
        return Property(index[0].ToString());
    });
    SetDefaultMember("Value");
    DefineProperty("Number", [this] { return Variant(Number()); });
    DefineProperty("Name", [this] { return Property("FName"); });
    DefineProperty("Detail", [this] { return Variant(Detail()); });
    DefineProperty("ItemID", [this] { return Property("FItemID"); });
    DefineIndexedProperty("Properties", [this](VariantArgs& index) {
        RequireArgs(index, 1);
        return Property(index[0].ToString());
    });
}

Variant LookupRecord::Property(const std::string& field) const {
    return m_fields->GetValue(field, Variant());
}

std::string LookupRecord::Number() const {
    return m_fields->Text("FNumber");
}

bool LookupRecord::Detail() const {
    const Variant v = m_fields->GetValue("FDetail", Variant(true));
    return v.IsNull() || v.IsEmpty() ? true : v.ToBoolean();
}
