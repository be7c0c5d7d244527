#pragma once
// The one shape in which result rows travel: typed fields, a cursor, a filter, rows added one
// by one (AddNew, field assignment, Update) or in bulk by producers (AppendRow, AppendCells).
// Dispatch names: Fields (default member: rs("F") is rs.Fields("F")), EOF, BOF, MoveFirst,
// MoveNext, MovePrevious, MoveLast, Move, RecordCount, AbsolutePosition, Filter, State, Open,
// Close, AddNew, Update, CancelUpdate.
#include "platform/ado/Fields.h"
#include "platform/ado/RecordsetCell.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CellStore;

class Recordset : public DispatchObject {
public:
    Recordset();
    std::string ClassName() const override { return "Recordset"; }

    ::Fields& Fields() { return *m_fields; }
    const ::Fields& Fields() const { return *m_fields; }
    std::shared_ptr<::Fields> FieldsRef() const { return m_fields; }

    // Opening with no source and no connection: the appended fields, no rows. Raises 3705
    // when already open.
    void Open();
    void Close(); // drops the rows; fields stay. Closing a closed recordset raises 3704.
    bool IsOpen() const;
    long State() const { return IsOpen() ? 1 : 0; } // adStateClosed 0, adStateOpen 1

    // Cursor. Moving past either end raises 3021; Move(0) stays.
    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    void Move(long n);
    long RecordCount() const;      // rows visible through the filter
    long AbsolutePosition() const; // 1-based; -3 at EOF, -2 at BOF, -1 when empty

    // Filter: "" (or 0) shows every row; otherwise comparisons "Field op literal" joined by
    // AND, op one of = <> < > <= >=, literal 'text' (quotes doubled inside) or a number;
    // texts compare without regard to case. Setting it moves to the first visible row.
    const std::string& Filter() const;
    void SetFilter(const std::string& filter);

    // Adding and editing rows. Field assignment goes into the current row at once;
    // Update ends the edit, CancelUpdate takes it back (a new row is removed again).
    void AddNew();
    void Update();
    void CancelUpdate();
    // Fast path for producers: one row, values in field order, already of the field's kind
    // or convertible to it (checked like an assignment). Opens a closed recordset. The cursor
    // stays where it is, except that the first row of an empty recordset becomes current.
    void AppendRow(std::vector<Variant> values);
    // Fast path for producers: one row of cells in field order, each already of its field's kind
    // (the producer converts; nothing is checked but the count). Opens a closed recordset; cursor
    // as for AppendRow.
    void AppendCells(const RecordsetCell* cells, size_t count);
    void Reserve(size_t rows); // capacity hint for producers; growing never copies anyway
    // Fast path for producers of many rows: `count` rows appended at once, `fill` writing all
    // their cells into the store (see CellStore::AppendUnfilled), the first of them at row
    // `first`. Opens a closed recordset; cursor as for AppendRow.
    void AppendRows(size_t count, const std::function<void(CellStore& cells, size_t first)>& fill);

    // Shortcuts on the current row.
    Variant Value(size_t index) const;
    Variant Value(const std::string& name) const;
    void SetValue(size_t index, const Variant& value);
    void SetValue(const std::string& name, const Variant& value);
    // The current row's cells read in place, for writers of many rows: a cell's kind, and the
    // text of a String cell without a copy (valid until the recordset changes).
    VarType CellKind(size_t index) const;
    std::string_view CellText(size_t index) const;
    // The cells of a field in `count` visible rows from `first` on (0-based, in the cursor's
    // order), read in place without moving the cursor: for writers of many rows, a block of
    // rows a field at a time. Texts are views valid until the recordset changes. Raises 3021
    // when the rows run past the last.
    void ReadCells(size_t index, size_t first, size_t count, RecordsetCell* out) const;

private:
    void DefineMembers() override;
    std::shared_ptr<RecordsetData> m_data;
    std::shared_ptr<::Fields> m_fields;
};

// Registers "ADODB.Recordset" with the class registry.
void RegisterAdoClasses();
