// Reading PO catalogues: strings, escapes, entry boundaries, entries that are not
// translations, and malformed text.
#include "platform/automation/AutomationError.h"
#include "platform/suite/PoCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Returns the stored translation, or nullptr when the id is not a translation in this catalogue.
const std::string* Lookup(const PoCatalogue& c, const std::string& id) {
    return c.Find(id);
}

// Adjacent quoted lines join into one string. The escapes \x41 and \101 both give 'A'. Blanks and
// tabs around keywords and after strings are skipped, while blanks inside the quotes are kept.
TEST(CataloguePoTest, ReadsEscapesAndMultiLineStrings) {
    const PoCatalogue c = PoCatalogue::Parse(R"po(# comment
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: a reference
msgid "引号\"与\\反斜杠"
msgstr "quote \" and \\ backslash"

msgid ""
"第一行\n"
"第二行"
msgstr ""
"line one\n"
"line two"

msgid "制表"
msgstr "a\tb\x41\101\?"

msgid  "空白"	
   msgstr   "  padded  "  
)po");
    // The header entry, whose msgid is empty, is not counted, so four entries give a count of 4.
    EXPECT_EQ(c.Count(), 4u);
    ASSERT_NE(Lookup(c, "引号\"与\\反斜杠"), nullptr);
    EXPECT_EQ(*Lookup(c, "引号\"与\\反斜杠"), "quote \" and \\ backslash");
    ASSERT_NE(Lookup(c, "第一行\n第二行"), nullptr);
    EXPECT_EQ(*Lookup(c, "第一行\n第二行"), "line one\nline two");
    EXPECT_EQ(*Lookup(c, "制表"), "a\tbAA?");
    EXPECT_EQ(*Lookup(c, "空白"), "  padded  ");
}

// Lines starting "#~" are read as comments, so the obsolete entry never appears. The header, the
// empty msgstr, the fuzzy entry and the entry with a msgctxt are all dropped. That leaves only
// "标记" and "合计" as translations.
TEST(CataloguePoTest, HeaderUntranslatedFuzzyAndContextEntriesAreNotTranslations) {
    const PoCatalogue c = PoCatalogue::Parse("msgid \"\"\n"
                                             "msgstr \"Language: en\\n\"\n"
                                             "\n"
                                             "msgid \"未译\"\n"
                                             "msgstr \"\"\n"
                                             "#, fuzzy\n"
                                             "msgid \"模糊\"\n"
                                             "msgstr \"Fuzzy\"\n"
                                             "#, c-format\n"
                                             "msgid \"标记\"\n"
                                             "msgstr \"Flagged\"\n"
                                             "msgctxt \"menu\"\n"
                                             "msgid \"保存\"\n"
                                             "msgstr \"Save (menu)\"\n"
                                             "#~ msgid \"旧\"\n"
                                             "#~ msgstr \"Old\"\n"
                                             "msgid \"合计\"\r\n"
                                             "msgstr \"Total\"\r\n");
    EXPECT_EQ(Lookup(c, ""), nullptr);
    EXPECT_EQ(Lookup(c, "未译"), nullptr);
    EXPECT_EQ(Lookup(c, "模糊"), nullptr);
    EXPECT_EQ(Lookup(c, "保存"), nullptr);
    EXPECT_EQ(Lookup(c, "旧"), nullptr);
    ASSERT_NE(Lookup(c, "标记"), nullptr);
    EXPECT_EQ(*Lookup(c, "标记"), "Flagged"); // a flag other than fuzzy changes nothing
    ASSERT_NE(Lookup(c, "合计"), nullptr);
    EXPECT_EQ(*Lookup(c, "合计"), "Total"); // CR LF line ends
    EXPECT_EQ(c.Count(), 2u);
}

// msgstr[0] is the one kept. After the plural forms, the next msgid starts a new entry in the
// usual way.
TEST(CataloguePoTest, PluralEntriesGiveTheirFirstForm) {
    const PoCatalogue c = PoCatalogue::Parse("msgid \"件\"\n"
                                             "msgid_plural \"件们\"\n"
                                             "msgstr[0] \"piece\"\n"
                                             "msgstr[1] \"pieces\"\n"
                                             "msgid \"后\"\nmsgstr \"after\"\n");
    EXPECT_EQ(*Lookup(c, "件"), "piece");
    EXPECT_EQ(*Lookup(c, "后"), "after");
}

// The UTF-8 byte order mark in front of the first keyword is ignored.
TEST(CataloguePoTest, ByteOrderMarkIsSkipped) {
    const PoCatalogue c = PoCatalogue::Parse("\xEF\xBB\xBFmsgid \"无\"\nmsgstr \"None\"\n");
    ASSERT_NE(Lookup(c, "无"), nullptr);
    EXPECT_EQ(*Lookup(c, "无"), "None");
}

TEST(CataloguePoTest, MalformedTextRaisesWithTheLine) {
    struct Case {
        const char* text;
        const char* line; // "line N" expected in the description
        const char* what;
    };
    const Case cases[] = {
        {"msgid \"a\nmsgstr \"b\"\n", "line 1", "unterminated string"},
        {"msgid \"a\"\nmsgstr \"b\\q\"\n", "line 2", "unknown escape"},
        {"msgid \"a\"\nmsgstr \"b\" x\n", "line 2", "text after the closing quote"},
        {"msgstr \"b\"\n", "line 1", "msgstr without a msgid"},
        {"\"loose\"\n", "line 1", "no keyword"},
        {"msgid \"a\"\n", "line 1", "entry without msgstr"},
        {"msgid \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n", "line 2", "msgid inside an entry"},
        {"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", "line 3", "msgstr without a msgid"},
        {"msgid \"a\"\nmsgstr[0] \"b\"\n", "line 2", "msgstr[n] without msgid_plural"},
        {"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr \"b\"\n", "line 3", "needs an index"},
        {"msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"a\"\nmsgstr \"c\"\n", "line 4", "defined twice"},
        {"msgid\nmsgstr \"b\"\n", "line 1", "without a string"},
        {"msgtxt \"a\"\n", "line 1", "unknown keyword"},
        {"msgid \"a\"\nmsgstr \"\\x\"\n", "line 2", "bad \\x escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // The second argument is the name that appears in error descriptions.
            PoCatalogue::Parse(c.text, "t.po");
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.Number(), 321);
            EXPECT_NE(e.Description().find("t.po " + std::string(c.line) + ":"), std::string::npos)
                << e.Description();
            EXPECT_NE(e.Description().find(c.what), std::string::npos) << e.Description();
        }
    }
}

// Load reads the file from disk. A missing file raises FileNotFound, and the description names
// that file.
TEST(CataloguePoTest, LoadReadsAFileAndReportsAMissingOne) {
    const auto folder = std::filesystem::temp_directory_path() / "norv-catalogue-po-test";
    std::filesystem::create_directories(folder);
    const auto file = folder / "x.en.po";
    std::ofstream(file) << "msgid \"车间\"\nmsgstr \"Workshop\"\n";
    EXPECT_EQ(*PoCatalogue::Load(file).Find("车间"), "Workshop");
    try {
        PoCatalogue::Load(folder / "absent.po");
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::FileNotFound);
        EXPECT_NE(e.Description().find("absent.po"), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
