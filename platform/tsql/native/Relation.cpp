/*
 * Holds a relation column by column: each column's Cells pair a kind byte with 64 bits of value
 * per row, and m_rows counts the rows. New rows and columns start as NULL cells (Null kind, zero
 * bits). Rows also arrive by appending another relation or prepared column data, and they leave by
 * filtering, gathering or moving columns out. Large fills and appends are split over threads
 * through ParallelRows. A column may be left shorter than m_rows (AppendNulls with a column mask,
 * ReleaseColumn) until FillNulls brings it back up.
 */
#include "platform/tsql/native/Relation.h"

#include <algorithm>

#include "platform/tsql/Catalog.h"
#include "platform/tsql/native/ParallelRows.h"

namespace tsql::native {

// The new column gets a NULL cell for each row already present, so it has as many cells as the
// other columns.
void Relation::AddColumn(ColumnDesc desc) {
    m_columns.push_back(std::move(desc));
    Cells cells;
    cells.kinds.assign(m_rows, static_cast<uint8_t>(SqlValue::Kind::Null));
    cells.bits.assign(m_rows, 0);
    m_data.push_back(std::move(cells));
}

// Compares both names through Catalog::Lower, so the match ignores case. Where names repeat, the
// first column wins.
int Relation::FindColumn(std::string_view name) const {
    const std::string lower = Catalog::Lower(std::string(name));
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (Catalog::Lower(m_columns[i].name) == lower) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Relation::Reserve(size_t rows) {
    for (Cells& c : m_data) {
        c.kinds.reserve(rows);
        c.bits.reserve(rows);
    }
}

// Returns the index of the new row, which is the old count: with 5 rows it returns 5 and m_rows
// becomes 6.
size_t Relation::AppendRow() {
    for (Cells& c : m_data) {
        c.kinds.push_back(static_cast<uint8_t>(SqlValue::Kind::Null));
        c.bits.push_back(0);
    }
    return m_rows++;
}

// A cell fails when it is NULL and notNull is set, or when the affinity names a kind and the cell
// holds another. Integer and Numeric accept only Integer cells, and any other affinity accepts
// every non-null kind. An empty column conforms.
bool Relation::ColumnConforms(size_t column, Affinity affinity, bool notNull) const {
    const auto& kinds = m_data[column].kinds;
    uint8_t allowed;
    switch (affinity) {
    case Affinity::Integer:
    case Affinity::Numeric:
        allowed = static_cast<uint8_t>(SqlValue::Kind::Integer);
        break;
    case Affinity::Text:
        allowed = static_cast<uint8_t>(SqlValue::Kind::Text);
        break;
    case Affinity::Real:
        allowed = static_cast<uint8_t>(SqlValue::Kind::Real);
        break;
    default:
        allowed = 0xFF; // any kind
    }
    const uint8_t null = static_cast<uint8_t>(SqlValue::Kind::Null);
    for (uint8_t k : kinds) {
        if (k == null ? notNull : (allowed != 0xFF && k != allowed)) {
            return false;
        }
    }
    return true;
}

// Moves the other relation's storage in and leaves that column moved from. Neither row count is
// touched, so the caller keeps the lengths matching.
void Relation::TakeColumn(size_t column, Relation& from, size_t fromColumn) {
    m_data[column].kinds = std::move(from.m_data[fromColumn].kinds);
    m_data[column].bits = std::move(from.m_data[fromColumn].bits);
}

void Relation::AppendRows(size_t rows, const std::vector<bool>& columns) {
    AppendNulls(rows, &columns);
}

// Without a mask every column grows. With one, only flagged columns grow while m_rows still rises,
// leaving the others short for FillNulls. The vectors are resized on one thread first, then the
// new cells are written in parallel chunks.
void Relation::AppendNulls(size_t rows, const std::vector<bool>* columns) {
    const size_t start = m_rows;
    for (size_t c = 0; c < m_data.size(); ++c) {
        if (!columns || (*columns)[c]) {
            m_data[c].kinds.resize(start + rows);
            m_data[c].bits.resize(start + rows);
        }
    }
    // Fresh memory costs most where it is first touched: that is spread over threads too.
    ParallelRows::Run(rows, [&](size_t, size_t first, size_t last) {
        for (size_t c = 0; c < m_data.size(); ++c) {
            if (!columns || (*columns)[c]) {
                std::memset(m_data[c].kinds.data() + start + first,
                            static_cast<uint8_t>(SqlValue::Kind::Null), last - first);
                std::memset(m_data[c].bits.data() + start + first, 0,
                            (last - first) * sizeof(uint64_t));
            }
        }
    });
    m_rows += rows;
}

// Nothing happens when the column already has m_rows cells. With 3 cells and m_rows 10, rows 3 to
// 9 become NULL.
void Relation::FillNulls(size_t column) {
    Cells& c = m_data[column];
    const size_t start = c.kinds.size();
    if (start >= m_rows) {
        return;
    }
    c.kinds.resize(m_rows);
    c.bits.resize(m_rows);
    ParallelRows::Run(m_rows - start, [&](size_t, size_t first, size_t last) {
        std::memset(c.kinds.data() + start + first, static_cast<uint8_t>(SqlValue::Kind::Null),
                    last - first);
        std::memset(c.bits.data() + start + first, 0, (last - first) * sizeof(uint64_t));
    });
}

void Relation::AppendRows(size_t rows) {
    AppendNulls(rows, nullptr);
}

// The row count is taken from the first column's vector, and each column c takes kinds[c] and
// bits[c]. An empty column without room for the rows moves the incoming vectors in whole instead
// of copying them.
void Relation::AppendColumnData(std::vector<RawPoolVector<uint8_t>>& kinds,
                                std::vector<RawPoolVector<uint64_t>>& bits) {
    const size_t rows = kinds.empty() ? 0 : kinds[0].size();
    ParallelRows::RunTasks(m_data.size(), rows, [&](size_t c) {
        Cells& cells = m_data[c];
        if (cells.bits.empty() && cells.bits.capacity() < rows) {
            cells.kinds = std::move(kinds[c]);
            cells.bits = std::move(bits[c]);
            return;
        }
        cells.kinds.insert(cells.kinds.end(), kinds[c].begin(), kinds[c].end());
        cells.bits.insert(cells.bits.end(), bits[c].begin(), bits[c].end());
    });
    m_rows += rows;
}

void Relation::FillColumn(size_t column, size_t first, size_t rows, const SqlValue& v) {
    if (rows == 0) {
        return;
    }
    // The value is encoded once through Set, then that cell's kind and bits are copied over the
    // rest of the range.
    Set(column, first, v);
    Cells& c = m_data[column];
    std::fill(c.kinds.begin() + static_cast<long>(first),
              c.kinds.begin() + static_cast<long>(first + rows), c.kinds[first]);
    std::fill(c.bits.begin() + static_cast<long>(first),
              c.bits.begin() + static_cast<long>(first + rows), c.bits[first]);
}

// Frees the capacity as well. Columns and their descriptions stay.
void Relation::Clear() {
    for (Cells& c : m_data) {
        c.kinds.clear();
        c.bits.clear();
        c.kinds.shrink_to_fit();
        c.bits.shrink_to_fit();
    }
    m_rows = 0;
}

// Swapping with empty vectors frees the memory, while m_rows stays as it was.
void Relation::ReleaseColumn(size_t column) {
    Cells& c = m_data[column];
    RawPoolVector<uint8_t>().swap(c.kinds);
    RawPoolVector<uint64_t>().swap(c.bits);
}

// Compacts in place and keeps the order. `keep` needs an entry per row. With keep {1,0,1}, row 2
// moves to 1 and two rows remain.
void Relation::KeepRows(const PoolVector<uint8_t>& keep) {
    size_t kept = 0;
    for (size_t r = 0; r < m_rows; ++r) {
        if (!keep[r]) {
            continue;
        }
        if (kept != r) {
            for (Cells& c : m_data) {
                c.kinds[kept] = c.kinds[r];
                c.bits[kept] = c.bits[r];
            }
        }
        ++kept;
    }
    for (Cells& c : m_data) {
        c.kinds.resize(kept);
        c.bits.resize(kept);
    }
    m_rows = kept;
}

void Relation::AppendFrom(Relation& other) {
    if (m_rows == 0) {
        // Nothing here yet: the other's cells are taken as they are.
        m_data.swap(other.m_data);
        m_rows = other.m_rows;
        other.m_data.clear();
        other.m_data.resize(m_data.size());
        other.m_rows = 0;
        return;
    }
    // Column by column on several threads: a large table's columns are copied as they grow.
    // They grow by an eighth at least, not double: a large table that a large insert grows
    // would otherwise hold about as much again unused (a wide table of millions of rows, a
    // large part of all the memory a run takes), and the pool's fresh pages for it.
    auto grow = [add = other.m_rows](auto& cells) {
        // With 800 cells in a capacity of 800 and 10 rows added, need is 810 and 900 is reserved.
        const size_t need = cells.size() + add;
        if (need > cells.capacity()) {
            cells.reserve(std::max(need, cells.size() + cells.size() / 8));
        }
    };
    auto append = [&](size_t c) {
        const Cells& from = other.m_data[c];
        grow(m_data[c].kinds);
        grow(m_data[c].bits);
        m_data[c].kinds.insert(m_data[c].kinds.end(), from.kinds.begin(), from.kinds.end());
        m_data[c].bits.insert(m_data[c].bits.end(), from.bits.begin(), from.bits.end());
    };
    // A few rows (a loop's insert) are copied here: waking the threads would cost more, unless
    // the columns of a large table must move to room of their own first (a few sum rows
    // appended to a wide table of many).
    bool moves = false;
    // Only a relation already at the threshold is checked for a column that must reallocate.
    if (m_rows >= ParallelRows::Threshold()) {
        for (const Cells& cells : m_data) {
            if (cells.kinds.size() + other.m_rows > cells.kinds.capacity() ||
                cells.bits.size() + other.m_rows > cells.bits.capacity()) {
                moves = true;
                break;
            }
        }
    }
    // Small appends run serially. Threads are used for a large append, or when a large relation's
    // columns must move.
    if (other.m_rows < ParallelRows::Threshold() && !moves) {
        for (size_t c = 0; c < m_data.size(); ++c) {
            append(c);
        }
    } else {
        ParallelRows::RunTasks(m_data.size(), append);
    }
    m_rows += other.m_rows;
}

// Each listed column is moved into the new relation, which takes `descs` as its columns. A column
// listed twice is copied from the output column that took it first. With {2,0,2}, output 0 moves
// column 2, output 1 moves column 0, and output 2 copies output 0. This relation is left with zero
// rows.
std::unique_ptr<Relation> Relation::TakeColumns(const std::vector<size_t>& columns,
                                                std::vector<ColumnDesc> descs) {
    auto out = std::make_unique<Relation>(m_dictionary);
    out->m_columns = std::move(descs);
    out->m_data.resize(columns.size());
    std::vector<int> takenBy(m_data.size(), -1);
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t c = columns[i];
        if (takenBy[c] >= 0) {
            out->m_data[i] = out->m_data[static_cast<size_t>(takenBy[c])]; // used twice: a copy
        } else {
            out->m_data[i] = std::move(m_data[c]);
            takenBy[c] = static_cast<int>(i);
        }
    }
    out->m_rows = m_rows;
    for (Cells& c : m_data) {
        c.kinds.clear();
        c.bits.clear();
    }
    m_rows = 0;
    return out;
}

// Copies the listed rows in the given order, and repeats are allowed. Each index must be below the
// row count. The source is unchanged.
std::unique_ptr<Relation> Relation::Gather(const uint32_t* rows, size_t count) const {
    auto out = std::make_unique<Relation>(m_dictionary);
    out->m_columns = m_columns;
    out->m_data.resize(m_data.size());
    for (size_t c = 0; c < m_data.size(); ++c) {
        Cells& to = out->m_data[c];
        const Cells& from = m_data[c];
        to.kinds.resize(count);
        to.bits.resize(count);
        for (size_t i = 0; i < count; ++i) {
            to.kinds[i] = from.kinds[rows[i]];
            to.bits[i] = from.bits[rows[i]];
        }
    }
    out->m_rows = count;
    return out;
}

// Counts capacity, not size: a byte per kind slot and eight per bits slot, reserved room included.
size_t Relation::CellBytes() const {
    size_t bytes = 0;
    for (const Cells& c : m_data) {
        bytes += c.kinds.capacity() + c.bits.capacity() * sizeof(uint64_t);
    }
    return bytes;
}

} // namespace tsql::native
