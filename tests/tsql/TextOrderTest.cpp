// The order of texts under the TSQL collation is one total order, the same for SQLite's
// collation, the loadable extension (both call TextOrder::Compare), the in-memory sort and the
// in-memory keys of groups and joins (TextDictionary::Fold): a sort or an index built on it
// cannot see a < b, b < c and c < a, and two texts are equal exactly when their folded forms
// are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tsql/SqlFunctions.h"
#include "platform/tsql/TextOrder.h"
#include "platform/tsql/native/TextDictionary.h"

namespace {

using tsql::TextOrder;

int Sign(int c) {
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int Compare(const std::string& a, const std::string& b) {
    return Sign(TextOrder::Compare(a.data(), static_cast<int>(a.size()), b.data(),
                                   static_cast<int>(b.size())));
}

std::string Folded(const std::string& s) {
    std::string out;
    tsql::native::TextDictionary::Fold(s, out);
    return out;
}

// Mixed scripts, cases, accents and trailing blanks, and bytes that are no UTF-8 (a character
// cut short, a stray continuation byte, an overlong form, an encoded surrogate), which a
// database may still hold.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = {
        "", " ", "a", "A", "a ", "ab", "AB", "b", "z", "0", "_", "~", "\t",
        "üa", "ÜA", "ü李", "Ü李", "üb", "ü", "Ü", "u", "ua", "uA", "é", "É", "e", "éa", "Éz",
        "e李", "ä", "Ä", "李", "李a", "李A", "李 ", "李子", "钢板", "不锈钢板", "钢", "钢A",
        "Болт", "болт", "бо", "Бz", "αβ", "ΑΒ", "Ω", "ＡＢ", "ａｂ", "Ÿ", "ÿ", "Ŀ", "ŀ",
        "€", "😀", "😀a", "a😀", "·", "ｚ", "\xE6\x9D", "\xE6\x9D" "a", "\xE6", "\x80",
        "a\x80", "a\xC3", "\xC3" "A", "\xC0\x81", "\xED\xB2\x80", "\xF4\x90\x80\x80", "\xFF",
        "P01", "P01(小计)", "p01(小計)", "P02"};
    return texts;
}

TEST(TextOrder, IsOneTotalOrderConsistentWithEquality) {
    const std::vector<std::string>& texts = Texts();
    const size_t n = texts.size();
    std::vector<std::vector<int>> c(n, std::vector<int>(n));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            c[i][j] = Compare(texts[i], texts[j]);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            ASSERT_EQ(c[i][j], -c[j][i]) << "'" << texts[i] << "' against '" << texts[j] << "'";
            ASSERT_EQ(c[i][j] == 0, Folded(texts[i]) == Folded(texts[j]))
                << "'" << texts[i] << "' against '" << texts[j] << "'";
            for (size_t k = 0; k < n; ++k) {
                if (c[i][j] <= 0 && c[j][k] <= 0) {
                    ASSERT_LE(c[i][k], 0) << "'" << texts[i] << "' <= '" << texts[j] << "' <= '"
                                          << texts[k] << "'";
                    if (c[i][j] < 0 || c[j][k] < 0) {
                        ASSERT_LT(c[i][k], 0) << "'" << texts[i] << "' < '" << texts[k] << "'";
                    }
                }
            }
        }
    }
}

// LIKE's ranges order single characters as texts of one character are ordered.
TEST(TextOrder, OrdersCharactersAsItOrdersTextsOfOne) {
    std::vector<std::pair<std::string, uint32_t>> characters;
    for (const std::string& text : Texts()) {
        if (text.empty() || text == " ") {
            continue; // a blank is no text of one character: trailing blanks do not count
        }
        int i = 0;
        const uint32_t c = TextOrder::DecodeUtf8(
            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), i);
        if (i == static_cast<int>(text.size())) {
            characters.emplace_back(text, c);
        }
    }
    ASSERT_GT(characters.size(), 25u);
    for (const auto& [a, ca] : characters) {
        for (const auto& [b, cb] : characters) {
            EXPECT_EQ(Sign(TextOrder::CompareCharacters(ca, cb)), Compare(a, b))
                << "'" << a << "' against '" << b << "'";
        }
    }
}

TEST(TextOrder, KeepsItsOrderWhereTextsMix) {
    // Case and trailing blanks make no difference; a text sorts before its extensions; ASCII
    // characters before every other; then the characters GBK holds in its order (Greek,
    // Cyrillic, pinyin letters, Chinese by pinyin); then the rest by code point.
    const char* ascending[] = {"", "0", "A", "ab", "b", "z", "~", "α", "б", "é", "ü", "Üa", "ü钢",
                               "ü李", "不锈钢板", "钢", "钢A", "钢板", "李", "😀"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(Compare(ascending[i], ascending[i + 1]), 0)
            << ascending[i] << " before " << ascending[i + 1];
    }
    EXPECT_EQ(Compare("üa", "ÜA "), 0);
    EXPECT_NE(Compare("é", "e"), 0); // accents count
    // Invalid bytes stay as they are when the case changes.
    EXPECT_EQ(tsql::SqlFunctions::ChangeCase("A\xE6\x9D" "B\x80", false), "a\xE6\x9D" "b\x80");
}

} // namespace
