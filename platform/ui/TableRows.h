#pragma once
// The rows of a list table as the list windows read them: a search hides the rows that do
// not contain the text, and hidden rows count neither as shown nor as selected.
#include <QString>
#include <vector>

class QTableWidget;

class TableRows {
public:
    // Hides every row no cell of which contains `text` (without regard to case; an empty text
    // shows all); returns the first row shown, or -1 when none is.
    static int ApplySearch(QTableWidget& table, const QString& text);
    // The selected rows the search leaves shown, in ascending order, each once.
    static std::vector<int> SelectedVisible(const QTableWidget& table);
    static int VisibleCount(const QTableWidget& table);
};
