#include "platform/ado/CellStore.h"

#include "platform/memory/MemoryPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Arena segment k holds kArenaBase << k bytes.
constexpr unsigned kArenaBaseShift = 10;
constexpr size_t kArenaBase = size_t{1} << kArenaBaseShift;

// A text's payload: arena offset in the high 40 bits, length in the low 24. A text of
// kLongText bytes or more has kLongText there and its length in 8 bytes before its bytes.
constexpr unsigned kLengthBits = 24;
constexpr uint64_t kLongText = (uint64_t{1} << kLengthBits) - 1;
constexpr uint64_t kArenaLimit = uint64_t{1} << (64 - kLengthBits);

constexpr uint8_t KindByte(VarType type) {
    return static_cast<uint8_t>(type);
}

// The segment that holds position `index` when segment k holds (1 << shift) << k of them,
// and where that segment starts.
size_t SegmentOf(size_t index, unsigned shift) {
    return static_cast<size_t>(std::bit_width((index >> shift) + 1)) - 1;
}

size_t SegmentStart(size_t segment, unsigned shift) {
    return ((size_t{1} << segment) - 1) << shift;
}

// Arena segments of at least this size (huge pages, from the pool) are made resident a stretch
// of this size ahead of the writes: filling a large arena page by page is otherwise dominated
// by the page faults.
constexpr size_t kLargeSegment = size_t{2} << 20;

// Segments come from the memory pool: large ones in huge pages, and from the blocks the
// T-SQL runner's tables left behind, whose pages are resident already.
void* AllocateSegment(size_t bytes) {
    return MemoryPool::Allocate(bytes);
}

// Where a new segment is resident up to: a small one is left to fault in as it is written.
uintptr_t ReadyFrom(const void* start, size_t bytes) {
    return reinterpret_cast<uintptr_t>(start) + (bytes >= kLargeSegment ? 0 : bytes);
}

// Makes the pages of a large segment resident from `ready` to past `target`, a stretch at a
// time (not beyond `end`), with one system call each. Where the system cannot, the pages fault
// in as they are written.
void Populate(uintptr_t& ready, uintptr_t target, const void* end) {
    const uintptr_t upTo = std::min(reinterpret_cast<uintptr_t>(end),
                                    (target + kLargeSegment - 1) & ~(kLargeSegment - 1));
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = ready & ~(page - 1);
    madvise(reinterpret_cast<void*>(from), upTo - from, MADV_POPULATE_WRITE);
#endif
    ready = upTo;
}

inline void MakeResident(uintptr_t& ready, const void* to, const void* end) {
    if (reinterpret_cast<uintptr_t>(to) > ready) {
        Populate(ready, reinterpret_cast<uintptr_t>(to), end);
    }
}

// Copies bytes; the short texts that make up most cells without a library call.
inline void CopyBytes(char* to, const char* from, size_t n) {
    if (n >= 16 && n <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    } else {
        std::memcpy(to, from, n);
    }
}

} // namespace

void CellStore::FreeMemory::operator()(void* p) const {
    MemoryPool::Free(p, bytes);
}

template <class T> CellStore::Memory<T> CellStore::Allocate(size_t count) {
    return Memory<T>(static_cast<T*>(AllocateSegment(count * sizeof(T))),
                     FreeMemory{count * sizeof(T)});
}

void CellStore::SetWidth(size_t width) {
    Clear();
    m_width = width;
    m_columns.clear();
    m_columns.resize(width);
}

void CellStore::Clear() {
    m_rows = 0;
    m_unfilledFrom = 0;
    m_keyedTexts.clear();
    for (Column& c : m_columns) {
        c.segments.clear();
    }
    m_arena.clear();
    m_arenaSegment = 0;
    m_arenaData = nullptr;
    m_arenaSize = 0;
    m_arenaStart = 0;
    m_arenaUsed = 0;
}

size_t CellStore::SegmentRows(size_t segment) {
    return size_t{1} << kFirstRowsShift << std::min(segment, kEvenSegment);
}

void CellStore::Grow(Column& column, size_t rows) {
    if (rows == 0) {
        return;
    }
    const size_t segments = PlaceOf(rows - 1).segment + 1;
    while (column.segments.size() < segments) {
        const size_t count = SegmentRows(column.segments.size());
        Segment s;
        s.kinds = Allocate<uint8_t>(count);
        s.payloads = Allocate<uint64_t>(count);
        column.segments.push_back(std::move(s));
    }
}

CellStore::Place CellStore::AddRow() {
    const Place place = PlaceOf(m_rows);
    for (size_t field = 0; field < m_columns.size(); ++field) {
        Column& c = m_columns[field];
        if (c.segments.size() <= place.segment) {
            // Rows appended one by one: the segment just filled is sealed as the next begins.
            if (place.offset == 0 && place.segment > 0) {
                Seal(field, place.segment - 1);
            }
            Grow(c, m_rows + 1);
        } else if (c.segments[place.segment].form != Form::Full) {
            Open(c.segments[place.segment], SegmentRows(place.segment)); // after PopRow
        }
    }
    return place;
}

void CellStore::AppendCells(const RecordsetCell* cells) {
    const Place p = AddRow();
    for (size_t i = 0; i < m_width; ++i) {
        Segment& s = m_columns[i].segments[p.segment];
        Put(&s.kinds[p.offset], &s.payloads[p.offset], cells[i]);
    }
    ++m_rows; // only once the row is whole
}

void CellStore::AppendValues(const Variant* values) {
    const Place p = AddRow();
    for (size_t i = 0; i < m_width; ++i) {
        Segment& s = m_columns[i].segments[p.segment];
        Put(&s.kinds[p.offset], &s.payloads[p.offset], values[i]);
    }
    ++m_rows;
}

void CellStore::AppendNullRow() {
    const Place p = AddRow();
    for (Column& c : m_columns) {
        Segment& s = c.segments[p.segment];
        s.kinds[p.offset] = KindByte(VarType::Null);
        s.payloads[p.offset] = 0;
    }
    ++m_rows;
}

void CellStore::AppendUnfilled(size_t count) {
    m_unfilledFrom = m_rows;
    m_rows += count;
}

void CellStore::PrepareColumn(size_t field) {
    Column& c = m_columns[field];
    // A sealed segment the new rows reach into (rows popped before) is held in full again.
    for (size_t s = PlaceOf(m_unfilledFrom).segment; s < c.segments.size(); ++s) {
        if (c.segments[s].form != Form::Full) {
            Open(c.segments[s], SegmentRows(s));
        }
    }
    Grow(c, m_rows);
}

CellStore::ColumnCells CellStore::Stretch(size_t field, size_t row) {
    const Place p = PlaceOf(row);
    Segment& s = m_columns[field].segments[p.segment];
    return ColumnCells{s.kinds.get() + p.offset, s.payloads.get() + p.offset,
                       SegmentRows(p.segment) - p.offset};
}

CellStore::Writable CellStore::WritableAt(size_t row, size_t field) {
    const Place p = PlaceOf(row);
    Segment& s = m_columns[field].segments[p.segment];
    if (s.form != Form::Full) {
        Open(s, SegmentRows(p.segment));
    }
    return Writable{&s.kinds[p.offset], &s.payloads[p.offset]};
}

void CellStore::Open(Segment& s, size_t rows) {
    Memory<uint8_t> kinds = Allocate<uint8_t>(rows);
    Memory<uint64_t> payloads = Allocate<uint64_t>(rows);
    for (size_t r = 0; r < rows; ++r) {
        CellOf(s, r, kinds[r], payloads[r]);
    }
    s.kinds = std::move(kinds);
    s.payloads = std::move(payloads);
    s.codes.reset();
    s.distinctKinds = {};
    s.distinctPayloads = {};
    s.form = Form::Full;
}

namespace {

// Segments smaller than this are not sealed: too little to gain.
constexpr size_t kSealMinRows = size_t{1} << 12;

// The numbering of a segment's distinct cells, one per thread: an open-addressed table whose
// slots are marked with the sealing they belong to, so that it is never cleared.
struct DistinctTable {
    std::vector<uint32_t> mark;
    std::vector<uint16_t> index;
    std::vector<uint16_t> codes;
    uint32_t current = 0;
};

// Every bit of the cell mixed into the low bits the table takes: a Double's payload often has
// its low 40 bits clear (720, 0.5), and a multiply alone would put such numbers on a few
// slots, to be found by long probes.
inline size_t HashCell(uint8_t kind, uint64_t payload) {
    uint64_t h = payload ^ (uint64_t{kind} << 56);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return static_cast<size_t>(h ^ (h >> 33));
}

} // namespace

void CellStore::Seal(size_t field, size_t segment) {
    Column& c = m_columns[field];
    const size_t rows = SegmentRows(segment);
    if (segment >= c.segments.size() || rows < kSealMinRows || FirstRow(segment) + rows > m_rows) {
        return; // small, or not all its rows written
    }
    Segment& s = c.segments[segment];
    if (s.form != Form::Full) {
        return;
    }
    const uint8_t* kinds = s.kinds.get();
    const uint64_t* payloads = s.payloads.get();
    // The most distinct cells worth numbering: two bytes a row and the distinct cells beside
    // them must take well under the nine bytes a row of the full form.
    const size_t most = std::min<size_t>(size_t{1} << 16, rows / 4);
    thread_local DistinctTable table;
    const size_t slots = std::bit_ceil(most * 2);
    if (table.mark.size() < slots) {
        table.mark.assign(slots, 0);
        table.index.assign(slots, 0);
        table.current = 0;
    }
    if (++table.current == 0) { // the marks wrapped: start them afresh
        std::fill(table.mark.begin(), table.mark.end(), 0);
        table.current = 1;
    }
    table.codes.resize(rows);
    const size_t mask = slots - 1;
    std::vector<uint8_t> distinctKinds;
    std::vector<uint64_t> distinctPayloads;
    uint8_t lastKind = kinds[0];
    uint64_t lastPayload = payloads[0];
    uint16_t lastCode = 0;
    distinctKinds.push_back(lastKind);
    distinctPayloads.push_back(lastPayload);
    table.mark[HashCell(lastKind, lastPayload) & mask] = table.current;
    table.index[HashCell(lastKind, lastPayload) & mask] = 0;
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t kind = kinds[r];
        const uint64_t payload = payloads[r];
        if (kind != lastKind || payload != lastPayload) { // runs of one cell are common
            size_t slot = HashCell(kind, payload) & mask;
            for (;;) {
                if (table.mark[slot] != table.current) {
                    if (distinctKinds.size() == most) {
                        return; // too diverse: stays in full
                    }
                    table.mark[slot] = table.current;
                    table.index[slot] = static_cast<uint16_t>(distinctKinds.size());
                    distinctKinds.push_back(kind);
                    distinctPayloads.push_back(payload);
                    break;
                }
                const uint16_t i = table.index[slot];
                if (distinctKinds[i] == kind && distinctPayloads[i] == payload) {
                    break;
                }
                slot = (slot + 1) & mask;
            }
            lastKind = kind;
            lastPayload = payload;
            lastCode = table.index[slot];
        }
        table.codes[r] = lastCode;
    }
    if (distinctKinds.size() == 1) {
        s.form = Form::Constant;
    } else if (distinctKinds.size() <= 256) {
        s.codes = Allocate<uint8_t>(rows);
        for (size_t r = 0; r < rows; ++r) {
            s.codes[r] = static_cast<uint8_t>(table.codes[r]);
        }
        s.form = Form::Byte;
    } else {
        s.codes = Allocate<uint8_t>(rows * 2);
        std::memcpy(s.codes.get(), table.codes.data(), rows * 2);
        s.form = Form::Short;
    }
    s.distinctKinds = std::move(distinctKinds);
    s.distinctPayloads = std::move(distinctPayloads);
    s.kinds.reset();
    s.payloads.reset();
}

size_t CellStore::CellBytes() const {
    size_t bytes = 0;
    for (size_t field = 0; field < m_columns.size(); ++field) {
        const Column& c = m_columns[field];
        for (size_t i = 0; i < c.segments.size(); ++i) {
            const Segment& s = c.segments[i];
            const size_t rows = SegmentRows(i);
            switch (s.form) {
            case Form::Full:
                bytes += rows * (1 + sizeof(uint64_t));
                break;
            case Form::Short:
                bytes += rows;
                [[fallthrough]];
            case Form::Byte:
                bytes += rows;
                [[fallthrough]];
            case Form::Constant:
                bytes += s.distinctKinds.size() * (1 + sizeof(uint64_t));
                break;
            }
        }
    }
    return bytes;
}

void CellStore::PutPlain(uint8_t* kind, uint64_t* payload, const RecordsetCell& cell) {
    switch (cell.type) {
    case VarType::Empty:
    case VarType::Null:
        *payload = 0;
        break;
    case VarType::Boolean:
        *payload = cell.b ? 1 : 0;
        break;
    case VarType::Integer:
        *payload = static_cast<uint16_t>(cell.i16);
        break;
    case VarType::Long:
        *payload = static_cast<uint32_t>(cell.i32);
        break;
    case VarType::Double:
    case VarType::Date:
        *payload = std::bit_cast<uint64_t>(cell.d);
        break;
    default: // texts are put apart; no object has a place in a cell
        *kind = KindByte(VarType::Null);
        *payload = 0;
        return;
    }
    *kind = KindByte(cell.type);
}

void CellStore::PutText(size_t row, size_t field, std::string_view text) {
    const uint64_t payload = StoreText(text);
    const Writable at = WritableAt(row, field);
    PutTextPayload(at.kind, at.payload, payload);
}

void CellStore::PopRow() {
    if (m_rows > 0) {
        --m_rows;
    }
}

void CellStore::Put(uint8_t* kind, uint64_t* payload, const RecordsetCell& cell) {
    if (cell.type == VarType::String) {
        PutTextPayload(kind, payload,
                       cell.textKey ? StoreKeyedText(cell.s, cell.textKey) : StoreText(cell.s));
        return;
    }
    PutPlain(kind, payload, cell);
}

void CellStore::Put(uint8_t* kind, uint64_t* payload, const Variant& value) {
    const VarType type = value.Type();
    switch (type) {
    case VarType::Empty:
    case VarType::Null:
        *payload = 0;
        break;
    case VarType::Boolean:
        *payload = value.ToBoolean() ? 1 : 0;
        break;
    case VarType::Integer:
        *payload = static_cast<uint16_t>(value.ToInteger());
        break;
    case VarType::Long:
        *payload = static_cast<uint32_t>(value.ToLong());
        break;
    case VarType::Double:
        *payload = std::bit_cast<uint64_t>(value.ToDouble());
        break;
    case VarType::Date:
        *payload = std::bit_cast<uint64_t>(value.ToDate());
        break;
    case VarType::String:
        *payload = StoreText(*value.GetIfString());
        break;
    default: // an object is converted (or refused) before it gets here
        *kind = KindByte(VarType::Null);
        *payload = 0;
        return;
    }
    *kind = KindByte(type);
}

uint64_t CellStore::StoreKeyedText(std::string_view text, uint32_t key) {
    if (key >= m_keyedTexts.size()) {
        m_keyedTexts.resize(std::max<size_t>(key + 1, m_keyedTexts.size() * 2), 0);
    }
    uint64_t& known = m_keyedTexts[key];
    if (known == 0) {
        known = StoreText(text) + 1;
    }
    return known - 1;
}

uint64_t CellStore::StoreText(std::string_view text) {
    const uint64_t length = text.size();
    if (length == 0) {
        return 0;
    }
    const bool isLong = length >= kLongText;
    const size_t need = length + (isLong ? sizeof(uint64_t) : 0);
    if (m_arenaSize - m_arenaUsed < need) {
        NextArenaSegment(need);
    }
    const uint64_t offset = m_arenaStart + m_arenaUsed;
    if (offset >= kArenaLimit) {
        throw std::length_error("recordset texts exceed the arena");
    }
    char* at = m_arenaData + m_arenaUsed;
    MakeResident(m_arenaReady, at + need, m_arenaData + m_arenaSize);
    if (isLong) {
        std::memcpy(at, &length, sizeof length);
        at += sizeof length;
    }
    CopyBytes(at, text.data(), length);
    m_arenaUsed += need;
    return offset << kLengthBits | (isLong ? kLongText : length);
}

void CellStore::NextArenaSegment(size_t need) {
    // The first later segment big enough; those passed over stay unallocated.
    size_t segment = m_arena.empty() ? 0 : m_arenaSegment + 1;
    while ((kArenaBase << segment) < need) {
        ++segment;
    }
    const size_t size = kArenaBase << segment;
    m_arena.resize(segment + 1);
    m_arena[segment] = Allocate<char>(size);
    m_arenaSegment = segment;
    m_arenaData = m_arena[segment].get();
    m_arenaSize = size;
    m_arenaStart = SegmentStart(segment, kArenaBaseShift);
    m_arenaUsed = 0;
    m_arenaReady = ReadyFrom(m_arenaData, size);
}

std::string_view CellStore::TextOf(uint64_t payload) const {
    const uint64_t length = payload & kLongText;
    if (length == 0) {
        return {};
    }
    const uint64_t offset = payload >> kLengthBits;
    const size_t segment = SegmentOf(offset, kArenaBaseShift);
    const char* at = m_arena[segment].get() + (offset - SegmentStart(segment, kArenaBaseShift));
    if (length == kLongText) {
        uint64_t longLength = 0;
        std::memcpy(&longLength, at, sizeof longLength);
        return {at + sizeof longLength, longLength};
    }
    return {at, length};
}

Variant CellStore::Value(size_t row, size_t field) const {
    RecordsetCell cell;
    ReadCell(row, field, cell);
    return cell.ToVariant();
}

void CellStore::SetValue(size_t row, size_t field, const Variant& value) {
    const Writable at = WritableAt(row, field);
    Put(at.kind, at.payload, value);
}

std::string_view CellStore::Text(size_t row, size_t field) const {
    const Place p = PlaceOf(row);
    uint8_t kind;
    uint64_t payload;
    CellOf(m_columns[field].segments[p.segment], p.offset, kind, payload);
    return TextOf(payload);
}

void CellStore::ToCell(uint8_t kind, uint64_t payload, RecordsetCell& out) const {
    out.type = static_cast<VarType>(kind);
    switch (out.type) {
    case VarType::Boolean:
        out.b = payload != 0;
        break;
    case VarType::Integer:
        out.i16 = static_cast<int16_t>(static_cast<uint16_t>(payload));
        break;
    case VarType::Long:
        out.i32 = static_cast<int32_t>(static_cast<uint32_t>(payload));
        break;
    case VarType::Double:
    case VarType::Date:
        out.d = std::bit_cast<double>(payload);
        break;
    case VarType::String:
        out.s = TextOf(payload);
        break;
    default:
        break;
    }
}

void CellStore::ReadColumn(size_t field, size_t row, size_t count, RecordsetCell* out) const {
    const Column& c = m_columns[field];
    while (count > 0) {
        const Place p = PlaceOf(row);
        const Segment& s = c.segments[p.segment];
        const size_t n = std::min(count, SegmentRows(p.segment) - p.offset);
        for (size_t k = 0; k < n; ++k) {
            uint8_t kind;
            uint64_t payload;
            CellOf(s, p.offset + k, kind, payload);
            ToCell(kind, payload, out[k]);
        }
        row += n;
        count -= n;
        out += n;
    }
}

CellStore::RowImage CellStore::SaveRow(size_t row) const {
    const Place p = PlaceOf(row);
    RowImage image;
    image.kinds.resize(m_width);
    image.payloads.resize(m_width);
    for (size_t i = 0; i < m_width; ++i) {
        CellOf(m_columns[i].segments[p.segment], p.offset, image.kinds[i], image.payloads[i]);
    }
    return image;
}

void CellStore::RestoreRow(size_t row, const RowImage& image) {
    for (size_t i = 0; i < m_width; ++i) {
        const Writable at = WritableAt(row, i);
        *at.kind = image.kinds[i];
        *at.payload = image.payloads[i];
    }
}
