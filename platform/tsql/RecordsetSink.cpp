#include "platform/tsql/RecordsetSink.h"

#include "platform/ado/CellStore.h"
#include "platform/ado/Fields.h"
#include "platform/tsql/ResultValue.h"
#include "platform/tsql/native/ParallelRows.h"
#include "platform/tsql/native/Relation.h"

#include <algorithm>

namespace tsql {

void RecordsetSink::Begin(const std::vector<ResultColumn>& columns) {
    m_recordset = std::make_shared<Recordset>();
    ::Fields& fields = m_recordset->Fields();
    for (const auto& c : columns) {
        FieldType type = FieldType::Text;
        long size = 0;
        int precision = 0, scale = 0;
        switch (c.type.kind) {
        case TypeKind::Int:
            // bigint is wider than a 32-bit field: such values travel as doubles.
            type = c.type.big     ? FieldType::Double
                   : c.type.small ? FieldType::SmallInt
                                  : FieldType::Integer;
            break;
        case TypeKind::Bit:
            type = FieldType::Boolean;
            break;
        case TypeKind::Decimal:
            type = FieldType::Decimal;
            precision = c.type.precision;
            scale = c.type.scale;
            break;
        case TypeKind::Float:
            type = FieldType::Double;
            break;
        case TypeKind::Date:
            type = FieldType::Date;
            break;
        case TypeKind::Text:
            size = c.type.length > 0 ? c.type.length : 0;
            break;
        default:
            break;
        }
        // Names exactly as the server gives them, repeats included (by name: the first).
        fields.AppendAllowingDuplicate(c.name, type, size, precision, scale);
    }
    m_recordset->Open();
}

void RecordsetSink::Row(std::vector<Variant>&& values) {
    m_recordset->AppendRow(std::move(values));
}

void RecordsetSink::Values(const SqlValue* values, const std::vector<ResultColumn>& columns) {
    // Cells straight from the values: no Variant on the way.
    const size_t width = columns.size();
    m_cells.resize(width);
    m_scratch.resize(width);
    for (size_t c = 0; c < width; ++c) {
        m_cells[c] = ResultValue::ToCell(values[c], columns[c].type, m_scratch[c]);
    }
    m_recordset->AppendCells(m_cells.data(), width);
}

void RecordsetSink::Gathered(const std::vector<native::GatheredColumn>& cells, size_t count,
                             const std::vector<ResultColumn>& columns) {
    using native::ParallelRows;
    const size_t width = columns.size();
    m_recordset->AppendRows(count, [&](CellStore& store, size_t base) {
        const size_t threads = ParallelRows::Threads(count);
        // First the texts of the dictionary, each stored once, one thread at a time: the
        // threads that write the cells then only read where they are.
        std::vector<std::vector<uint32_t>> keys(threads);
        const size_t known = width > 0 ? cells[0].relation->Dictionary().Size() + 1 : 0;
        std::vector<std::vector<bool>> listedBy(threads); // by a thread already
        // A column whose source holds no text at all is not looked through.
        std::vector<bool> texts(width);
        for (size_t c = 0; c < width; ++c) {
            texts[c] = cells[c].relation->HoldsText(cells[c].column);
        }
        ParallelRows::Run(count, [&](size_t thread, size_t first, size_t last) {
            std::vector<bool>& listed = listedBy[thread];
            listed.resize(known);
            // Listed here and handed over once: the threads' lists lie side by side, and
            // threads writing to neighbours slow each other down.
            std::vector<uint32_t> found;
            for (size_t c = 0; c < width; ++c) {
                if (!texts[c]) {
                    continue;
                }
                const native::GatheredColumn& g = cells[c];
                for (size_t r = first; r < last; ++r) {
                    const uint32_t row = g.rows[r];
                    if (row == native::kNoRow ||
                        g.relation->KindAt(g.column, row) != SqlValue::Kind::Text) {
                        continue;
                    }
                    const auto key = static_cast<uint32_t>(g.relation->BitsAt(g.column, row));
                    uint64_t payload = 0;
                    if (key < known && !listed[key] && !store.KeyedText(key, payload)) {
                        listed[key] = true;
                        found.push_back(key);
                    }
                }
            }
            keys[thread].insert(keys[thread].end(), found.begin(), found.end());
        });
        if (width > 0 && count > 0) {
            const native::TextDictionary& dictionary = cells[0].relation->Dictionary();
            for (const auto& list : keys) {
                for (uint32_t key : list) {
                    store.StoreKeyedText(dictionary.Text(key), key);
                }
            }
        }
        // Then the cells, column by column; a text made here (a number in a text column) is
        // put afterwards. A column is made only when it comes to be written, and a source
        // column nothing reads again is freed as soon as it has been read: its memory then
        // serves the next columns.
        struct MadeText {
            size_t row;
            std::string text;
        };
        std::vector<std::vector<MadeText>> made(threads);
        std::vector<size_t> sealing; // columns written, not yet sealed
        for (size_t c = 0; c < width; ++c) {
            store.PrepareColumn(c);
            const native::GatheredColumn& g = cells[c];
            const SqlType& type = columns[c].type;
            const bool textsAsThey = texts[c] && type.kind != TypeKind::Date;
            ParallelRows::Run(count, [&](size_t thread, size_t first, size_t last) {
                std::string scratch;
                std::vector<MadeText> mine; // handed over at the end (see above)
                for (size_t r = first; r < last;) {
                    const CellStore::ColumnCells at = store.Stretch(c, base + r);
                    const size_t n = std::min(at.count, last - r);
                    for (size_t i = 0; i < n; ++i, ++r) {
                        uint64_t payload = 0;
                        // A text of the dictionary, stored above, goes in as it is (a date
                        // column reads its texts as dates).
                        if (textsAsThey && g.rows[r] != native::kNoRow &&
                            g.relation->KindAt(g.column, g.rows[r]) == SqlValue::Kind::Text) {
                            const uint64_t key = g.relation->BitsAt(g.column, g.rows[r]);
                            if (key > 0 && key <= UINT32_MAX &&
                                store.KeyedText(static_cast<uint32_t>(key), payload)) {
                                CellStore::PutTextPayload(at.kinds + i, at.payloads + i, payload);
                                continue;
                            }
                        }
                        const RecordsetCell cell = ResultValue::ToCell(g.Get(r), type, scratch);
                        if (cell.type != VarType::String) {
                            CellStore::PutPlain(at.kinds + i, at.payloads + i, cell);
                        } else if (cell.textKey && store.KeyedText(cell.textKey, payload)) {
                            CellStore::PutTextPayload(at.kinds + i, at.payloads + i, payload);
                        } else {
                            mine.push_back({base + r, std::string(cell.s)});
                        }
                    }
                }
                for (MadeText& m : mine) {
                    made[thread].push_back(std::move(m));
                }
            });
            for (auto& list : made) {
                for (const MadeText& m : list) {
                    store.PutText(m.row, c, m.text);
                }
                list.clear();
            }
            // The columns written take their compact form where they can, a few columns at a
            // time: a column's largest segment takes most of the sealing, and those of
            // several columns are sealed side by side (largest first), while at most that many
            // columns are held in full form.
            sealing.push_back(c);
            if (sealing.size() == threads || c + 1 == width) {
                const size_t segments = store.SegmentCount();
                const size_t columns = sealing.size();
                ParallelRows::RunTasks(columns * segments, base + count, [&](size_t t) {
                    store.Seal(sealing[t % columns], segments - 1 - t / columns);
                });
                sealing.clear();
            }
            if (g.release) {
                bool readLater = false;
                for (size_t d = c + 1; d < width; ++d) {
                    readLater = readLater || (cells[d].relation == g.relation &&
                                              cells[d].column == g.column);
                }
                if (!readLater) {
                    g.release->ReleaseColumn(g.column);
                }
            }
        }
    });
}

std::shared_ptr<Recordset> RecordsetSink::Result() {
    if (!m_recordset) {
        m_recordset = std::make_shared<Recordset>();
        m_recordset->Open();
    }
    return m_recordset;
}

} // namespace tsql
