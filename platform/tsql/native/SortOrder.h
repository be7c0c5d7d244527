#pragma once
// The order of rows by keys as SQLite sorts them (NULL first, numbers by value, texts by the
// key's collation; DESC the other way round), equal rows keeping their order. Keys of one
// kind throughout (whole numbers, or texts) compare as plain integers: each distinct text is
// ranked once under its collation.
#include <cstdint>
#include <vector>

#include "platform/memory/MemoryPool.h"
#include "platform/tsql/SqlValue.h"
#include "platform/tsql/native/Relation.h"

namespace tsql::native {

struct SortKey {
    PoolVector<SqlValue> values; // one per row; a text carries its dictionary number
    // In place of `values`, when set: the cells of a column of a relation, one per row; with
    // `rows`, the cells of its rows rows[0..rowCount-1] (NULL for kNoRow).
    const Relation* relation = nullptr;
    size_t column = 0;
    const uint32_t* rows = nullptr;
    size_t rowCount = 0;
    // In place of `values`, when set (with `rows`, no relation): the rowid of each row of a
    // relation held in memory, its row number plus one (NULL for kNoRow).
    bool rowIds = false;
    Collation collation = Collation::Binary;
    bool desc = false;

    size_t Count() const {
        return relation || rowIds ? (rows ? rowCount : relation->RowCount()) : values.size();
    }
    SqlValue At(size_t row) const {
        if (rowIds) {
            return rows[row] == kNoRow ? SqlValue() : SqlValue::Int(int64_t{rows[row]} + 1);
        }
        if (!relation) {
            return values[row];
        }
        if (!rows) {
            return relation->Get(column, row);
        }
        return rows[row] == kNoRow ? SqlValue() : relation->Get(column, rows[row]);
    }
};

class SortOrder {
public:
    // The rows 0..count-1 in key order.
    static PoolVector<uint32_t> Of(const std::vector<SortKey>& keys, size_t count,
                                   TextDictionary& dictionary);
    // Sorts the given rows in place by the keys (indexed by row).
    static void Sort(const std::vector<SortKey>& keys, PoolVector<uint32_t>& rows,
                     TextDictionary& dictionary);
};

} // namespace tsql::native
