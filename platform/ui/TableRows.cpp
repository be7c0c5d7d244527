#include "platform/ui/TableRows.h"

#include <QItemSelectionModel>
#include <QTableWidget>
#include <set>

int TableRows::ApplySearch(QTableWidget& table, const QString& text) {
    int first = -1;
    for (int r = 0; r < table.rowCount(); ++r) {
        bool match = text.isEmpty();
        for (int c = 0; !match && c < table.columnCount(); ++c) {
            const QTableWidgetItem* item = table.item(r, c);
            match = item != nullptr && item->text().contains(text, Qt::CaseInsensitive);
        }
        table.setRowHidden(r, !match);
        if (match && first < 0) {
            first = r;
        }
    }
    return first;
}

std::vector<int> TableRows::SelectedVisible(const QTableWidget& table) {
    std::set<int> rows;
    for (const QModelIndex& index : table.selectionModel()->selectedRows()) {
        if (!table.isRowHidden(index.row())) {
            rows.insert(index.row());
        }
    }
    return {rows.begin(), rows.end()};
}

int TableRows::VisibleCount(const QTableWidget& table) {
    int n = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        n += table.isRowHidden(r) ? 0 : 1;
    }
    return n;
}
