// The Qt message and input boxes: what the user sees and which answer comes back.
#include "platform/ui/QtPrompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the modal window once it is shown.
void WhenModalShown(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

TEST(QtPrompterTest, MessageBoxShowsIconTitleAndReturnsTheButton) {
    QtPrompter prompter;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModalShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            ADD_FAILURE() << "no message box";
            w->close();
            return;
        }
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    const int answer = prompter.MsgBox("删除方案？\r\n第二行",
                                       MsgBoxStyle::YesNo | MsgBoxStyle::Question, "岚鹭提示");
    EXPECT_EQ(answer, MsgBoxResult::No);
    EXPECT_EQ(text, QString::fromUtf8("删除方案？\n第二行"));
    EXPECT_EQ(title, QString::fromUtf8("岚鹭提示"));
    EXPECT_EQ(icon, QMessageBox::Question);

    WhenModalShown([&](QWidget* w) {
        icon = qobject_cast<QMessageBox*>(w)->icon();
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(prompter.MsgBox("x", MsgBoxStyle::Information, "t"), MsgBoxResult::OK);
    EXPECT_EQ(icon, QMessageBox::Information);
}

TEST(QtPrompterTest, InputBoxGivesTheTextOrEmptyOnCancel) {
    QtPrompter prompter;
    WhenModalShown([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        if (!dialog) {
            ADD_FAILURE() << "no input dialog";
            w->close();
            return;
        }
        EXPECT_EQ(dialog->textValue(), QString::fromUtf8("默认"));
        dialog->setTextValue(QString::fromUtf8("新方案"));
        dialog->accept();
    });
    EXPECT_EQ(prompter.InputBox("方案名称", "t", "默认"), "新方案");
    WhenModalShown([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(prompter.InputBox("方案名称", "t", "默认"), "");
}

} // namespace
