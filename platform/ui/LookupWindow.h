#pragma once
// The modal lookup window of the suite's code lookups: a searchable list of records (code,
// name and further columns) from which the user takes one, or several when allowed. The
// search box starts with the caller's search text and narrows the rows shown to those whose
// columns hold it. Down moves from the search box into the list, Enter takes the chosen row
// (ListKeys); Escape cancels.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QLineEdit;
class QTableWidget;

class LookupWindow : public QDialog {
    Q_OBJECT
public:
    LookupWindow(const QString& title, const QStringList& captions,
                 const std::vector<QStringList>& rows, QWidget* parent = nullptr);

    // Puts the window's own texts (written in Chinese) through `text`.
    void Localize(const std::function<QString(const QString&)>& text);
    void SetMultiSelect(bool multi);
    void SetSearchText(const QString& text);
    QString SearchText() const;
    // Shows the window modally: the positions (0-based, in the order given) of the rows taken,
    // in list order; empty when the user cancelled.
    std::vector<int> Choose();

    // Chooses the rows at these positions and confirms (as the user would).
    void SelectRows(const std::vector<int>& rows);
    int VisibleRowCount() const;
    QTableWidget* Table() const { return m_table; }

private:
    void ApplySearch();
    std::vector<int> SelectedRows() const;

    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
};
