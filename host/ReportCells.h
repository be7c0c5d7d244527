#pragma once
// The cell texts of a report's visible columns, read from the recordset in place: what the
// table output, the result window and its export show. Each column's field, decimals field and
// kind are looked up once, not per cell.
#include "host/HeaderLayout.h"
#include "host/ReportSnapshot.h"

#include <optional>
#include <string>
#include <vector>

class ReportCells {
public:
    ReportCells(const ReportSnapshot& report, const HeaderLayout& layout);

    const ReportSnapshot::Rows& Rows() const { return m_rows; }
    size_t RowCount() const { return m_rows.size(); }
    size_t ColumnCount() const { return m_columns.size(); }
    bool IsSumRow(size_t row) const { return m_rows.IsSumRow(row); }

    // The text of one cell; `decimals` replaces the quantity decimals of every quantity column
    // (the decimals tool), otherwise each row's own.
    std::string Text(size_t row, size_t column, std::optional<int> decimals = std::nullopt) const;
    // The texts of every visible column of one row, and whether it is a subtotal or total row.
    void RowTexts(size_t row, std::vector<std::string>& texts, bool& sum,
                  std::optional<int> decimals = std::nullopt) const;

private:
    struct Column {
        const ColumnDescriptor* descriptor = nullptr;
        int field = -1;
        int decimalsField = -1;
        bool wholeNumber = false;
    };
    std::string TextOfCurrent(const Column& column, std::optional<int> decimals) const;

    ReportSnapshot::Rows m_rows;
    std::vector<Column> m_columns;
};
