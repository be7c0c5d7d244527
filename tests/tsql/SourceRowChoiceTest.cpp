#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tsql/native/SourceRowChoice.h"

using namespace tsql;
using namespace tsql::native;

namespace {

// Of two rows offered for one slot, the second replaces the first only when its keys come
// later as SQLite sorts them with the binary collation: NULL first, numbers by value whatever
// their kind, texts after numbers and byte by byte; the first key decides, ties go on.
TEST(SourceRowChoiceTest, ALaterRowReplacesTheKeptOneOnlyWhenItsKeysComeLater) {
    std::string abcLower = "abc", abcUpper = "ABC", abcShort = "ab", bee = "b";
    struct Case {
        const char* what;
        std::vector<SqlValue> first, second;
        bool replaces;
    };
    const std::vector<Case> cases = {
        {"a greater rowid", {SqlValue::Int(3)}, {SqlValue::Int(7)}, true},
        {"a smaller rowid", {SqlValue::Int(7)}, {SqlValue::Int(3)}, false},
        {"rowids past 2^53",
         {SqlValue::Int(9007199254740992)},
         {SqlValue::Int(9007199254740993)},
         true},
        {"NULL (a left join's missing row) before any number",
         {SqlValue::Null()},
         {SqlValue::Int(-5)},
         true},
        {"a number before NULL", {SqlValue::Int(1)}, {SqlValue::Null()}, false},
        {"an integer against a larger real", {SqlValue::Int(2)}, {SqlValue::Real(2.5)}, true},
        {"an integer equal to a real: a tie", {SqlValue::Int(2)}, {SqlValue::Real(2.0)}, false},
        {"a text after every number", {SqlValue::Real(1e300)}, {SqlValue::Text(abcShort)}, true},
        {"lower case after upper case, byte by byte",
         {SqlValue::Text(abcUpper)},
         {SqlValue::Text(abcLower)},
         true},
        {"upper case before lower case",
         {SqlValue::Text(abcLower)},
         {SqlValue::Text(abcUpper)},
         false},
        {"a longer text after its prefix",
         {SqlValue::Text(abcShort)},
         {SqlValue::Text(abcLower)},
         true},
        {"the same keys: the first stays",
         {SqlValue::Int(4), SqlValue::Text(bee)},
         {SqlValue::Int(4), SqlValue::Text(bee)},
         false},
        {"the first key decides before the second",
         {SqlValue::Int(4), SqlValue::Text(bee)},
         {SqlValue::Int(5), SqlValue::Text(abcShort)},
         true},
        {"a tie on the first key goes to the second",
         {SqlValue::Int(4), SqlValue::Text(abcLower)},
         {SqlValue::Int(4), SqlValue::Text(bee)},
         true},
        {"a tie on the first key, the second smaller",
         {SqlValue::Int(4), SqlValue::Text(bee)},
         {SqlValue::Int(4), SqlValue::Text(abcLower)},
         false},
    };
    for (const Case& c : cases) {
        SourceRowChoice choice(c.first.size());
        EXPECT_TRUE(choice.Offer(0, c.first.data())) << c.what << ": a new slot takes any row";
        EXPECT_EQ(choice.Offer(0, c.second.data()), c.replaces) << c.what;
    }
}

// The keys kept are copies: a text offered may be gone when the next row comes, and slots
// keep their own keys.
TEST(SourceRowChoiceTest, KeptTextsOutliveTheValuesOfferedAndSlotsStayApart) {
    SourceRowChoice choice(1);
    {
        std::string text = "m";
        const SqlValue key = SqlValue::Text(text);
        EXPECT_TRUE(choice.Offer(0, &key));
        text = "a"; // the offered bytes change: the kept key must not
    }
    const SqlValue k = SqlValue::Text("k");
    const SqlValue n = SqlValue::Text("n");
    const SqlValue one = SqlValue::Int(1);
    EXPECT_FALSE(choice.Offer(0, &k));
    EXPECT_TRUE(choice.Offer(1, &one));
    EXPECT_EQ(choice.Count(), 2u);
    EXPECT_TRUE(choice.Offer(0, &n));
    EXPECT_FALSE(choice.Offer(0, &k));
    // A slot whose number gave way to a text, which a later text replaces.
    const SqlValue zero = SqlValue::Int(0);
    EXPECT_FALSE(choice.Offer(1, &zero));
    EXPECT_TRUE(choice.Offer(1, &k));
    EXPECT_FALSE(choice.Offer(1, &one));
    EXPECT_TRUE(choice.Offer(1, &n));
}

} // namespace
