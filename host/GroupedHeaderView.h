#pragma once
// The result table's two-row column header: a caption ending in "$" fills both rows, a group
// caption spans its columns in the first row over their own second-row captions.
#ifndef Q_MOC_RUN // the automation headers are beyond moc
#include "host/HeaderLayout.h"
#endif

#include <QHeaderView>

class GroupedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    GroupedHeaderView(HeaderLayout layout, QWidget* parent = nullptr);

    // The rectangles of a column's first-row cell (spanning its group) and second-row cell,
    // in viewport coordinates; the first-row cell of a "$" column covers both rows and its
    // second-row rectangle is empty.
    QRect TopCellRect(int logicalIndex) const;
    QRect BottomCellRect(int logicalIndex) const;
    QString TopText(int logicalIndex) const;
    QString BottomText(int logicalIndex) const;
    int RowHeight() const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    void PaintCell(QPainter* painter, const QRect& rect, const QString& text) const;

    HeaderLayout m_layout;
};
