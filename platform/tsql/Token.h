#pragma once
// One lexical token of a T-SQL batch.
#include <string>

namespace tsql {

enum class TokenKind { End, Identifier, Variable, Number, String, Symbol };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;     // identifier without brackets, literal contents, symbol text
    std::string upper;    // upper-case text of a bare identifier (keyword test)
    bool quoted = false;  // [bracketed] or "quoted" identifier: never a keyword
    bool unicode = false; // N'...' literal
    int line = 1;
    size_t offset = 0; // byte offset in the batch text
};

} // namespace tsql
