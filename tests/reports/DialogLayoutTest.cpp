// The filter dialogs laid out from their design sizes in the user's font, shown offscreen:
// every code, order and date box is as wide as its design width scaled to the font, and a
// full item code shows whole, in Chinese and in English.
#include "core/MMTS.h"
#include "platform/suite/ShareProps.h"
#include "reports/frame/FilterForm.h"
#include "reports/materialplan/frmFirter409.h"
#include "reports/taskorder/frmFilter400.h"
#include "reports/taskorder/frmFilter401.h"
#include "reports/taskorder/frmFirter405.h"
#include "tests/reports/ReportRunSupport.h"
#include "tests/reports/Rpt409Fixture.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The width a line edit leaves for its text: its frame and the edit's own margins off.
int TextRoom(QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    return text.width() - margins.left() - margins.right() - 4; // the edit's 2-pixel margins
}

class DialogLayout : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        reportrun::RegisterRunClasses();
        m_path = (TestProcessFolder() / "dialog-layout.db").string();
        CreateRpt409Database(m_path);
        ShareProps::Publish("PropsString", "Data={Provider=SQLite;Data Source=" + m_path +
                                               "};UserID=16394;UserName=demo;SubID=CJ;Language=" +
                                               GetParam());
        ShareProps::Publish("AcctName", "demo");
        ResetTextServices(); // the language is read again
    }
    void TearDown() override {
        ShareProps::ClearAll();
        ResetTextServices();
    }
    std::string m_path;
};

TEST_P(DialogLayout, BoxesTakeTheirDesignWidthsInTheUsersFont) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FilterForm>()> make;
        int boxTwips;
        int pickerTwips;
    };
    const Case cases[] = {
        {"issue variance", [] { return std::make_unique<frmFilter400>(); }, 1515, 1845},
        {"execution detail", [] { return std::make_unique<frmFilter401>(); },
         FilterForm::kBoxTwips, FilterForm::kDatePickerTwips},
        {"execution summary",
         [] {
             auto dialog = std::make_unique<frmFirter405>();
             dialog->SetRptID(405);
             return dialog;
         },
         FilterForm::kBoxTwips, FilterForm::kDatePickerTwips},
        {"work in process",
         [] {
             auto dialog = std::make_unique<frmFirter409>();
             dialog->SetRptID(166);
             dialog->SetSubID("CJ");
             dialog->SetStatusValue(1);
             dialog->SetNeedGroup(false);
             return dialog;
         },
         FilterForm::kBoxTwips, FilterForm::kDatePickerTwips},
    };
    const QString code = QStringLiteral("01.01.0019");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FilterForm> dialog = c.make();
        int boxes = 0;
        QTimer::singleShot(0, dialog.get(), [&] {
            for (QLineEdit* box : dialog->findChildren<QLineEdit*>()) {
                const QString name = box->objectName();
                if (!name.startsWith("txtItem(") && !name.startsWith("txtBillNo(")) {
                    continue;
                }
                ++boxes;
                SCOPED_TRACE(name.toStdString());
                EXPECT_GE(box->width(), FilterForm::DesignPixels(c.boxTwips, box->font()));
                EXPECT_GE(TextRoom(box), box->fontMetrics().horizontalAdvance(code));
            }
            for (QDateEdit* picker : dialog->findChildren<QDateEdit*>()) {
                SCOPED_TRACE(picker->objectName().toStdString());
                EXPECT_GE(picker->width(), FilterForm::DesignPixels(c.pickerTwips, picker->font()));
            }
            dialog->reject();
        });
        dialog->ShowModal();
        EXPECT_GE(boxes, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogLayout, ::testing::Values("CHS", "EN"));

} // namespace
