#pragma once
// Splits a T-SQL batch into tokens: names ([bracketed], "quoted", #temp), @variables,
// numbers, 'strings' (N'...' too, '' inside), operators; skips blanks and comments.
#include <string>
#include <vector>

#include "platform/tsql/Token.h"

namespace tsql {

class Lexer {
public:
    // Raises a syntax error (102/105) for an unclosed literal or comment.
    static std::vector<Token> Tokenize(const std::string& text);
};

} // namespace tsql
