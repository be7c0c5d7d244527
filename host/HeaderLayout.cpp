#include "host/HeaderLayout.h"

#include "platform/automation/NamedValues.h"

#include <algorithm>

HeaderLayout HeaderLayout::Build(const ItemList& header) {
    std::vector<ColumnDescriptor> all;
    for (const Variant& item : header.Items()) {
        if (auto record = item.As<NamedValues>()) {
            all.push_back(ColumnDescriptor::From(*record));
        }
    }

    HeaderLayout layout;
    for (size_t i = 0; i < all.size();) {
        const ColumnDescriptor& head = all[i];
        // The columns this first-row cell covers: one, or a group head and its members.
        size_t members = 1;
        if (!head.SpansBothRows()) {
            members += static_cast<size_t>(head.GroupExtent());
        }
        members = std::min(members, all.size() - i);
        const bool bothRows = head.SpansBothRows() || (members == 1 && head.headSecond.empty());

        TopCell cell;
        cell.text = head.BareCaption();
        cell.first = static_cast<int>(layout.m_columns.size());
        cell.span = 0;
        cell.bothRows = bothRows;
        for (size_t m = i; m < i + members; ++m) {
            if (!all[m].visible) {
                continue;
            }
            layout.m_columns.push_back(all[m]);
            layout.m_bottom.push_back(bothRows ? std::string() : all[m].headSecond);
            layout.m_cellOfColumn.push_back(static_cast<int>(layout.m_top.size()));
            ++cell.span;
        }
        if (cell.span > 0) {
            layout.m_bHasSecondRow = layout.m_bHasSecondRow || !bothRows;
            layout.m_top.push_back(cell);
        }
        i += members;
    }
    return layout;
}

const HeaderLayout::TopCell& HeaderLayout::CellOf(int column) const {
    return m_top.at(static_cast<size_t>(m_cellOfColumn.at(static_cast<size_t>(column))));
}
