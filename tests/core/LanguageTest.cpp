// A report's texts in the language of the host context, through the suite's resource loader
// and the shipped catalogues.
#include "CoreFakes.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/suite/LanguageClasses.h"
#include "platform/suite/ResLoader.h"

namespace {

class LanguageTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        RegisterLanguageClasses();
        m_fakes.Track("NorvResLoader.Loader");
        m_fakes.Track("NorvLangInfo.LangInfo");
        ResLoader::SetCatalogueFolder(std::filesystem::path(NORV_SOURCE_DIR) / "demo/share/lang");
    }
    void TearDown() override {
        ResLoader::SetCatalogueFolder({});
        CoreTest::TearDown();
    }
    // The texts as a user of that language sees them (a new session of the host each time).
    std::string In(const std::string& language, const std::string& text, long pad = 0) {
        ResetTextServices();
        host.SetContext("UserID=16394;SubID=CJ;Language=" + language);
        return LocalizeText(text, pad);
    }
};

TEST_F(LanguageTest, TextsFollowTheContextsLanguage) {
    EXPECT_EQ(In("CHS", "岚鹭提示"), "岚鹭提示");
    EXPECT_EQ(In("CHT", "岚鹭提示"), "嵐鷺提示");
    EXPECT_EQ(In("EN", "岚鹭提示"), "Lanlu Prompt");
    EXPECT_EQ(In("cht", "  过滤条件"), "  過濾條件");
    EXPECT_EQ(In("en", "过滤条件", 3), " Filter criteria ");
    // A text the catalogue lacks comes back as written.
    EXPECT_EQ(In("EN", "没有这个词条"), "没有这个词条");
}

TEST_F(LanguageTest, MessagesAndTemplatesInEnglish) {
    ResetTextServices();
    host.SetContext("UserID=16394;Language=EN");
    ShowInfoBox(LocalizeText("读取中间层数据出现错误！"));
    EXPECT_EQ(prompter->Last().title, "Lanlu Prompt");
    EXPECT_EQ(prompter->Last().prompt,
              "An error occurred while reading data from the middle tier!");
    const std::string check = FormatText("%1错误，可能含有非法字符:%2，请重新输入！", "X", "'");
    EXPECT_NE(check.find("X"), std::string::npos);
    EXPECT_NE(check.find("'"), std::string::npos);
    EXPECT_EQ(check.find("错误"), std::string::npos);
}

TEST_F(LanguageTest, LanguageComponentAnswersWhenTheContextHasNone) {
    ResetTextServices();
    host.SetContext("UserID=16394");
    const std::string saved = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(LocalizeText("岚鹭提示"), "嵐鷺提示");
    if (saved.empty()) {
        ::unsetenv("LC_ALL");
    } else {
        ::setenv("LC_ALL", saved.c_str(), 1);
    }
}

} // namespace
