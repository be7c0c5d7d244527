#include "tests/tsql/SqlSpanCheck.h"

#include "platform/tsql/native/SqlParser.h"
#include "platform/tsql/native/SqlPrinter.h"

using namespace tsql::native;

std::vector<std::string> SqlSpanCheck::Mismatches(const SqlStatement& statement) {
    SqlSpanCheck check(statement.text);
    if (statement.select) {
        check.Select(*statement.select);
    }
    for (const auto& cte : statement.with) {
        check.Select(*cte.select);
    }
    for (const auto& row : statement.values) {
        for (const auto& e : row) {
            check.Expr(*e);
        }
    }
    for (const auto& set : statement.sets) {
        check.Expr(*set.value);
    }
    for (const auto& ref : statement.from) {
        check.TableRef(*ref);
    }
    if (statement.where) {
        check.Expr(*statement.where);
    }
    return check.m_mismatches;
}

std::vector<std::string> SqlSpanCheck::Mismatches(const SqlExpr& expr, const std::string& text) {
    SqlSpanCheck check(text);
    check.Expr(expr);
    return check.m_mismatches;
}

std::string SqlSpanCheck::Slice(const Span& span, const char* what) {
    if (span.begin > span.end || span.end > m_text.size()) {
        m_mismatches.push_back(std::string(what) + ": span " + std::to_string(span.begin) + ".." +
                               std::to_string(span.end) + " outside the text");
        return {};
    }
    return m_text.substr(span.begin, span.end - span.begin);
}

void SqlSpanCheck::Expr(const SqlExpr& e) {
    const std::string part = Slice(e.span, "expression");
    const std::string printed = SqlPrinter::Print(e);
    SqlExprPtr again = SqlParser::ParseExpression(part);
    if (!again || SqlPrinter::Print(*again) != printed) {
        m_mismatches.push_back("expression " + printed + " has the span \"" + part + "\"");
    }
    for (const auto& a : e.args) {
        Expr(*a);
    }
    if (e.select) {
        Select(*e.select);
    }
}

void SqlSpanCheck::ExpectSelect(const std::string& text, const SqlSelect& expected,
                                const char* what) {
    auto again = SqlParser::Parse(text);
    const std::string printed = SqlPrinter::Print(expected);
    if (!again || again->kind != SqlStatementKind::Select ||
        SqlPrinter::Print(*again->select) != printed) {
        m_mismatches.push_back(std::string(what) + " of " + printed + " has the text \"" + text +
                               "\"");
    }
}

void SqlSpanCheck::Select(const SqlSelect& s) {
    ExpectSelect(Slice(s.span, "select"), s, "select");
    for (const auto& core : s.cores) {
        Core(core);
    }
    for (const auto& term : s.orderBy) {
        Expr(*term.expr);
    }
    if (s.limit) {
        Expr(*s.limit);
    }
    if (s.offset) {
        Expr(*s.offset);
    }
}

void SqlSpanCheck::Core(const SqlSelectCore& core) {
    SqlSelect alone;
    alone.cores = {core};
    ExpectSelect(Slice(core.span, "select core"), alone, "select core");
    for (const auto& column : core.columns) {
        Column(column);
    }
    for (const auto& ref : core.from) {
        TableRef(*ref);
    }
    if (core.where) {
        Expr(*core.where);
    }
    for (const auto& e : core.groupBy) {
        Expr(*e);
    }
    if (core.having) {
        Expr(*core.having);
    }
}

void SqlSpanCheck::Column(const SqlResultColumn& column) {
    SqlSelect alone;
    alone.cores.resize(1);
    alone.cores[0].columns = {column};
    ExpectSelect("SELECT " + Slice(column.span, "result column"), alone, "result column");
    if (column.expr) {
        Expr(*column.expr);
    }
}

void SqlSpanCheck::TableRef(const SqlTableRef& ref) {
    SqlSelect alone;
    alone.cores.resize(1);
    SqlResultColumn star;
    star.star = true;
    alone.cores[0].columns = {star};
    alone.cores[0].from = {std::make_shared<SqlTableRef>(ref)};
    ExpectSelect("SELECT * FROM " + Slice(ref.span, "table"), alone, "table");
    if (ref.subquery) {
        Select(*ref.subquery);
    }
    if (ref.left) {
        TableRef(*ref.left);
        TableRef(*ref.right);
    }
    if (ref.on) {
        Expr(*ref.on);
    }
}
