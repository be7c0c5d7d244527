#pragma once
// Rows held in memory, column by column: a temp table of the session, a table read from
// SQLite, or a query's intermediate result. A cell is a one-byte kind and eight bytes: the
// integer, the double's bits, or the number of its text in the dictionary the relation
// shares with the others of its session.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/MemoryPool.h"
#include "platform/tsql/SqlValue.h"
#include "platform/tsql/native/Affinity.h"
#include "platform/tsql/native/TextDictionary.h"

namespace tsql::native {

constexpr uint32_t kNoRow = UINT32_MAX; // no row: the null side of a join

// How texts of a column compare: byte by byte, or under the TSQL collation.
enum class Collation : uint8_t { Binary, Tsql, Other };

struct ColumnDesc {
    std::string name;
    Affinity affinity = Affinity::None;
    Collation collation = Collation::Binary;
    // A column of a table of the database file: the StoredValueCheck::Rule its values are to
    // fit when read (0: any value).
    uint8_t stored = 0;
};

class Relation {
public:
    explicit Relation(std::shared_ptr<TextDictionary> dictionary)
        : m_dictionary(std::move(dictionary)) {}

    TextDictionary& Dictionary() const { return *m_dictionary; }
    const std::shared_ptr<TextDictionary>& DictionaryRef() const { return m_dictionary; }

    // Columns.
    size_t ColumnCount() const { return m_columns.size(); }
    const ColumnDesc& Column(size_t c) const { return m_columns[c]; }
    ColumnDesc& Column(size_t c) { return m_columns[c]; }
    void AddColumn(ColumnDesc desc);
    int FindColumn(std::string_view name) const; // without regard to case; -1 when none

    // Rows.
    size_t RowCount() const { return m_rows; }
    void Reserve(size_t rows);
    // Appends a row of nulls and returns its number.
    size_t AppendRow();
    // Appends rows of nulls.
    void AppendRows(size_t rows);
    // Whether every cell of a column is already as a column of this affinity stores it (and
    // none is NULL, when NULL is not allowed).
    bool ColumnConforms(size_t column, Affinity affinity, bool notNull) const;
    // Appends rows of nulls to the columns flagged only; each other column then gets its
    // cells by TakeColumn, before the relation is read.
    void AppendRows(size_t rows, const std::vector<bool>& columns);
    // Gives a column left out so its cells, all NULL: a column made only when it comes to be
    // written.
    void FillNulls(size_t column);
    // Sets a column to the cells of a column of another relation of as many rows (sharing
    // this one's dictionary), taking them: the other relation is not to be read again.
    void TakeColumn(size_t column, Relation& from, size_t fromColumn);
    // Appends a row of the given values, one per column, stored as they are.
    void AppendValues(const SqlValue* values) {
        for (size_t c = 0; c < m_data.size(); ++c) {
            Cells& cells = m_data[c];
            const SqlValue& v = values[c];
            cells.kinds.push_back(static_cast<uint8_t>(v.kind));
            uint64_t bits = 0;
            switch (v.kind) {
            case SqlValue::Kind::Integer:
                bits = static_cast<uint64_t>(v.i);
                break;
            case SqlValue::Kind::Real:
                std::memcpy(&bits, &v.r, sizeof v.r);
                break;
            case SqlValue::Kind::Text:
                bits = TextId(v);
                break;
            default:
                break;
            }
            cells.bits.push_back(bits);
        }
        ++m_rows;
    }
    void Clear();
    // Keeps the rows whose flag is set, in their order.
    void KeepRows(const PoolVector<uint8_t>& keep);
    // Appends all rows of a relation of the same columns (sharing this one's dictionary);
    // the other relation may be left empty.
    void AppendFrom(Relation& other);
    // Appends rows given column by column, `kinds[c]` and `bits[c]` as many for every column
    // (a text's bits its number in this relation's dictionary). A column with no rows and no
    // room made for them takes the given arrays over (they are left empty) rather than copy
    // them into fresh memory.
    void AppendColumnData(std::vector<RawPoolVector<uint8_t>>& kinds,
                          std::vector<RawPoolVector<uint64_t>>& bits);
    // Appends `rows` rows and sets a column of them to one value (stored as it is).
    void FillColumn(size_t column, size_t first, size_t rows, const SqlValue& v);
    // Frees the cells of a column: the relation is not to be read again, only cleared.
    void ReleaseColumn(size_t column);
    // A relation of the given columns of this one (in that order, under the new
    // descriptions), taking their cells: this relation is left without rows.
    std::unique_ptr<Relation> TakeColumns(const std::vector<size_t>& columns,
                                          std::vector<ColumnDesc> descs);
    // A relation of the same columns holding the given rows of this one, in that order.
    std::unique_ptr<Relation> Gather(const uint32_t* rows, size_t count) const;

    // Cells. A text value read carries its dictionary number in `i`.
    SqlValue Get(size_t column, size_t row) const {
        const Cells& c = m_data[column];
        switch (static_cast<SqlValue::Kind>(c.kinds[row])) {
        case SqlValue::Kind::Integer:
            return SqlValue::Int(static_cast<int64_t>(c.bits[row]));
        case SqlValue::Kind::Real: {
            double r;
            std::memcpy(&r, &c.bits[row], sizeof r);
            return SqlValue::Real(r);
        }
        case SqlValue::Kind::Text: {
            SqlValue v = SqlValue::Text(m_dictionary->Text(static_cast<uint32_t>(c.bits[row])));
            v.i = static_cast<int64_t>(c.bits[row]);
            return v;
        }
        default:
            return SqlValue();
        }
    }
    SqlValue::Kind KindAt(size_t column, size_t row) const {
        return static_cast<SqlValue::Kind>(m_data[column].kinds[row]);
    }
    uint64_t BitsAt(size_t column, size_t row) const { return m_data[column].bits[row]; }
    // Whether any cell of a column is a text.
    bool HoldsText(size_t column) const {
        const Cells& c = m_data[column];
        return m_rows > 0 &&
               std::memchr(c.kinds.data(), static_cast<int>(SqlValue::Kind::Text), m_rows) !=
                   nullptr;
    }
    // Stores a value as it is (no affinity); a text without a number is added to the
    // dictionary.
    void Set(size_t column, size_t row, const SqlValue& v) {
        Cells& c = m_data[column];
        c.kinds[row] = static_cast<uint8_t>(v.kind);
        switch (v.kind) {
        case SqlValue::Kind::Integer:
            c.bits[row] = static_cast<uint64_t>(v.i);
            break;
        case SqlValue::Kind::Real:
            std::memcpy(&c.bits[row], &v.r, sizeof v.r);
            break;
        case SqlValue::Kind::Text:
            c.bits[row] = TextId(v);
            break;
        default:
            c.bits[row] = 0;
        }
    }
    // Copies a cell from a relation sharing this one's dictionary.
    void CopyCell(size_t column, size_t row, const Relation& from, size_t fromColumn,
                  size_t fromRow) {
        m_data[column].kinds[row] = from.m_data[fromColumn].kinds[fromRow];
        m_data[column].bits[row] = from.m_data[fromColumn].bits[fromRow];
    }
    // The dictionary number of a text value: the one it carries, or a new one.
    uint32_t TextId(const SqlValue& v) const {
        if (v.i > 0) {
            return static_cast<uint32_t>(v.i);
        }
        return m_dictionary->Intern(v.s);
    }

    // Bytes the cells take (texts not counted).
    size_t CellBytes() const;

private:
    struct Cells {
        RawPoolVector<uint8_t> kinds;
        RawPoolVector<uint64_t> bits;
    };
    // Appends rows of nulls to the flagged columns, the cells written on several threads.
    void AppendNulls(size_t rows, const std::vector<bool>* columns);
    std::shared_ptr<TextDictionary> m_dictionary;
    std::vector<ColumnDesc> m_columns;
    std::vector<Cells> m_data;
    size_t m_rows = 0;
};

// A column of cells gathered from a relation: cell r is the cell of `column` of `relation` at
// row `rows[r]`, NULL where that is kNoRow (the null side of a join).
struct GatheredColumn {
    const Relation* relation = nullptr;
    size_t column = 0;
    const uint32_t* rows = nullptr;
    // Set when nothing reads the relation after this statement: its column may be freed once
    // every cell of it has been read (ReleaseColumn).
    Relation* release = nullptr;

    SqlValue Get(size_t r) const {
        return rows[r] == kNoRow ? SqlValue() : relation->Get(column, rows[r]);
    }
};

} // namespace tsql::native
