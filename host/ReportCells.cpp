#include "host/ReportCells.h"

#include "host/ReportOutput.h"
#include "platform/automation/AutomationError.h"

#include <algorithm>

ReportCells::ReportCells(const ReportSnapshot& report, const HeaderLayout& layout)
    : m_rows(report.ReadRows()) {
    for (const ColumnDescriptor& descriptor : layout.Columns()) {
        Column column;
        column.descriptor = &descriptor;
        column.field = m_rows.FieldIndex(descriptor.colName);
        if (!descriptor.qtyDecimalField.empty()) {
            column.decimalsField = m_rows.FieldIndex(descriptor.qtyDecimalField);
        }
        if (column.field >= 0) {
            const FieldType type = m_rows.rs->Fields().Item(static_cast<size_t>(column.field))->Type();
            column.wholeNumber = type == FieldType::Integer || type == FieldType::SmallInt;
        }
        m_columns.push_back(column);
    }
}

std::string ReportCells::TextOfCurrent(const Column& column, std::optional<int> decimals) const {
    if (column.field < 0) {
        return {};
    }
    const Recordset& rs = *m_rows.rs;
    int places = ReportOutput::kDefaultQuantityDecimals;
    if (column.descriptor->IsQuantity()) {
        if (decimals) {
            places = *decimals;
        } else {
            // The row's decimals field, else none for a whole-number field.
            bool found = false;
            if (column.decimalsField >= 0) {
                try {
                    const Variant value = rs.Value(static_cast<size_t>(column.decimalsField));
                    if (!value.IsNull() && !value.IsEmpty()) {
                        places = std::clamp(static_cast<int>(value.ToLong()), 0, 10);
                        found = true;
                    }
                } catch (const AutomationError&) {
                }
            }
            if (!found && column.wholeNumber) {
                places = 0;
            }
        }
    }
    return ReportOutput::CellText(rs.Value(static_cast<size_t>(column.field)), *column.descriptor,
                                  places);
}

std::string ReportCells::Text(size_t row, size_t column, std::optional<int> decimals) const {
    m_rows.Seek(row);
    return TextOfCurrent(m_columns.at(column), decimals);
}

void ReportCells::RowTexts(size_t row, std::vector<std::string>& texts, bool& sum,
                           std::optional<int> decimals) const {
    m_rows.Seek(row);
    sum = m_rows.IsSumRow(row);
    texts.resize(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c) {
        texts[c] = TextOfCurrent(m_columns[c], decimals);
    }
}
