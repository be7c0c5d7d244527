#pragma once
// The shared state of a Recordset, held by the recordset, its Fields and every Field so that
// none of them can outlive it.
#include "platform/ado/CellStore.h"
#include "platform/ado/Field.h"

#include <string>
#include <unordered_map>
#include <vector>

struct FieldInfo {
    std::string name;
    FieldType type = FieldType::Text;
    long definedSize = 0;
    int precision = 0;
    int scale = 0;
};

struct FilterTerm {
    size_t field = 0;
    std::string op; // = <> < > <= >=
    Variant literal;
    // The literal as every row compares with it: upper-case text for a text field, a number
    // for the others.
    std::string text;
    double number = 0;
};

struct RecordsetData {
    std::vector<FieldInfo> fields;
    std::unordered_map<std::string, size_t> fieldIndex; // upper-case name -> position
    CellStore cells;                                    // fields.size() cells per row
    bool open = false;

    // Filter: the rows visible through it (all rows when unfiltered).
    std::string filter;
    std::vector<FilterTerm> terms;
    bool filtered = false;
    std::vector<size_t> visible; // row numbers, only when filtered

    // Cursor over the visible rows: -1 = BOF, VisibleCount() = EOF.
    long position = -1;

    // Edit state.
    enum class Edit { None, InProgress, Add } edit = Edit::None;
    CellStore::RowImage saved; // the row as it was before editing

    long VisibleCount() const {
        return static_cast<long>(filtered ? visible.size() : cells.RowCount());
    }
    bool HasCurrent() const { return position >= 0 && position < VisibleCount(); }
    size_t CurrentRow() const {
        return filtered ? visible[static_cast<size_t>(position)] : static_cast<size_t>(position);
    }

    long FindField(const std::string& name) const;
    // Converts a value for a field; raises 3721/3421 when it does not fit.
    Variant Coerce(size_t field, const Variant& value) const;
    // Whether a value can be stored as it is (already of the field's kind and size).
    bool FitsAsIs(size_t field, const Variant& value) const;
    // Fills in a term's text or number from its literal.
    void PrepareTerm(FilterTerm& term) const;
    // Whether a row passes the filter.
    bool Matches(size_t row) const;
    void RequireOpen() const;
    void RequireCurrent() const;
};
