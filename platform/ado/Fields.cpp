#include "platform/ado/Fields.h"

#include "platform/ado/RecordsetData.h"
#include "platform/automation/AutomationError.h"

Fields::Fields(std::shared_ptr<RecordsetData> data) : m_data(std::move(data)) {
    // Members callable by name are registered on the first such call.
    DefineMembersLater();
}

void Fields::DefineMembers() {
    DefineProperty("Count", [this] { return Variant(static_cast<int32_t>(Count())); });
    DefineIndexedProperty(
        "Item",
        [this](VariantArgs& index) {
            RequireArgs(index, 1);
            return Variant(Item(index[0]));
        },
        [this](VariantArgs& index, const Variant& value) {
            RequireArgs(index, 1);
            Item(index[0])->SetValue(value);
        });
    SetDefaultMember("Item");
    // Append(name, type code, defined size, attributes); precision and scale are set on
    // the field afterwards.
    DefineMethod("Append", [this](VariantArgs& args) {
        RequireArgs(args, 2);
        const Variant& size = ArgAt(args, 2);
        Append(args[0].ToString(), FieldTypeFromCode(args[1].ToLong()),
               size.IsEmpty() ? 0 : size.ToLong());
        return Variant();
    });
}

long Fields::Count() const {
    return static_cast<long>(m_data->fields.size());
}

std::shared_ptr<Field> Fields::Item(size_t index) const {
    RecordsetData& d = *m_data;
    if (index >= d.fields.size()) {
        RaiseError(ErrorNumber::ItemNotFound);
    }
    if (m_fieldObjects.size() < d.fields.size()) {
        m_fieldObjects.resize(d.fields.size());
    }
    auto& obj = m_fieldObjects[index];
    if (!obj) {
        obj = std::make_shared<Field>(m_data, index);
    }
    return obj;
}

std::shared_ptr<Field> Fields::Item(const std::string& name) const {
    const long i = m_data->FindField(name);
    if (i < 0) {
        RaiseError(ErrorNumber::ItemNotFound);
    }
    return Item(static_cast<size_t>(i));
}

std::shared_ptr<Field> Fields::Item(const Variant& indexOrName) const {
    if (indexOrName.IsString()) {
        return Item(*indexOrName.GetIfString());
    }
    const long i = indexOrName.ToLong();
    if (i < 0) {
        RaiseError(ErrorNumber::ItemNotFound);
    }
    return Item(static_cast<size_t>(i));
}

long Fields::IndexOf(const std::string& name) const {
    return m_data->FindField(name);
}

void Fields::Append(const std::string& name, FieldType type, long definedSize, int precision,
                    int scale) {
    AppendField(name, type, definedSize, precision, scale, false);
}

void Fields::AppendAllowingDuplicate(const std::string& name, FieldType type, long definedSize,
                                     int precision, int scale) {
    AppendField(name, type, definedSize, precision, scale, true);
}

void Fields::AppendField(const std::string& name, FieldType type, long definedSize, int precision,
                         int scale, bool allowDuplicate) {
    RecordsetData& d = *m_data;
    if (d.open) {
        RaiseError(ErrorNumber::ObjectOpen);
    }
    if (!allowDuplicate && d.FindField(name) >= 0) {
        RaiseError(ErrorNumber::ObjectAlreadyInCollection);
    }
    // emplace keeps an existing entry: a repeated name stays with its first field.
    d.fieldIndex.emplace(UpperAscii(name), d.fields.size());
    d.fields.push_back(FieldInfo{name, type, definedSize, precision, scale});
    d.cells.SetWidth(d.fields.size());
}
