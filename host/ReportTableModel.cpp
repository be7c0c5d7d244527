#include "host/ReportTableModel.h"

#include "host/ReportOutput.h"
#include "reports/frame/Property.h"

#include <QBrush>
#include <QColor>
#include <QFont>

ReportTableModel::ReportTableModel(ReportSnapshot snapshot, QObject* parent)
    : QAbstractTableModel(parent), m_snapshot(std::move(snapshot)) {
    if (m_snapshot.header) {
        m_layout = HeaderLayout::Build(*m_snapshot.header);
    }
    m_rows = m_snapshot.ReadRows();
    for (const ColumnDescriptor& column : m_layout.Columns()) {
        m_fieldOf.push_back(m_rows.FieldIndex(column.colName));
    }
}

int ReportTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.values.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_layout.Columns().size());
}

bool ReportTableModel::IsSumRow(int row) const {
    return m_rows.IsSumRow(static_cast<size_t>(row));
}

QString ReportTableModel::CellText(int row, int column) const {
    const int field = m_fieldOf.at(static_cast<size_t>(column));
    if (field < 0) {
        return {};
    }
    const ColumnDescriptor& descriptor = m_layout.Columns().at(static_cast<size_t>(column));
    int decimals = ReportOutput::kDefaultQuantityDecimals;
    if (descriptor.IsQuantity()) {
        decimals = m_decimals ? *m_decimals
                              : ReportOutput::QuantityDecimals(descriptor, m_snapshot, m_rows,
                                                               static_cast<size_t>(row), decimals);
    }
    const Variant& value =
        m_rows.values.at(static_cast<size_t>(row)).at(static_cast<size_t>(field));
    return QString::fromStdString(ReportOutput::CellText(value, descriptor, decimals));
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return m_layout.Columns().at(static_cast<size_t>(index.column())).IsNumeric()
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (IsSumRow(index.row())) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole:
        if (IsSumRow(index.row())) {
            return QBrush(QColor(0xEE, 0xEE, 0xDD));
        }
        return {};
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const auto& cell = m_layout.CellOf(section);
    const std::string& bottom = m_layout.BottomRow().at(static_cast<size_t>(section));
    return QString::fromStdString(bottom.empty() ? cell.text : bottom);
}

void ReportTableModel::SetQuantityDecimals(std::optional<int> decimals) {
    beginResetModel();
    m_decimals = decimals;
    endResetModel();
}

std::vector<ReportTableModel::Span> ReportTableModel::MergedSpans() const {
    std::vector<Span> spans;
    if (!m_snapshot.property) {
        return spans;
    }
    const Property property = Property::From(*m_snapshot.property);
    if (!property.megerType || *property.megerType == 0 || !property.megerCol) {
        return spans;
    }
    const int columns = std::min(*property.megerCol, columnCount());
    const int rows = rowCount();
    // Boundaries of the runs found so far: a run may not cross one set by a column to its
    // left (or by a subtotal row).
    std::vector<bool> boundary(static_cast<size_t>(rows) + 1, false);
    boundary[0] = true;
    for (int r = 0; r < rows; ++r) {
        if (IsSumRow(r)) {
            boundary[static_cast<size_t>(r)] = boundary[static_cast<size_t>(r) + 1] = true;
        }
    }
    for (int c = 0; c < columns; ++c) {
        std::vector<bool> next = boundary;
        int start = 0;
        for (int r = 1; r <= rows; ++r) {
            const bool cut = r == rows || boundary[static_cast<size_t>(r)] || IsSumRow(r) ||
                             IsSumRow(start) || CellText(r, c) != CellText(start, c);
            if (!cut) {
                continue;
            }
            if (r - start > 1 && !IsSumRow(start)) {
                spans.push_back({start, c, r - start});
            }
            next[static_cast<size_t>(r)] = true;
            start = r;
        }
        boundary = std::move(next);
    }
    return spans;
}
