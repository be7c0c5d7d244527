#pragma once
// Checks the spans of a parsed tree: the text under every node's span, read again on its own,
// must print as the node does.
#include <string>
#include <vector>

#include "platform/tsql/native/SqlSyntax.h"

class SqlSpanCheck {
public:
    // One line for each node whose span does not hold its text.
    static std::vector<std::string> Mismatches(const tsql::native::SqlStatement& statement);
    static std::vector<std::string> Mismatches(const tsql::native::SqlExpr& expr,
                                               const std::string& text);

private:
    explicit SqlSpanCheck(const std::string& text) : m_text(text) {}
    std::string Slice(const tsql::native::Span& span, const char* what);
    void Expr(const tsql::native::SqlExpr& e);
    void Select(const tsql::native::SqlSelect& s);
    void Core(const tsql::native::SqlSelectCore& core);
    void Column(const tsql::native::SqlResultColumn& column);
    void TableRef(const tsql::native::SqlTableRef& ref);
    // The text read as a SELECT statement prints as `expected`.
    void ExpectSelect(const std::string& text, const tsql::native::SqlSelect& expected,
                      const char* what);

    const std::string& m_text;
    std::vector<std::string> m_mismatches;
};
