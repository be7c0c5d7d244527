#pragma once
// The view of the bill list control: a find box that narrows the rows shown, a table of bills
// (one row per bill or bill line), and below it at the right the buttons to take the chosen
// rows ("SelectOK") or leave ("Exit"), as every list window has them (ListButtons). Its size
// hint is as wide as the table's columns. A double click takes the row clicked; the keys are
// those of ListKeys (Down from the search into the list, Enter takes the chosen row, Tab leaves
// the list).
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

class ICListView : public QWidget {
    Q_OBJECT
public:
    explicit ICListView(QWidget* parent = nullptr);

    // Puts the view's own texts (written in Chinese) through `text`.
    void Localize(const std::function<QString(const QString&)>& text);
    // The columns' captions; `numbers` marks the columns of numbers, which stand right-aligned.
    void SetColumns(const QStringList& captions, const std::vector<bool>& numbers = {});
    // Rows of display texts, one text per column.
    void SetRows(const std::vector<QStringList>& rows);
    void SetMultiSelect(bool multi);

    // Positions (0-based, in the order given to SetRows) of the chosen rows, in list order;
    // rows hidden by the search are never chosen.
    std::vector<int> SelectedRows() const;
    // Chooses the rows at these positions (as clicks would; rows hidden by the search are
    // skipped, and only the first one counts without multiple selection).
    void SelectRows(const std::vector<int>& rows);
    // Narrows the rows shown to those holding the text in any column (any case).
    void SetSearchText(const QString& text);
    int VisibleRowCount() const;

    QTableWidget* Table() const { return m_table; }

    // Wide enough for every shown column at the width of its widest text or caption.
    QSize sizeHint() const override;

signals:
    void Action(const QString& action);

private:
    void ApplySearch();

    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
    std::vector<bool> m_numbers;
};
