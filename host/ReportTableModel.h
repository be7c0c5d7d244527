#pragma once
// The rows of a finished report as the result window shows them: the visible columns,
// quantities with their column's decimals, subtotal and total rows set apart.
#ifndef Q_MOC_RUN // the automation headers are beyond moc
#include "host/HeaderLayout.h"
#include "host/ReportSnapshot.h"
#endif

#include <QAbstractTableModel>
#include <optional>

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(ReportSnapshot snapshot, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const HeaderLayout& Layout() const { return m_layout; }
    const ReportSnapshot& Snapshot() const { return m_snapshot; }
    bool IsSumRow(int row) const;
    QString CellText(int row, int column) const;

    // Decimals of quantity columns chosen with the decimals tool (none: the column's own).
    void SetQuantityDecimals(std::optional<int> decimals);
    std::optional<int> QuantityDecimals() const { return m_decimals; }

    // The runs of equal cells to merge for "MegerType" (not 0) over the first "MegerCol"
    // visible columns: detail rows only, and within the runs of the column to the left.
    struct Span {
        int row;
        int column;
        int rows;
    };
    std::vector<Span> MergedSpans() const;

private:
    ReportSnapshot m_snapshot;
    HeaderLayout m_layout;
    ReportSnapshot::Rows m_rows;
    std::vector<int> m_fieldOf;
    std::optional<int> m_decimals;
};
