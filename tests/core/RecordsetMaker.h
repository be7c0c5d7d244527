#pragma once
// Builds small recordsets for the fakes of the core tests.
#include "platform/ado/Recordset.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

inline std::shared_ptr<Recordset>
MakeRecordset(const std::vector<std::pair<std::string, FieldType>>& fields,
              const std::vector<std::vector<Variant>>& rows) {
    auto rs = std::make_shared<Recordset>();
    for (const auto& [name, type] : fields) {
        rs->Fields().Append(name, type, type == FieldType::Text ? 255 : 0);
    }
    rs->Open();
    for (const auto& row : rows) {
        rs->AppendRow(row);
    }
    return rs;
}
