#pragma once
// The two-row column header the host builds from a report's `Header`: the visible columns in
// order, the first-row cells (a caption ending in "$" covers both rows; a caption followed by
// n "+|" covers its column and the next n) and the second-row caption of every column.
#include "platform/automation/ItemList.h"
#include "reports/frame/ColumnDescriptor.h"

#include <string>
#include <vector>

class HeaderLayout {
public:
    struct TopCell {
        std::string text;
        int first = 0;         // first visible column it covers
        int span = 1;          // number of visible columns
        bool bothRows = false; // one cell over both rows
    };

    static HeaderLayout Build(const ItemList& header);

    // The visible columns, left to right.
    const std::vector<ColumnDescriptor>& Columns() const { return m_columns; }
    const std::vector<TopCell>& TopRow() const { return m_top; }
    // The second-row caption of each visible column ("" under a both-rows cell).
    const std::vector<std::string>& BottomRow() const { return m_bottom; }
    // Whether the second row is needed at all.
    bool HasSecondRow() const { return m_bHasSecondRow; }
    // The first-row cell covering a visible column.
    const TopCell& CellOf(int column) const;

private:
    std::vector<ColumnDescriptor> m_columns;
    std::vector<TopCell> m_top;
    std::vector<std::string> m_bottom;
    std::vector<int> m_cellOfColumn;
    bool m_bHasSecondRow = false;
};
