#pragma once
// One typed column of a Recordset; its Value is that of the current row.
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>

enum class FieldType { Text, SmallInt, Integer, Double, Decimal, Date, Boolean };

// The data access layer's type codes (adVarWChar 202, adSmallInt 2, adInteger 3, adDouble 5,
// adDecimal 14, adDate 7, adBoolean 11, ...) to and from our field types. An unknown code
// raises 3001.
FieldType FieldTypeFromCode(long adoType);
long FieldTypeCode(FieldType type);

struct RecordsetData;

class Field : public DispatchObject {
public:
    Field(std::shared_ptr<RecordsetData> data, size_t index);
    std::string ClassName() const override { return "Field"; }

    const std::string& Name() const;
    FieldType Type() const;
    long DefinedSize() const; // characters for Text; 0 = unlimited
    int Precision() const;
    int NumericScale() const;
    // Precision and scale of a Decimal field may be set while the recordset is closed.
    void SetPrecision(int precision);
    void SetNumericScale(int scale);
    size_t Index() const { return m_index; }

    // The value in the current row; no current row raises 3021.
    Variant Value() const;
    // Stores a value in the current row, converted to the field's type; a value that does
    // not fit raises 3721 (too long / out of range) or 3421 (not convertible).
    void SetValue(const Variant& value);

private:
    void DefineMembers() override;
    std::shared_ptr<RecordsetData> m_data;
    size_t m_index;
};
