/*
 * Maps numeric ADO type codes to the few field types the recordset keeps, and back again. It also
 * gives each column of a shared RecordsetData an object whose properties, callable by name, read
 * the column's description and read or write its cell in the current row. Precision and scale can
 * change only while the recordset is closed. The first write to a row saves that row's cells, so
 * the edit can later be undone from the saved image.
 */
#include "platform/ado/Field.h"

#include "platform/ado/RecordsetData.h"
#include "platform/automation/AutomationError.h"

// Several codes fold into one type, so the round trip loses detail: 20 (adBigInt) comes back from
// FieldTypeCode as 5, and 129 (adChar) comes back as 202. Any code not listed raises BadArguments.
FieldType FieldTypeFromCode(long adoType) {
    switch (adoType) {
    case 8:   // adBSTR
    case 129: // adChar
    case 130: // adWChar
    case 200: // adVarChar
    case 201: // adLongVarChar
    case 202: // adVarWChar
    case 203: // adLongVarWChar
        return FieldType::Text;
    case 2:  // adSmallInt
    case 16: // adTinyInt
    case 17: // adUnsignedTinyInt
        return FieldType::SmallInt;
    case 3: // adInteger
        return FieldType::Integer;
    case 4:  // adSingle
    case 5:  // adDouble
    case 20: // adBigInt
        return FieldType::Double;
    case 6:   // adCurrency
    case 14:  // adDecimal
    case 131: // adNumeric
        return FieldType::Decimal;
    case 7:   // adDate
    case 133: // adDBDate
    case 135: // adDBTimeStamp
        return FieldType::Date;
    case 11: // adBoolean
        return FieldType::Boolean;
    default:
        RaiseError(ErrorNumber::BadArguments);
    }
}

long FieldTypeCode(FieldType type) {
    switch (type) {
    case FieldType::Text:
        return 202;
    case FieldType::SmallInt:
        return 2;
    case FieldType::Integer:
        return 3;
    case FieldType::Double:
        return 5;
    case FieldType::Decimal:
        return 14;
    case FieldType::Date:
        return 7;
    case FieldType::Boolean:
        return 11;
    }
    // Reached only for a type value that none of the cases above names.
    return 0;
}

Field::Field(std::shared_ptr<RecordsetData> data, size_t index)
    : m_data(std::move(data)), m_index(index) {
    // Members callable by name are registered on the first such call.
    DefineMembersLater();
}

void Field::DefineMembers() {
    DefineProperty("Name", [this] { return Variant(Name()); });
    DefineProperty("Type", [this] { return Variant(static_cast<int32_t>(FieldTypeCode(Type()))); });
    DefineProperty("DefinedSize", [this] { return Variant(static_cast<int32_t>(DefinedSize())); });
    DefineProperty(
        "Precision", [this] { return Variant(static_cast<int32_t>(Precision())); },
        [this](const Variant& v) { SetPrecision(v.ToInteger()); });
    DefineProperty(
        "NumericScale", [this] { return Variant(static_cast<int32_t>(NumericScale())); },
        [this](const Variant& v) { SetNumericScale(v.ToInteger()); });
    DefineProperty(
        "Value", [this] { return Value(); }, [this](const Variant& v) { SetValue(v); });
    SetDefaultMember("Value");
}

const std::string& Field::Name() const {
    return m_data->fields[m_index].name;
}

FieldType Field::Type() const {
    return m_data->fields[m_index].type;
}

long Field::DefinedSize() const {
    return m_data->fields[m_index].definedSize;
}

int Field::Precision() const {
    return m_data->fields[m_index].precision;
}

int Field::NumericScale() const {
    return m_data->fields[m_index].scale;
}

void Field::SetPrecision(int precision) {
    if (m_data->open) {
        RaiseError(ErrorNumber::ObjectOpen);
    }
    m_data->fields[m_index].precision = precision;
}

void Field::SetNumericScale(int scale) {
    if (m_data->open) {
        RaiseError(ErrorNumber::ObjectOpen);
    }
    m_data->fields[m_index].scale = scale;
}

Variant Field::Value() const {
    m_data->RequireCurrent();
    return m_data->cells.Value(m_data->CurrentRow(), m_index);
}

void Field::SetValue(const Variant& value) {
    // Works on the shared data itself, so every Field of this recordset sees the new cell and the
    // same edit state.
    RecordsetData& d = *m_data;
    d.RequireCurrent();
    const Variant converted = d.Coerce(m_index, value);
    const size_t row = d.CurrentRow();
    // Only a change made while no edit is in progress saves the row image. Later changes keep the
    // first image, so it still holds the row as it was before the edit began.
    if (d.edit == RecordsetData::Edit::None) {
        d.saved = d.cells.SaveRow(row);
        d.edit = RecordsetData::Edit::InProgress;
    }
    d.cells.SetValue(row, m_index, converted);
}
