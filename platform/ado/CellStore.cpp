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
    m_keyedTexts.clear();
    for (Column& c : m_columns) {
        c.kinds.clear();
        c.payloads.clear();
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
    while (column.kinds.size() < segments) {
        const size_t count = SegmentRows(column.kinds.size());
        column.kinds.push_back(Allocate<uint8_t>(count));
        column.payloads.push_back(Allocate<uint64_t>(count));
    }
}

CellStore::Place CellStore::AddRow() {
    const Place place = PlaceOf(m_rows);
    for (Column& c : m_columns) {
        if (c.kinds.size() <= place.segment) {
            Grow(c, m_rows + 1);
        }
    }
    return place;
}

void CellStore::AppendCells(const RecordsetCell* cells) {
    const Place p = AddRow();
    for (size_t i = 0; i < m_width; ++i) {
        Column& c = m_columns[i];
        Put(&c.kinds[p.segment][p.offset], &c.payloads[p.segment][p.offset], cells[i]);
    }
    ++m_rows; // only once the row is whole
}

void CellStore::AppendValues(const Variant* values) {
    const Place p = AddRow();
    for (size_t i = 0; i < m_width; ++i) {
        Column& c = m_columns[i];
        Put(&c.kinds[p.segment][p.offset], &c.payloads[p.segment][p.offset], values[i]);
    }
    ++m_rows;
}

void CellStore::AppendNullRow() {
    const Place p = AddRow();
    for (Column& c : m_columns) {
        c.kinds[p.segment][p.offset] = KindByte(VarType::Null);
        c.payloads[p.segment][p.offset] = 0;
    }
    ++m_rows;
}

void CellStore::AppendUnfilled(size_t count) {
    m_rows += count;
}

void CellStore::PrepareColumn(size_t field) {
    Grow(m_columns[field], m_rows);
}

CellStore::ColumnCells CellStore::Stretch(size_t field, size_t row) {
    const Place p = PlaceOf(row);
    Column& c = m_columns[field];
    return ColumnCells{c.kinds[p.segment].get() + p.offset, c.payloads[p.segment].get() + p.offset,
                       SegmentRows(p.segment) - p.offset};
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
    PutTextPayload(&KindAt(row, field), &PayloadAt(row, field), StoreText(text));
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
    const Place p = PlaceOf(row);
    const Column& c = m_columns[field];
    const uint64_t payload = c.payloads[p.segment][p.offset];
    switch (static_cast<VarType>(c.kinds[p.segment][p.offset])) {
    case VarType::Empty:
        return Variant();
    case VarType::Boolean:
        return Variant(payload != 0);
    case VarType::Integer:
        return Variant(static_cast<int16_t>(static_cast<uint16_t>(payload)));
    case VarType::Long:
        return Variant(static_cast<int32_t>(static_cast<uint32_t>(payload)));
    case VarType::Double:
        return Variant(std::bit_cast<double>(payload));
    case VarType::Date:
        return Variant::FromDate(std::bit_cast<double>(payload));
    case VarType::String:
        return Variant(TextOf(payload));
    default:
        return Variant::Null();
    }
}

void CellStore::SetValue(size_t row, size_t field, const Variant& value) {
    Put(&KindAt(row, field), &PayloadAt(row, field), value);
}

std::string_view CellStore::Text(size_t row, size_t field) const {
    const Place p = PlaceOf(row);
    return TextOf(m_columns[field].payloads[p.segment][p.offset]);
}

CellStore::RowImage CellStore::SaveRow(size_t row) const {
    const Place p = PlaceOf(row);
    RowImage image;
    image.kinds.reserve(m_width);
    image.payloads.reserve(m_width);
    for (const Column& c : m_columns) {
        image.kinds.push_back(c.kinds[p.segment][p.offset]);
        image.payloads.push_back(c.payloads[p.segment][p.offset]);
    }
    return image;
}

void CellStore::RestoreRow(size_t row, const RowImage& image) {
    const Place p = PlaceOf(row);
    for (size_t i = 0; i < m_width; ++i) {
        m_columns[i].kinds[p.segment][p.offset] = image.kinds[i];
        m_columns[i].payloads[p.segment][p.offset] = image.payloads[i];
    }
}
