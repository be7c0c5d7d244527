#pragma once
// What the host reads from a report object after a run, by member name: Result, Title,
// Header, Property and rs. Members the report lacks or has not built read as nullptr.
#include "platform/ado/Recordset.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"

#include <memory>
#include <string>
#include <vector>

class ReportSnapshot {
public:
    static ReportSnapshot Read(const ObjectRef& report);

    bool ok = false;
    std::string error;
    std::shared_ptr<ItemList> title;
    std::shared_ptr<ItemList> header;
    std::shared_ptr<NamedValues> property;
    std::shared_ptr<Recordset> rs;

    // The rows of rs, every field, in order (rs is left on its first row).
    struct Rows {
        std::vector<std::string> fields;
        std::vector<std::vector<Variant>> values;
        int sumSortField = -1; // position of "FSumSort", -1 when absent
        int FieldIndex(const std::string& name) const;
        // A subtotal or total row ("FSumSort" not 0).
        bool IsSumRow(size_t row) const;
    };
    Rows ReadRows() const;
};
