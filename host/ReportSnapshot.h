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

    // The rows of rs read in place, every field, in order: no copy is made, each value is read
    // from the recordset when asked for, its cursor moved to the row read.
    struct Rows {
        std::shared_ptr<Recordset> rs;
        std::vector<std::string> fields;
        int sumSortField = -1; // position of "FSumSort", -1 when absent
        size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        Variant Value(size_t row, size_t field) const;
        int FieldIndex(const std::string& name) const;
        // A subtotal or total row ("FSumSort" not 0).
        bool IsSumRow(size_t row) const;
        // Makes `row` the recordset's current row (for reading several of its values).
        void Seek(size_t row) const;

    private:
        friend class ReportSnapshot;
        size_t m_count = 0;
    };
    Rows ReadRows() const;
};
