#include "platform/tsql/TextCollation.h"

#include <sqlite3.h>

#include <vector>

#include "platform/tsql/Lexer.h"
#include "platform/tsql/SqlFunctions.h"
#include "platform/tsql/SqlType.h"

namespace tsql {

namespace {

int Compare(void*, int na, const void* a, int nb, const void* b) {
    return SqlFunctions::CompareText(static_cast<const char*>(a), na, static_cast<const char*>(b),
                                     nb);
}

bool IsSymbol(const Token& t, const char* s) {
    return t.kind == TokenKind::Symbol && t.text == s;
}

bool IsConstraintStart(const Token& t) {
    if (t.kind != TokenKind::Identifier || t.quoted) {
        return false;
    }
    return t.upper == "PRIMARY" || t.upper == "CONSTRAINT" || t.upper == "UNIQUE" ||
           t.upper == "FOREIGN" || t.upper == "CHECK" || t.upper == "INDEX";
}

} // namespace

void TextCollation::Register(sqlite3* db) {
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, Compare, nullptr);
}

std::string TextCollation::CollateCreateTable(const std::string& statement) {
    const std::vector<Token> tokens = Lexer::Tokenize(statement);
    auto isWord = [&](size_t i, const char* word) {
        return i < tokens.size() && tokens[i].kind == TokenKind::Identifier && !tokens[i].quoted &&
               tokens[i].upper == word;
    };
    if (!isWord(0, "CREATE") || !isWord(1, "TABLE")) {
        return statement;
    }
    size_t i = 2;
    while (i < tokens.size() && tokens[i].kind != TokenKind::End && !IsSymbol(tokens[i], "(")) {
        ++i;
    }
    std::vector<size_t> inserts; // byte offsets where " COLLATE TSQL" goes
    // Each element of the list: a column (name, type, options) or a table constraint.
    while (i < tokens.size() && (IsSymbol(tokens[i], "(") || IsSymbol(tokens[i], ","))) {
        size_t start = ++i;
        size_t end = start;
        int depth = 0;
        bool collated = false;
        while (end < tokens.size() && tokens[end].kind != TokenKind::End) {
            const Token& t = tokens[end];
            if (depth == 0 && (IsSymbol(t, ",") || IsSymbol(t, ")"))) {
                break;
            }
            depth += IsSymbol(t, "(") ? 1 : IsSymbol(t, ")") ? -1 : 0;
            collated = collated || isWord(end, "COLLATE");
            ++end;
        }
        if (end - start >= 2 && tokens[start].kind == TokenKind::Identifier &&
            !IsConstraintStart(tokens[start]) && !collated) {
            // The type: a name and an optional (length).
            size_t typeEnd = start + 2;
            std::string declared = tokens[start + 1].text;
            if (typeEnd < end && IsSymbol(tokens[typeEnd], "(")) {
                while (typeEnd < end && !IsSymbol(tokens[typeEnd], ")")) {
                    declared += tokens[typeEnd].text;
                    ++typeEnd;
                }
                declared += ")";
                ++typeEnd;
            }
            if (SqlType::Parse(declared).kind == TypeKind::Text) {
                // Right after the type's last token.
                const Token& last = tokens[typeEnd - 1];
                inserts.push_back(last.kind == TokenKind::Symbol ? last.offset + 1
                                  : last.quoted                  ? tokens[typeEnd].offset
                                                                 : last.offset + last.text.size());
            }
        }
        i = end; // a comma goes on to the next element, the closing parenthesis ends the list
    }
    std::string out;
    size_t from = 0;
    for (size_t at : inserts) {
        out.append(statement, from, at - from);
        out += " COLLATE TSQL";
        from = at;
    }
    out.append(statement, from, std::string::npos);
    return out;
}

} // namespace tsql
