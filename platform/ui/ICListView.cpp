#include "platform/ui/ICListView.h"

#include "platform/ui/ListButtons.h"
#include "platform/ui/ListKeys.h"
#include "platform/ui/TableRows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

ICListView::ICListView(QWidget* parent) : QWidget(parent) {
    setObjectName("ICListView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* top = new QHBoxLayout;
    auto* searchLabel = new QLabel(QString::fromUtf8("查找:"), this);
    searchLabel->setObjectName("lblSearch");
    m_search = new QLineEdit(this);
    m_search->setObjectName("txtSearch");
    top->addWidget(searchLabel);
    top->addWidget(m_search, 1);
    layout->addLayout(top);

    m_table = new QTableWidget(this);
    m_table->setObjectName("tblList");
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    m_ok = new QPushButton(QString::fromUtf8("选择(&S)"), this);
    m_ok->setObjectName("cmdSelect");
    m_exit = new QPushButton(QString::fromUtf8("退出(&X)"), this);
    m_exit->setObjectName("cmdExit");
    ListButtons::Add(layout, m_table, m_ok, m_exit);

    connect(m_search, &QLineEdit::textChanged, this, [this] { ApplySearch(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { emit Action("SelectOK"); });
    connect(m_exit, &QPushButton::clicked, this, [this] { emit Action("Exit"); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        m_table->selectRow(row);
        emit Action("SelectOK");
    });
    new ListKeys(m_search, m_table, [this] { emit Action("SelectOK"); });
}

void ICListView::Localize(const std::function<QString(const QString&)>& text) {
    findChild<QLabel*>("lblSearch")->setText(text(QString::fromUtf8("查找:")));
    m_ok->setText(text(QString::fromUtf8("选择(&S)")));
    m_exit->setText(text(QString::fromUtf8("退出(&X)")));
}

void ICListView::SetColumns(const QStringList& captions, const std::vector<bool>& numbers) {
    m_table->setColumnCount(static_cast<int>(captions.size()));
    m_table->setHorizontalHeaderLabels(captions);
    m_numbers = numbers;
}

void ICListView::SetRows(const std::vector<QStringList>& rows) {
    m_table->clearContents();
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const QStringList& cells = rows[static_cast<size_t>(r)];
        for (int c = 0; c < cells.size() && c < m_table->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (static_cast<size_t>(c) < m_numbers.size() && m_numbers[static_cast<size_t>(c)]) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            m_table->setItem(r, c, item);
        }
    }
    // The last column fills the table's width, and never gets narrower than its texts: the
    // header keeps the width a column has when it starts to stretch as its least.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    ApplySearch();
}

void ICListView::SetMultiSelect(bool multi) {
    m_table->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                    : QAbstractItemView::SingleSelection);
}

std::vector<int> ICListView::SelectedRows() const {
    return TableRows::SelectedVisible(*m_table);
}

void ICListView::SelectRows(const std::vector<int>& rows) {
    m_table->clearSelection();
    const auto mode = m_table->selectionMode();
    m_table->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int r : rows) {
        if (r < 0 || r >= m_table->rowCount() || m_table->isRowHidden(r)) {
            continue; // a click cannot reach a row the search hides
        }
        m_table->selectRow(r);
        if (mode == QAbstractItemView::SingleSelection) {
            break;
        }
    }
    m_table->setSelectionMode(mode);
}

void ICListView::SetSearchText(const QString& text) {
    m_search->setText(text);
}

void ICListView::ApplySearch() {
    TableRows::ApplySearch(*m_table, m_search->text().trimmed());
}

QSize ICListView::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    const QAbstractItemView* view = m_table; // where the column's hint is public
    int columns = 0;
    for (int c = 0; c < m_table->columnCount(); ++c) {
        if (!m_table->isColumnHidden(c)) {
            columns += std::max(view->sizeHintForColumn(c),
                                m_table->horizontalHeader()->sectionSizeHint(c));
        }
    }
    const QMargins margins = layout()->contentsMargins();
    const int around = margins.left() + margins.right() + 2 * m_table->frameWidth() +
                       m_table->verticalScrollBar()->sizeHint().width();
    hint.setWidth(std::max(hint.width(), columns + around));
    return hint;
}

int ICListView::VisibleRowCount() const {
    return TableRows::VisibleCount(*m_table);
}
