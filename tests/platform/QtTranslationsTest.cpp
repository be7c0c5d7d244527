// Qt's own texts follow the user's language: Qt's translations for simplified and traditional
// Chinese, Qt's English for any other language, also after a Chinese one.
#include "platform/ui/QtTranslations.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

std::string CancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().remove('&').toStdString();
}

TEST(QtTranslationsTest, StandardButtonsFollowTheLanguage) {
    struct Case {
        const char* language;
        bool translated;
        const char* cancel;
    };
    const Case cases[] = {
        {"CHS", true, "取消"}, {"EN", false, "Cancel"}, {"cht", true, "取消"},
        {"CHS", true, "取消"}, {"", false, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(QtTranslations::Install(c.language), c.translated);
        EXPECT_EQ(CancelText(), c.cancel);
    }
}

} // namespace
