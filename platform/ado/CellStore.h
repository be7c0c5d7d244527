#pragma once
// The cells of a Recordset in a compact form: per cell one byte for the kind of value (its
// VarType) and eight bytes of payload (the Boolean, the 16- or 32-bit whole number, the bits
// of the Double or Date, or where a text lies in the text arena). Texts are copied into an
// append-only arena; a text overwritten by an edit leaves its old bytes unused. A cell gives
// back exactly the kind and value it was given.
//
// Cells are kept column by column, each column in segments of rows of doubling size (16 rows,
// 32, 64, ... up to 65536, then 65536 each), texts in arena segments of doubling size as well:
// growing never moves what is stored, so a large recordset is built without copies and
// without the transient double memory of a growing vector. A producer that fills a large
// recordset column by column makes each column's memory only when it comes to it, so that the
// memory of the source it has finished reading can serve the next column.
//
// A whole segment of a column that has been written may be sealed: where its cells repeat a few
// distinct cells (a column of NULLs, of a few codes or names, of zeros), it keeps those cells
// once and a one- or two-byte number per row (none when all rows are alike), so that a wide
// result of many rows takes a fraction of its memory. A sealed segment written again is
// opened up first.
#include "platform/ado/RecordsetCell.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CellStore {
public:
    // The cells of one row as stored, to put back after an edit; the texts they refer to stay
    // in the arena until Clear.
    struct RowImage {
        std::vector<uint8_t> kinds;
        std::vector<uint64_t> payloads;
    };

    // Cells per row. Drops any rows: the fields change only while there are none.
    void SetWidth(size_t width);
    size_t Width() const { return m_width; }
    size_t RowCount() const { return m_rows; }

    // Drops every row and text and frees their memory.
    void Clear();

    // Appends a row of Width() cells. Kinds other than Empty, Null, Boolean, Integer, Long,
    // Double, Date and String are stored as Null.
    void AppendCells(const RecordsetCell* cells);
    void AppendValues(const Variant* values);
    void AppendNullRow();
    void PopRow();

    // Bulk filling by producers that write many rows on several threads at once.
    // AppendUnfilled adds `count` rows whose cells are then written, every cell of them, column
    // by column: PrepareColumn makes a column's memory (one thread at a time), then its cells
    // are written through Stretch, each row by one thread. Texts go into the store beforehand,
    // one thread at a time (StoreKeyedText), so that the writing threads only read their
    // payloads (KeyedText); a text without a number is put afterwards with PutText, one thread
    // at a time too. Every column is prepared before the rows are read.
    void AppendUnfilled(size_t count);
    void PrepareColumn(size_t field);
    // The cells of a column from a row on, as far as they lie side by side (at least one).
    struct ColumnCells {
        uint8_t* kinds;
        uint64_t* payloads;
        size_t count;
    };
    ColumnCells Stretch(size_t field, size_t row);
    // Writes a cell of any kind but String.
    static void PutPlain(uint8_t* kind, uint64_t* payload, const RecordsetCell& cell);
    // A text the producer numbered, stored once: its payload.
    uint64_t StoreKeyedText(std::string_view text, uint32_t key);
    // Whether the text of that number is stored already, and its payload.
    bool KeyedText(uint32_t key, uint64_t& payload) const {
        if (key >= m_keyedTexts.size() || m_keyedTexts[key] == 0) {
            return false;
        }
        payload = m_keyedTexts[key] - 1;
        return true;
    }
    // Writes a String cell of a row appended unfilled.
    void PutText(size_t row, size_t field, std::string_view text);
    // Puts the String cell of a stored text's payload.
    static void PutTextPayload(uint8_t* kind, uint64_t* payload, uint64_t textPayload) {
        *kind = static_cast<uint8_t>(VarType::String);
        *payload = textPayload;
    }

    Variant Value(size_t row, size_t field) const;
    void SetValue(size_t row, size_t field, const Variant& value);
    VarType Kind(size_t row, size_t field) const {
        const Place p = PlaceOf(row);
        uint8_t kind;
        uint64_t payload;
        CellOf(m_columns[field].segments[p.segment], p.offset, kind, payload);
        return static_cast<VarType>(kind);
    }
    // The text of a String cell, without a copy.
    std::string_view Text(size_t row, size_t field) const;
    // The cells of a field in `count` rows from `row` on, as the kind and value each was given
    // (texts as views of the store's bytes, valid until it changes): a column read a run of
    // rows at a time, for readers of many rows.
    void ReadColumn(size_t field, size_t row, size_t count, RecordsetCell* out) const;
    void ReadCell(size_t row, size_t field, RecordsetCell& out) const {
        const Place p = PlaceOf(row);
        uint8_t kind;
        uint64_t payload;
        CellOf(m_columns[field].segments[p.segment], p.offset, kind, payload);
        ToCell(kind, payload, out);
    }

    RowImage SaveRow(size_t row) const;
    void RestoreRow(size_t row, const RowImage& image);

    // Segments that hold rows (the last may be partly filled).
    size_t SegmentCount() const { return m_rows == 0 ? 0 : PlaceOf(m_rows - 1).segment + 1; }
    // Seals a segment of a column once all its rows are written (see above); a segment that is
    // small, not yet full, or whose cells are too diverse stays as it is. Segments of different
    // columns, or different segments, may be sealed on several threads at once.
    void Seal(size_t field, size_t segment);
    // Bytes the cells take (texts not counted).
    size_t CellBytes() const;

private:
    struct FreeMemory {
        FreeMemory() : bytes(0) {}
        explicit FreeMemory(size_t size) : bytes(size) {}
        size_t bytes;
        void operator()(void* p) const;
    };
    template <class T> using Memory = std::unique_ptr<T[], FreeMemory>;
    template <class T> static Memory<T> Allocate(size_t count);

    // Where a row lies: segment and row within it.
    struct Place {
        size_t segment;
        size_t offset;
    };
    // Row segment k holds kFirstRows << k rows, up to segment kEvenSegment; the segments after
    // it are as large as that one. A column's even segment takes 64 KiB of kinds and 512 KiB
    // of payloads: blocks that the T-SQL runner's freed tables leave in the memory pool serve
    // them, whose pages are resident already.
    static constexpr unsigned kFirstRowsShift = 4;
    static constexpr size_t kEvenSegment = 12;
    static constexpr unsigned kEvenRowsShift = kFirstRowsShift + kEvenSegment; // 65536 rows
    static constexpr size_t kEvenStart = ((size_t{1} << kEvenSegment) - 1) << kFirstRowsShift;
    static Place PlaceOf(size_t row) {
        if (row >= kEvenStart) {
            const size_t past = row - kEvenStart;
            return Place{kEvenSegment + (past >> kEvenRowsShift),
                         past & ((size_t{1} << kEvenRowsShift) - 1)};
        }
        // Segment k starts at row (2^k - 1) << kFirstRowsShift.
        const size_t segment =
            static_cast<size_t>(std::bit_width((row >> kFirstRowsShift) + 1)) - 1;
        return Place{segment, row - (((size_t{1} << segment) - 1) << kFirstRowsShift)};
    }
    static size_t SegmentRows(size_t segment);
    static size_t FirstRow(size_t segment) {
        return segment < kEvenSegment
                   ? ((size_t{1} << segment) - 1) << kFirstRowsShift
                   : kEvenStart + ((segment - kEvenSegment) << kEvenRowsShift);
    }
    // How a segment of a column holds its cells: each cell in full (a kind and a payload per
    // row), or as a number per row (none, one byte or two) into its distinct cells.
    enum class Form : uint8_t { Full, Constant, Byte, Short };
    struct Segment {
        Form form = Form::Full;
        Memory<uint8_t> kinds;       // Full
        Memory<uint64_t> payloads;   // Full
        Memory<uint8_t> codes;       // Byte: one byte per row; Short: two
        std::vector<uint8_t> distinctKinds; // the others: the distinct cells
        std::vector<uint64_t> distinctPayloads;
    };
    static void CellOf(const Segment& s, size_t offset, uint8_t& kind, uint64_t& payload) {
        size_t i = 0;
        switch (s.form) {
        case Form::Full:
            kind = s.kinds[offset];
            payload = s.payloads[offset];
            return;
        case Form::Constant:
            break;
        case Form::Byte:
            i = s.codes[offset];
            break;
        case Form::Short:
            i = reinterpret_cast<const uint16_t*>(s.codes.get())[offset];
            break;
        }
        kind = s.distinctKinds[i];
        payload = s.distinctPayloads[i];
    }
    // Holds the cells of a sealed segment in full again.
    static void Open(Segment& s, size_t rows);
    // The segments of one column.
    struct Column {
        std::vector<Segment> segments;
    };
    // Makes the segments a column needs for `rows` rows.
    static void Grow(Column& column, size_t rows);
    // Where a cell is written; its segment held in full.
    struct Writable {
        uint8_t* kind;
        uint64_t* payload;
    };
    Writable WritableAt(size_t row, size_t field);
    // Makes room for one more row in every column and returns where it goes.
    Place AddRow();
    void Put(uint8_t* kind, uint64_t* payload, const RecordsetCell& cell);
    void Put(uint8_t* kind, uint64_t* payload, const Variant& value);
    // Copies a text into the arena; returns its payload.
    uint64_t StoreText(std::string_view text);
    void NextArenaSegment(size_t need);
    std::string_view TextOf(uint64_t payload) const;
    void ToCell(uint8_t kind, uint64_t payload, RecordsetCell& out) const;

    std::vector<uint64_t> m_keyedTexts; // by text number: payload + 1, 0 = not stored yet
    size_t m_width = 0;
    size_t m_rows = 0;
    size_t m_unfilledFrom = 0; // the first row of the last AppendUnfilled
    std::vector<Column> m_columns;
    uintptr_t m_arenaReady = 0; // how far the arena segment is resident (see MakeResident)

    // Text arena: segment k holds kArenaBase << k bytes and starts at offset
    // kArenaBase * (2^k - 1); segments skipped by a long text are never allocated.
    std::vector<Memory<char>> m_arena;
    size_t m_arenaSegment = 0; // the segment being filled
    char* m_arenaData = nullptr;
    size_t m_arenaSize = 0;
    uint64_t m_arenaStart = 0; // its offset
    size_t m_arenaUsed = 0;    // bytes used in it
};
