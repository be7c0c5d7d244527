// Reading the host context: the two parsers of the context string, the shared property and
// the module of the context.
#include "CoreFakes.h"

#include "core/MMTS.h"
#include "core/MParse.h"
#include "core/MRpt.h"

namespace {

// One row of the grammar table: a context string, a key, the walker's value for it, and whether
// and with what value the collection parser holds it.
struct GrammarCase {
    const char* context;
    const char* key;
    // An empty string here stands for both a missing key and an empty value, as the rows for
    // "A=1;;B=2" and "A=;B=2" show.
    const char* walkValue; // GetPropsValue
    // When false, the row expects GetParsedValue to raise AutomationError, and parsedValue is not
    // read.
    bool parsedHasKey;     // ParsePropsString + GetParsedValue
    const char* parsedValue;
};

// The grammar of the context string, read by the walker and by the collection parser.
const GrammarCase kGrammar[] = {
    {"A=1; b = {x;y=2} z ;C=3", "A", "1", true, "1"},
    {"A=1; b = {x;y=2} z ;C=3", "B", "x;y=2", true, "x;y=2"},
    {"A=1; b = {x;y=2} z ;C=3", "C", "3", true, "3"},
    {"A=1; b = {x;y=2} z ;C=3", "a", "1", true, "1"},
    {"A=1;;B=2", "B", "", false, ""},
    {"A=1;;B=2", ";B", "2", true, "2"},
    {"A=1;B;C=3", "C", "", false, ""},
    {"A=1;B;C=3", "B;C", "3", true, "3"},
    {"A=;B=2", "A", "", true, ""},
    {"A=;B=2", "B", "2", true, "2"},
    {"K={abc;L=1", "K", "abc;L=1", true, "abc;L=1"},
    {"K={abc;L=1", "L", "", false, ""},
    {"  UserID = 7 ;SubID= cj", "userid", "7", true, "7"},
    {"UserID=7;SubID=CJ;", "SUBID", "CJ", true, "CJ"},
    {"Data={Provider=x;Data Source=y};UserID=3", "UserID", "3", true, "3"},
    {"Data={Provider=x;Data Source=y};UserID=3", "data", "Provider=x;Data Source=y", true,
     "Provider=x;Data Source=y"},
    {"X=a=b;Y=2", "X", "a=b", true, "a=b"},
    {"", "SubID", "", false, ""},
};

// Adds nothing to CoreTest; the tests drive its host object by setting the context string, the
// properties and a failure to raise.
class HostContextTest : public CoreTest {};

TEST_F(HostContextTest, GrammarIsReadAlikeByTheWalkerAndTheParser) {
    for (const auto& c : kGrammar) {
        // All rows run in one test, so the trace names the row behind any failure.
        SCOPED_TRACE(std::string("context [") + c.context + "] key [" + c.key + "]");
        host.SetContext(c.context);
        // Trace: in "A=1;;B=2" the text between the first ';' and the '=' is ";B", so the key is
        // ";B" and plain "B" is absent in both readers.
        EXPECT_EQ(GetPropsValue(c.key), c.walkValue);
        // ASSERT ends the whole test, not only this row, if the parse reports failure.
        ASSERT_TRUE(ParsePropsString(c.context));
        if (c.parsedHasKey) {
            EXPECT_EQ(GetParsedValue(c.key), c.parsedValue);
        } else {
            EXPECT_THROW(GetParsedValue(c.key), AutomationError);
        }
    }
}

TEST_F(HostContextTest, DuplicateKeyFirstWinsInTheWalkerAndRaisesInTheParser) {
    host.SetContext("UserID=1;userid=2");
    EXPECT_EQ(GetPropsValue("UserID"), "1");
    try {
        // The parser stores pairs in order and stops at "userid", whose key matches "UserID"
        // regardless of case.
        ParsePropsString("A=0;UserID=1;userid=2;B=3");
        FAIL() << "a duplicate key must raise";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::DuplicateKey);
    }
    // The pairs before the duplicate stay in the new collection; those after it are not read.
    EXPECT_EQ(GetParsedValue("A"), "0");
    EXPECT_EQ(GetParsedValue("USERID"), "1");
    // B comes after the duplicate, so it was never stored and the lookup raises.
    EXPECT_THROW(GetParsedValue("B"), AutomationError);
}

TEST_F(HostContextTest, SplitFirstLeavesTheRestInTheText) {
    std::string text = "keyXXvalueXXmore";
    // Only the first delimiter is cut: "key" is returned, and the text keeps everything after that
    // "XX".
    EXPECT_EQ(SplitFirst(text, "xx"), "key"); // the delimiter is found in any case
    EXPECT_EQ(text, "valueXXmore");
    // With no delimiter the whole text is returned and the text is left empty; an empty text then
    // gives an empty result.
    EXPECT_EQ(SplitFirst(text, "?"), "valueXXmore");
    EXPECT_EQ(text, "");
    EXPECT_EQ(SplitFirst(text, "X"), "");
    EXPECT_EQ(text, "");
}

TEST_F(HostContextTest, EveryReaderAsksTheHostAgain) {
    host.SetContext("Language=CHS");
    EXPECT_EQ(GetPropsValue("Language"), "CHS");
    host.SetContext("Language=EN");
    EXPECT_EQ(GetPropsValue("Language"), "EN");
    // GetAcctName reads the AcctName property from the host, not from the context string.
    host.props["AcctName"] = Variant("演示账套");
    EXPECT_EQ(GetAcctName(), "演示账套");
}

TEST_F(HostContextTest, UnreadableContextGivesEmptyValuesButRaisesForTheString) {
    host.failure = std::make_unique<AutomationError>(70, "Permission denied", "ShareProps");
    // The walker turns the host's error into an empty value, while GetPropsString passes the error
    // on.
    EXPECT_EQ(GetPropsValue("UserID"), "");
    EXPECT_THROW(GetPropsString(), AutomationError);

    host.failure.reset();
    // With the property gone, GetPropsString raises InvalidUseOfNull instead of returning an empty
    // string.
    host.props.erase("PropsString"); // a Null property
    try {
        GetPropsString();
        FAIL() << "a Null context must raise";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::InvalidUseOfNull);
    }
}

TEST_F(HostContextTest, PropertyErrorIsPassedOnWithTheReadersName) {
    host.failure = std::make_unique<AutomationError>(1001, "store offline", "Quenta.ShareProps");
    try {
        GetConnectionProperty("PropsString");
        FAIL() << "expected an error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), 1001);
        EXPECT_EQ(e.Description(), "store offline");
        // Number and description pass through unchanged; the source gains the reader's name and CR
        // LF in front, so "Quenta.ShareProps" becomes its second line.
        EXPECT_EQ(e.Source(), "NorvShopRpt.MMTS.GetConnectionProperty\r\nQuenta.ShareProps");
    }
}

TEST_F(HostContextTest, MissingSharePropsComponentIsPassedOnToo) {
    ClassRegistry::Instance().Unregister("Quenta.ShareProps");
    try {
        GetPropsString();
        FAIL() << "expected an error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::CannotCreateObject);
        // rfind from position 0 checks only that the source begins with the reader's name and CR
        // LF.
        EXPECT_EQ(e.Source().rfind("NorvShopRpt.MMTS.GetConnectionProperty\r\n", 0), 0u);
    }
}

TEST_F(HostContextTest, ObjectPropertyComesBackAsTheObject) {
    auto object = std::make_shared<FakeObject>("Connection");
    host.props["Cnn"] = Variant(ObjectRef(object));
    EXPECT_EQ(GetConnectionProperty("Cnn").ToObject(), object);
}

TEST_F(HostContextTest, LoadSubIDStoresTheModuleOrKeepsTheOldOne) {
    g_sSubID = "before";
    // The spaces around SUBC are trimmed before the value is stored.
    host.SetContext("UserID=1;SubID= SUBC ;Language=CHS");
    LoadSubID();
    EXPECT_EQ(g_sSubID, "SUBC");

    host.SetContext("UserID=1;Language=CHS");
    EXPECT_THROW(LoadSubID(), AutomationError);
    EXPECT_EQ(g_sSubID, "SUBC");

    host.SetContext("SubID=CJ;subid=REPM");
    // A duplicate SubID raises here, unlike the walker's first-wins reading; like the missing and
    // empty cases, it leaves the old value in place.
    EXPECT_THROW(LoadSubID(), AutomationError);
    EXPECT_EQ(g_sSubID, "SUBC");

    host.SetContext("");
    EXPECT_THROW(LoadSubID(), AutomationError);
    EXPECT_EQ(g_sSubID, "SUBC");
}

TEST_F(HostContextTest, UserIDIsAWholeNumber) {
    // GetUserID reads the parsed collection, and each parse replaces that collection; the spaces
    // around 16394 are accepted.
    ParsePropsString("UserID= 16394 ;UserName=李明");
    EXPECT_EQ(GetUserID(), 16394);
    ParsePropsString("UserID=abc");
    // A value that is not a whole number raises, and so does a missing key.
    EXPECT_THROW(GetUserID(), AutomationError);
    ParsePropsString("UserName=李明");
    EXPECT_THROW(GetUserID(), AutomationError);
}

} // namespace
