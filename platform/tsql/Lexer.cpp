#include "platform/tsql/Lexer.h"

#include <cctype>

#include "platform/tsql/TsqlError.h"

namespace tsql {

namespace {

bool IsNameStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80;
}
bool IsNamePart(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80;
}

std::string Upper(const std::string& s) {
    std::string r = s;
    for (char& c : r) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return r;
}

} // namespace

std::vector<Token> Lexer::Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    // About one token in five or six bytes of a batch: a long list of literals grows the vector
    // once or twice, not a dozen times.
    tokens.reserve(text.size() / 6 + 16);
    size_t i = 0;
    int line = 1;
    const size_t n = text.size();
    auto push = [&](TokenKind kind, std::string value, size_t offset) {
        Token t;
        t.kind = kind;
        t.text = std::move(value);
        t.line = line;
        t.offset = offset;
        tokens.push_back(std::move(t));
        return &tokens.back();
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            while (i < n && text[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            // Block comments nest in T-SQL.
            int depth = 0;
            size_t start = i;
            while (i < n) {
                if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else if (text[i] == '*' && i + 1 < n && text[i + 1] == '/') {
                    --depth;
                    i += 2;
                    if (depth == 0) {
                        break;
                    }
                } else {
                    if (text[i] == '\n') {
                        ++line;
                    }
                    ++i;
                }
            }
            if (depth != 0) {
                (void)start;
                RaiseSql(113, "Missing end comment mark '*/'.");
            }
            continue;
        }
        size_t start = i;
        if ((c == 'N' || c == 'n') && i + 1 < n && text[i + 1] == '\'') {
            ++i;
            c = '\'';
        }
        if (c == '\'') {
            std::string value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == '\'') {
                    if (i + 1 < n && text[i + 1] == '\'') {
                        value += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (text[i] == '\n') {
                    ++line;
                }
                value += text[i++];
            }
            if (!closed) {
                RaiseSql(105,
                         "Unclosed quotation mark after the character string '" + value + "'.");
            }
            Token* t = push(TokenKind::String, value, start);
            t->unicode = start + 1 < i && (text[start] == 'N' || text[start] == 'n');
            continue;
        }
        if (c == '[' || c == '"') {
            char close = c == '[' ? ']' : '"';
            std::string value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed) {
                RaiseSql(105,
                         "Unclosed quotation mark after the character string '" + value + "'.");
            }
            Token* t = push(TokenKind::Identifier, value, start);
            t->quoted = true;
            continue;
        }
        if (c == '@') {
            ++i;
            while (i < n && IsNamePart(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            push(TokenKind::Variable, text.substr(start, i - start), start);
            continue;
        }
        if (std::isdigit(c) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            while (i < n && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) {
                ++i;
            }
            if (i < n && (text[i] == 'e' || text[i] == 'E')) {
                size_t j = i + 1;
                if (j < n && (text[j] == '+' || text[j] == '-')) {
                    ++j;
                }
                if (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) {
                    i = j;
                    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
                        ++i;
                    }
                }
            }
            push(TokenKind::Number, text.substr(start, i - start), start);
            continue;
        }
        if (IsNameStart(c)) {
            while (i < n && IsNamePart(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            Token* t = push(TokenKind::Identifier, text.substr(start, i - start), start);
            t->upper = Upper(t->text);
            continue;
        }
        static const char* const twoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>",
                                              "+=", "-=", "*=", "/=", "::"};
        bool matched = false;
        if (i + 1 < n) {
            for (const char* op : twoChar) {
                if (text[i] == op[0] && text[i + 1] == op[1]) {
                    push(TokenKind::Symbol, std::string(op), start);
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched) {
            continue;
        }
        push(TokenKind::Symbol, std::string(1, static_cast<char>(c)), start);
        ++i;
    }
    Token end;
    end.kind = TokenKind::End;
    end.line = line;
    end.offset = n;
    tokens.push_back(end);
    return tokens;
}

} // namespace tsql
