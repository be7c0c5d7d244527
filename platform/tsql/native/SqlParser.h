#pragma once
// Reads the SQLite statements the runner emits (see Emitter and Session) into the syntax tree
// of SqlSyntax.h, with SQLite's own precedence and associativity. It knows one statement of
// the kinds SELECT, [WITH ..] INSERT, UPDATE and DELETE, in the forms the runner writes them;
// any other text (another statement kind, a clause or operator it does not know, comments,
// trailing text) gives nullptr, so that a tree it returns always means what SQLite reads.
//
// Parentheses make no node: they belong to the span of the expression they enclose. Names are
// quoted "..." or bare words that are no SQLite keyword ("temp" before a dot aside); function
// names are lower-cased. An ORDER BY or GROUP BY term that is an integer literal is a result
// column position, as for SQLite (in ORDER BY also under a COLLATE of its own); terms SQLite
// reads otherwise than the tree would say (-1, +1, 1 COLLATE x in GROUP BY as positions, an
// integer beyond 32 bits as a constant) are refused. An integer
// literal keeps its digits even beyond 64 bits: SQLite reads such a literal as a real, save
// 9223372036854775808 under a minus sign.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/tsql/native/SqlSyntax.h"

namespace tsql::native {

class SqlParser {
public:
    // The statement, or nullptr when the text is not exactly one statement the parser knows.
    static std::shared_ptr<SqlStatement> Parse(const std::string& sql);
    // The expression, or nullptr when the text is not exactly one expression.
    static SqlExprPtr ParseExpression(const std::string& sql);

private:
    enum class TokenKind { End, Word, Quoted, Integer, Real, String, Param, Symbol };
    struct Token {
        TokenKind kind = TokenKind::End;
        std::string text;  // word as written, contents of a quoted name or string, symbol
        std::string upper; // Word: upper-case text, for keyword tests
        bool keyword = false;
        size_t begin = 0;
        size_t end = 0;
    };
    struct Refused {}; // thrown on any text the parser does not know

    explicit SqlParser(const std::string& sql);
    static std::vector<Token> Tokenize(const std::string& sql);

    const Token& Peek(size_t ahead = 0) const;
    const Token& Next();
    bool IsKeyword(const char* word, size_t ahead = 0) const;
    bool AcceptKeyword(const char* word);
    void ExpectKeyword(const char* word);
    bool IsSymbol(const char* symbol, size_t ahead = 0) const;
    bool AcceptSymbol(const char* symbol);
    void ExpectSymbol(const char* symbol);
    void ExpectEnd() const;
    size_t LastEnd() const; // end offset of the token last consumed
    [[noreturn]] static void Refuse();

    bool IsName(size_t ahead = 0) const;
    std::string ParseName();
    std::string ParseAlias(); // [AS name]; empty when none
    void ParseTarget(std::string& schema, std::string& table);

    std::shared_ptr<SqlStatement> ParseStatement();
    void ParseInsert(SqlStatement& statement);
    void ParseUpdate(SqlStatement& statement);
    void ParseDelete(SqlStatement& statement);

    SqlSelectPtr ParseSelect();
    SqlSelectCore ParseCore();
    SqlResultColumn ParseResultColumn();
    std::vector<SqlTableRefPtr> ParseFromList();
    SqlTableRefPtr ParseJoinChain();
    SqlTableRefPtr ParseTablePrimary();
    std::vector<SqlExprPtr> ParseExpressionList();
    // The terms of an ORDER BY, after its keywords: each ASC or DESC.
    std::vector<SqlOrderTerm> ParseOrderTerms();
    // ORDER BY / GROUP BY term: no signed integer (a position to SQLite); an ORDER BY term
    // may be a position with a collation.
    SqlExprPtr ParseTerm(bool collatedPosition = false);

    SqlExprPtr ParseExpr(int minLevel);
    SqlExprPtr ParsePrefix();
    SqlExprPtr ParsePrimary();
    SqlExprPtr ParseFunction();
    SqlExprPtr ParseCase();
    SqlExprPtr ParseCast();
    SqlExprPtr ParseInRight(SqlExprPtr left, bool negated);
    SqlExprPtr ParseLikeRight(SqlExprPtr left, bool negated);
    SqlExprPtr ParseIsRight(SqlExprPtr left);

    const std::string& m_sql;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0; // nesting of the parse functions now running
};

} // namespace tsql::native
