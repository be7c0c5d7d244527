#include "host/GroupedHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

GroupedHeaderView::GroupedHeaderView(HeaderLayout layout, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_layout(std::move(layout)) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

int GroupedHeaderView::RowHeight() const {
    return fontMetrics().height() + 8;
}

QSize GroupedHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(RowHeight() * (m_layout.HasSecondRow() ? 2 : 1));
    return size;
}

QSize GroupedHeaderView::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (logicalIndex < 0 || logicalIndex >= static_cast<int>(m_layout.Columns().size())) {
        return size;
    }
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(BottomText(logicalIndex));
    const auto& cell = m_layout.CellOf(logicalIndex);
    if (cell.span == 1) {
        width = std::max(width, metrics.horizontalAdvance(TopText(logicalIndex)));
    }
    size.setWidth(std::max(size.width(), width + 16));
    size.setHeight(sizeHint().height());
    return size;
}

QString GroupedHeaderView::TopText(int logicalIndex) const {
    return QString::fromStdString(m_layout.CellOf(logicalIndex).text);
}

QString GroupedHeaderView::BottomText(int logicalIndex) const {
    return QString::fromStdString(m_layout.BottomRow().at(static_cast<size_t>(logicalIndex)));
}

QRect GroupedHeaderView::TopCellRect(int logicalIndex) const {
    const auto& cell = m_layout.CellOf(logicalIndex);
    int left = sectionViewportPosition(cell.first);
    int right = left;
    for (int c = cell.first; c < cell.first + cell.span; ++c) {
        if (!isSectionHidden(c)) {
            right = std::max(right, sectionViewportPosition(c) + sectionSize(c));
        }
    }
    const int height =
        cell.bothRows || !m_layout.HasSecondRow() ? viewport()->height() : RowHeight();
    return QRect(left, 0, right - left, height);
}

QRect GroupedHeaderView::BottomCellRect(int logicalIndex) const {
    const auto& cell = m_layout.CellOf(logicalIndex);
    if (cell.bothRows || !m_layout.HasSecondRow()) {
        return QRect();
    }
    return QRect(sectionViewportPosition(logicalIndex), RowHeight(), sectionSize(logicalIndex),
                 viewport()->height() - RowHeight());
}

void GroupedHeaderView::PaintCell(QPainter* painter, const QRect& rect, const QString& text) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.text = text;
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
}

void GroupedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= static_cast<int>(m_layout.Columns().size())) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // Every member of a group paints the whole group cell, so the caption stays whole
    // whichever of them is repainted.
    painter->save();
    painter->setClipRect(viewport()->rect());
    PaintCell(painter, TopCellRect(logicalIndex), TopText(logicalIndex));
    const QRect bottom = BottomCellRect(logicalIndex);
    if (!bottom.isEmpty()) {
        PaintCell(painter, bottom, BottomText(logicalIndex));
    }
    painter->restore();
}
