#include "platform/ui/BillFilterWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

BillFilterWindow::BillFilterWindow(const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName("BillFilterWindow");
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const char* captions[] = {"表头", "表体", "附加信息"};
    for (int i = 0; i < 3; ++i) {
        m_pages[i] = new QCheckBox(QString::fromUtf8(captions[i]), this);
        m_pages[i]->setObjectName(QString("chkPage%1").arg(i + 1));
        m_pages[i]->setChecked(true);
        layout->addWidget(m_pages[i]);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QString::fromUtf8("确定(&O)"), QDialogButtonBox::AcceptRole)
        ->setObjectName("cmdOK");
    buttons->addButton(QString::fromUtf8("取消(&C)"), QDialogButtonBox::RejectRole)
        ->setObjectName("cmdCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void BillFilterWindow::Localize(const std::function<QString(const QString&)>& text) {
    const char* captions[] = {"表头", "表体", "附加信息"};
    for (int i = 0; i < 3; ++i) {
        m_pages[i]->setText(text(QString::fromUtf8(captions[i])));
    }
    findChild<QPushButton*>("cmdOK")->setText(text(QString::fromUtf8("确定(&O)")));
    findChild<QPushButton*>("cmdCancel")->setText(text(QString::fromUtf8("取消(&C)")));
}

std::string BillFilterWindow::SelectPage() const {
    std::string pages = ",";
    for (int i = 0; i < 3; ++i) {
        if (m_pages[i]->isChecked()) {
            pages += std::to_string(i + 1) + ",";
        }
    }
    return pages;
}

void BillFilterWindow::SetSelectPage(const std::string& pages) {
    for (int i = 0; i < 3; ++i) {
        m_pages[i]->setChecked(pages.find("," + std::to_string(i + 1) + ",") != std::string::npos);
    }
}

QCheckBox* BillFilterWindow::Page(int n) const {
    return n >= 1 && n <= 3 ? m_pages[n - 1] : nullptr;
}
