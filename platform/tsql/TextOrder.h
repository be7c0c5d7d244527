#pragma once
// The order of texts under the runner's case-insensitive TSQL collation, as SQL Server compares
// them: letters of any script compared in lower case, trailing blanks ignored, Chinese
// characters in their pinyin order. It needs nothing of SQLite or the runner, so that the
// loadable collation extension is built from it as well.
#include <cstdint>

namespace tsql {

class TextOrder {
public:
    // Below zero, zero or above zero as the UTF-8 text a (na bytes) sorts before, with or
    // after b (nb bytes).
    static int Compare(const char* a, int na, const char* b, int nb);
    // A letter's lower-case (upper-case) form; any other character as it is.
    static uint32_t LowerLetter(uint32_t cp);
    static uint32_t UpperLetter(uint32_t cp);
    // The character starting at s[i] of the n bytes; i moves past it.
    static uint32_t DecodeUtf8(const unsigned char* s, int n, int& i);
};

} // namespace tsql
