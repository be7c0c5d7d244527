#include "host/ReportTableModel.h"

#include "host/ReportOutput.h"
#include "reports/frame/Property.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>

ReportTableModel::ReportTableModel(ReportSnapshot snapshot, QObject* parent)
    : QAbstractTableModel(parent), m_snapshot(std::move(snapshot)) {
    if (m_snapshot.header) {
        m_layout = HeaderLayout::Build(*m_snapshot.header);
    }
    m_cells = std::make_unique<ReportCells>(m_snapshot, m_layout);
    Scan();
}

ReportTableModel::~ReportTableModel() = default;

int ReportTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_cells->RowCount());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_layout.Columns().size());
}

bool ReportTableModel::IsSumRow(int row) const {
    return m_cells->IsSumRow(static_cast<size_t>(row));
}

QString ReportTableModel::CellText(int row, int column) const {
    return QString::fromStdString(
        m_cells->Text(static_cast<size_t>(row), static_cast<size_t>(column), m_decimals));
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
    Scan();
    endResetModel();
}

void ReportTableModel::Scan() {
    const size_t columns = m_cells->ColumnCount();
    const size_t rows = m_cells->RowCount();
    m_widest.assign(columns, Widest{});
    m_spans.clear();

    size_t merged = 0;
    if (m_snapshot.property) {
        const Property property = Property::From(*m_snapshot.property);
        if (property.megerType && *property.megerType != 0 && property.megerCol &&
            *property.megerCol > 0) {
            merged = std::min(static_cast<size_t>(*property.megerCol), columns);
        }
    }
    // The run each merged column is in: where it starts and its text. A run ends where its
    // text changes, where the run of the column to its left ends, and at a subtotal row.
    std::vector<size_t> runStart(merged, 0);
    std::vector<std::string> runText(merged);
    auto closeRun = [&](size_t column, size_t end) {
        if (end - runStart[column] > 1) {
            m_spans.push_back({static_cast<int>(runStart[column]), static_cast<int>(column),
                               static_cast<int>(end - runStart[column])});
        }
    };

    std::vector<int> detailWidth(columns, -1);
    std::vector<int> sumWidth(columns, -1);
    std::vector<std::string> texts;
    bool sum = false;
    bool previousSum = true; // the first row starts every run
    for (size_t r = 0; r < rows; ++r) {
        m_cells->RowTexts(r, texts, sum, m_decimals);
        for (size_t c = 0; c < columns; ++c) {
            const int width = ReportOutput::DisplayWidth(texts[c]);
            std::vector<int>& best = sum ? sumWidth : detailWidth;
            if (width > best[c]) {
                best[c] = width;
                (sum ? m_widest[c].sumRow : m_widest[c].detailRow) = static_cast<int>(r);
            }
        }
        bool cut = sum || previousSum;
        for (size_t c = 0; c < merged; ++c) {
            cut = cut || texts[c] != runText[c];
            if (cut) {
                if (!previousSum) {
                    closeRun(c, r);
                }
                runStart[c] = r;
                runText[c] = texts[c];
            }
        }
        previousSum = sum;
    }
    if (!previousSum) {
        for (size_t c = 0; c < merged; ++c) {
            closeRun(c, rows);
        }
    }
    // Spans of a column in row order is what the original scan gave; keep column order first.
    std::stable_sort(m_spans.begin(), m_spans.end(),
                     [](const Span& a, const Span& b) { return a.column < b.column; });
}
