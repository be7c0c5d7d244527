#include "platform/tsql/RecordsetSink.h"

#include "platform/ado/Fields.h"
#include "platform/tsql/ResultValue.h"
#include "platform/tsql/native/Relation.h"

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

std::shared_ptr<Recordset> RecordsetSink::Result() {
    if (!m_recordset) {
        m_recordset = std::make_shared<Recordset>();
        m_recordset->Open();
    }
    return m_recordset;
}

} // namespace tsql
