#pragma once
// The columns of a Recordset: by position (0-based) or by name without regard to case.
#include "platform/ado/Field.h"

#include <memory>
#include <string>
#include <vector>

class Fields : public DispatchObject {
public:
    explicit Fields(std::shared_ptr<RecordsetData> data);
    std::string ClassName() const override { return "Fields"; }

    long Count() const;
    // By position 0..Count-1, or by name; otherwise 3265 "Item cannot be found...".
    std::shared_ptr<Field> Item(size_t index) const;
    std::shared_ptr<Field> Item(const std::string& name) const;
    std::shared_ptr<Field> Item(const Variant& indexOrName) const;
    // Position of a name, or -1.
    long IndexOf(const std::string& name) const;
    // Adds a column; only while the recordset holds no rows (3705 otherwise); a name that
    // exists already raises 3367 "Object is already in collection. Cannot append."
    void Append(const std::string& name, FieldType type, long definedSize = 0, int precision = 0,
                int scale = 0);
    // For producers of server result sets, which may repeat a name (two unnamed expressions,
    // "SELECT a.x, b.x"): the name is kept as given and access by name finds the first field
    // of that name. Otherwise as Append.
    void AppendAllowingDuplicate(const std::string& name, FieldType type, long definedSize = 0,
                                 int precision = 0, int scale = 0);

private:
    void DefineMembers() override;
    void AppendField(const std::string& name, FieldType type, long definedSize, int precision,
                     int scale, bool allowDuplicate);

    std::shared_ptr<RecordsetData> m_data;
    mutable std::vector<std::shared_ptr<Field>> m_fieldObjects; // made on first use
};
