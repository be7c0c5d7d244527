#pragma once
// Writes a syntax tree back as SQLite SQL that means what the tree says: every name in double
// quotes and every compound expression in parentheses, so that the text never leans on
// SQLite's precedence. Reading the text back (SqlParser) gives the same tree.
#include <string>

#include "platform/tsql/native/SqlSyntax.h"

namespace tsql::native {

class SqlPrinter {
public:
    static std::string Print(const SqlExpr& expr);
    static std::string Print(const SqlSelect& select);
    static std::string Print(const SqlStatement& statement);
};

} // namespace tsql::native
