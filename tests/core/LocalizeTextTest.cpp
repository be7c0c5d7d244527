// Texts in the user's language: spacing, padding, compound texts, the never-raise rule and the
// error a caller is handling, message templates and the text of the system's message box.
#include "CoreFakes.h"

#include "core/MMTS.h"

namespace {

class LocalizeTextTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        UseFakeLoader();
        host.SetContext("UserID=1;Language=CHS");
    }
};

TEST_F(LocalizeTextTest, SpacesAroundTheKeyArePutBackAroundTheText) {
    struct Case {
        const char* source;
        const char* lookedUp; // nullptr: no lookup result is used
        const char* result;
    };
    const Case cases[] = {
        {"  方案：", "方案：", "  方案：@CHS"},
        {"方案：  ", "方案：", "方案：@CHS  "},
        {" 合计 ", "合计", " 合计@CHS "},
        {"   ", "", "@CHS   "}, // spaces only: empty key, spaces kept behind
        {"", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.source + "]");
        loader.asked.clear();
        EXPECT_EQ(LocalizeText(c.source, 0), c.result);
        if (c.lookedUp) {
            ASSERT_FALSE(loader.asked.empty());
            EXPECT_EQ(loader.asked.back(), c.lookedUp);
        }
    }
}

TEST_F(LocalizeTextTest, LoaderIsSetToTheResourceSetAndLanguage) {
    loader.resFileBaseName = "Other";
    loader.languageID = "XX";
    LocalizeText("合计");
    EXPECT_EQ(loader.resFileBaseName, "NorvManufacture");
    EXPECT_EQ(loader.languageID, "CHS");
    // Another user of the loader changes it; the next lookup puts it right again.
    loader.languageID = "EN";
    EXPECT_EQ(LocalizeText("合计"), "合计@CHS");
}

TEST_F(LocalizeTextTest, PaddingOnlyForExactlyEnglish) {
    struct Case {
        const char* language;
        long pad;
        const char* source;
        const char* result;
    };
    const Case cases[] = {
        {"en", 0, "数量", "数量@en"},    {"en", 1, "数量", " 数量@en"},
        {"en", 2, "数量", "数量@en "},   {"en", 3, "数量", " 数量@en "},
        {"en", 3, " 数量", " 数量@en "}, {"en", 3, "数量  ", " 数量@en  "},
        {"en", 4, "数量", "数量@en"},    {"EN", 3, "数量", "数量@EN"},
        {"CHS", 3, "数量", "数量@CHS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " pad " + std::to_string(c.pad));
        ResetTextServices();
        host.SetContext(std::string("Language=") + c.language);
        EXPECT_EQ(LocalizeText(c.source, c.pad), c.result);
    }
}

TEST_F(LocalizeTextTest, CompoundTextLooksUpMarkedPiecesOnly) {
    loader.texts = {{"数量", "Qty"}, {"单位", "Unit"}};
    EXPECT_EQ(LocalizeText("~$~数量^|^：^|^~$~单位", 0), "Qty：Unit");
    EXPECT_EQ(LocalizeCompound("~$~数量^|^ x ^|^^|^~$~单位"), "Qty x Unit");
    EXPECT_EQ(LocalizeText("~$~ 数量 ^|^", 0), " Qty ");
    // Without the separator the marker is an ordinary character of the key.
    EXPECT_EQ(LocalizeText("~$~数量", 0), "~$~数量@CHS");
}

TEST_F(LocalizeTextTest, FailingLookupGivesTheTextBackAndLeavesTheCallersErrorPending) {
    loader.fail = true;
    const AutomationError original(3021, "no current record", "NorvShopRpt.Rpt401.Query");
    try {
        throw original;
    } catch (const AutomationError& pending) {
        EXPECT_EQ(LocalizeText("  合计 ", 3), "  合计 ");
        EXPECT_EQ(LocalizeText("~$~合计^|^：", 0), "合计："); // a failing piece stays as written
        EXPECT_EQ(pending.Number(), 3021);
        EXPECT_EQ(pending.Description(), "no current record");
        EXPECT_EQ(pending.Source(), "NorvShopRpt.Rpt401.Query");
        // The handler can still pass on the very error it caught.
        try {
            throw;
        } catch (const AutomationError& again) {
            EXPECT_EQ(&again, &pending);
        }
    }
}

TEST_F(LocalizeTextTest, NeverRaisesWhateverFails) {
    ClassRegistry::Instance().Unregister("NorvResLoader.Loader");
    EXPECT_EQ(LocalizeText("合计"), "合计");

    ResetTextServices();
    UseFakeLoader();
    host.SetContext(""); // no language in the context, and no language component either
    EXPECT_EQ(LocalizeText("合计"), "合计");

    host.failure = std::make_unique<AutomationError>(5, "broken host");
    EXPECT_EQ(LocalizeText("合计"), "合计");
}

TEST_F(LocalizeTextTest, LanguageComesFromTheContextElseTheLanguageComponentAndIsKept) {
    int created = 0;
    m_fakes.Add("NorvLangInfo.LangInfo", [&created] {
        ++created;
        auto info = std::make_shared<FakeObject>("LangInfo");
        info->Property("CurrentLanguage", [] { return Variant("cht"); });
        return info;
    });
    host.SetContext("UserID=1");
    EXPECT_EQ(LocalizeText("合计"), "合计@cht");
    EXPECT_EQ(created, 1);
    // Kept for the process: a later context language is not read again.
    host.SetContext("UserID=1;Language=en");
    EXPECT_EQ(LocalizeText("合计"), "合计@cht");
    EXPECT_EQ(created, 1);
}

TEST_F(LocalizeTextTest, FormatTextLocalisesTheTemplateThenFillsIt) {
    loader.texts = {{"%1错误，可能含有非法字符:%2，请重新输入！", "%1 is wrong (%2)"}};
    EXPECT_EQ(FormatText("%1错误，可能含有非法字符:%2，请重新输入！", "Item", "'"),
              "Item is wrong (')");
    EXPECT_EQ(FormatText("第%1行共%2条", 3, 4.5), "第3行共4.5条@CHS");
}

TEST_F(LocalizeTextTest, InfoBoxHasTheSystemsForm) {
    loader.texts = {{"岚鹭提示", "Prompt"}};
    ShowInfoBox("hello");
    ASSERT_EQ(prompter->Messages().size(), 1u);
    EXPECT_EQ(prompter->Last().prompt, "hello");
    EXPECT_EQ(prompter->Last().title, "Prompt");
    EXPECT_EQ(prompter->Last().Icon(), MsgBoxStyle::Information);
    EXPECT_EQ(prompter->Last().Buttons(), MsgBoxStyle::OKOnly);
}

} // namespace
