#include "platform/tsql/native/SqlPrinter.h"

#include "platform/tsql/SqlText.h"

namespace tsql::native {

namespace {

void WriteExpr(std::string& out, const SqlExpr& e);
void WriteSelect(std::string& out, const SqlSelect& select);

void WriteName(std::string& out, const std::string& name) {
    out += SqlText::Enclose(name, '"');
}

void WriteList(std::string& out, const std::vector<SqlExprPtr>& list, size_t from = 0) {
    for (size_t i = from; i < list.size(); ++i) {
        if (i > from) {
            out += ", ";
        }
        WriteExpr(out, *list[i]);
    }
}

void WriteExpr(std::string& out, const SqlExpr& e) {
    switch (e.kind) {
    case SqlExprKind::Null:
        out += "NULL";
        return;
    case SqlExprKind::Integer:
    case SqlExprKind::Real:
    case SqlExprKind::Param:
        out += e.text;
        return;
    case SqlExprKind::String:
        out += SqlText::Enclose(e.text, '\'');
        return;
    case SqlExprKind::Column:
        if (!e.table.empty()) {
            WriteName(out, e.table);
            out += '.';
        }
        WriteName(out, e.text);
        return;
    case SqlExprKind::Unary: {
        std::string operand;
        WriteExpr(operand, *e.args[0]);
        out += '(';
        out += e.op;
        // "NOT x"; and "- -1" must not become the comment "--1".
        if (e.op == "NOT" || operand[0] == '-') {
            out += ' ';
        }
        out += operand;
        out += ')';
        return;
    }
    case SqlExprKind::Binary:
        out += '(';
        WriteExpr(out, *e.args[0]);
        out += ' ';
        out += e.op;
        out += ' ';
        WriteExpr(out, *e.args[1]);
        out += ')';
        return;
    case SqlExprKind::IsNull:
        out += '(';
        WriteExpr(out, *e.args[0]);
        out += e.negated ? " IS NOT NULL)" : " IS NULL)";
        return;
    case SqlExprKind::Collate:
        out += '(';
        WriteExpr(out, *e.args[0]);
        out += " COLLATE ";
        WriteName(out, e.text);
        out += ')';
        return;
    case SqlExprKind::Cast:
        out += "CAST(";
        WriteExpr(out, *e.args[0]);
        out += " AS " + e.text + ")";
        return;
    case SqlExprKind::Case: {
        out += "(CASE";
        size_t i = 0;
        if (e.hasOperand) {
            out += ' ';
            WriteExpr(out, *e.args[0]);
            i = 1;
        }
        const size_t end = e.args.size() - (e.hasElse ? 1 : 0);
        for (; i + 1 < end; i += 2) {
            out += " WHEN ";
            WriteExpr(out, *e.args[i]);
            out += " THEN ";
            WriteExpr(out, *e.args[i + 1]);
        }
        if (e.hasElse) {
            out += " ELSE ";
            WriteExpr(out, *e.args.back());
        }
        out += " END)";
        return;
    }
    case SqlExprKind::Function:
        out += e.text;
        out += '(';
        if (e.star) {
            out += '*';
        } else {
            if (e.distinct) {
                out += "DISTINCT ";
            }
            WriteList(out, e.args);
        }
        out += ')';
        if (e.over) {
            const SqlWindow& w = *e.over;
            std::string sep = "PARTITION BY ";
            out += " OVER (";
            for (const auto& p : w.partitionBy) {
                out += sep;
                WriteExpr(out, *p);
                sep = ", ";
            }
            sep = w.partitionBy.empty() ? "ORDER BY " : " ORDER BY ";
            for (const auto& o : w.orderBy) {
                out += sep;
                WriteExpr(out, *o.expr);
                out += o.desc ? " DESC" : "";
                sep = ", ";
            }
            if (!w.frame.empty()) {
                out += (w.partitionBy.empty() && w.orderBy.empty() ? "" : " ") + w.frame;
            }
            out += ')';
        }
        return;
    case SqlExprKind::InList:
        out += '(';
        WriteExpr(out, *e.args[0]);
        out += e.negated ? " NOT IN (" : " IN (";
        WriteList(out, e.args, 1);
        out += "))";
        return;
    case SqlExprKind::InSelect:
        out += '(';
        WriteExpr(out, *e.args[0]);
        out += e.negated ? " NOT IN (" : " IN (";
        WriteSelect(out, *e.select);
        out += "))";
        return;
    case SqlExprKind::Exists:
        out += "(EXISTS (";
        WriteSelect(out, *e.select);
        out += "))";
        return;
    case SqlExprKind::Subquery:
        out += '(';
        WriteSelect(out, *e.select);
        out += ')';
        return;
    case SqlExprKind::Like:
        out += '(';
        WriteExpr(out, *e.args[0]);
        out += e.negated ? " NOT LIKE " : " LIKE ";
        WriteExpr(out, *e.args[1]);
        if (e.args.size() > 2) {
            out += " ESCAPE ";
            WriteExpr(out, *e.args[2]);
        }
        out += ')';
        return;
    }
}

void WriteAlias(std::string& out, const std::string& alias) {
    if (!alias.empty()) {
        out += " AS ";
        WriteName(out, alias);
    }
}

void WriteTable(std::string& out, const std::string& schema, const std::string& name) {
    if (!schema.empty()) {
        WriteName(out, schema);
        out += '.';
    }
    WriteName(out, name);
}

void WriteTableRef(std::string& out, const SqlTableRef& ref) {
    switch (ref.kind) {
    case SqlTableRef::Kind::Table:
        WriteTable(out, ref.schema, ref.name);
        WriteAlias(out, ref.alias);
        return;
    case SqlTableRef::Kind::Subquery:
        out += '(';
        WriteSelect(out, *ref.subquery);
        out += ')';
        WriteAlias(out, ref.alias);
        return;
    case SqlTableRef::Kind::Join: {
        WriteTableRef(out, *ref.left);
        switch (ref.join) {
        case SqlJoinKind::Inner:
            out += " JOIN ";
            break;
        case SqlJoinKind::Left:
            out += " LEFT JOIN ";
            break;
        case SqlJoinKind::Right:
            out += " RIGHT JOIN ";
            break;
        case SqlJoinKind::Full:
            out += " FULL JOIN ";
            break;
        case SqlJoinKind::Cross:
            out += " CROSS JOIN ";
            break;
        }
        // Joins nest to the left by themselves; one on the right needs parentheses.
        const bool nested = ref.right->kind == SqlTableRef::Kind::Join;
        out += nested ? "(" : "";
        WriteTableRef(out, *ref.right);
        out += nested ? ")" : "";
        if (ref.on) {
            out += " ON ";
            WriteExpr(out, *ref.on);
        }
        return;
    }
    }
}

void WriteFrom(std::string& out, const std::vector<SqlTableRefPtr>& from) {
    out += " FROM ";
    for (size_t i = 0; i < from.size(); ++i) {
        out += i ? ", " : "";
        WriteTableRef(out, *from[i]);
    }
}

void WriteCore(std::string& out, const SqlSelectCore& core) {
    out += core.distinct ? "SELECT DISTINCT " : "SELECT ";
    for (size_t i = 0; i < core.columns.size(); ++i) {
        const SqlResultColumn& c = core.columns[i];
        out += i ? ", " : "";
        if (c.star) {
            if (!c.starTable.empty()) {
                WriteName(out, c.starTable);
                out += '.';
            }
            out += '*';
        } else {
            WriteExpr(out, *c.expr);
            WriteAlias(out, c.alias);
        }
    }
    if (!core.from.empty()) {
        WriteFrom(out, core.from);
    }
    if (core.where) {
        out += " WHERE ";
        WriteExpr(out, *core.where);
    }
    if (!core.groupBy.empty()) {
        out += " GROUP BY ";
        WriteList(out, core.groupBy);
    }
    if (core.having) {
        out += " HAVING ";
        WriteExpr(out, *core.having);
    }
}

void WriteSelect(std::string& out, const SqlSelect& select) {
    for (size_t i = 0; i < select.cores.size(); ++i) {
        if (i) {
            out += select.unionAll[i - 1] ? " UNION ALL " : " UNION ";
        }
        WriteCore(out, select.cores[i]);
    }
    for (size_t i = 0; i < select.orderBy.size(); ++i) {
        out += i ? ", " : " ORDER BY ";
        WriteExpr(out, *select.orderBy[i].expr);
        out += select.orderBy[i].desc ? " DESC" : "";
    }
    if (select.limit || select.offset) {
        out += " LIMIT ";
        if (select.limit) {
            WriteExpr(out, *select.limit);
        } else {
            out += "-1"; // no limit: SQLite has OFFSET only after a LIMIT
        }
    }
    if (select.offset) {
        out += " OFFSET ";
        WriteExpr(out, *select.offset);
    }
}

} // namespace

std::string SqlPrinter::Print(const SqlExpr& expr) {
    std::string out;
    WriteExpr(out, expr);
    return out;
}

std::string SqlPrinter::Print(const SqlSelect& select) {
    std::string out;
    WriteSelect(out, select);
    return out;
}

std::string SqlPrinter::Print(const SqlStatement& statement) {
    std::string out;
    switch (statement.kind) {
    case SqlStatementKind::Select:
        WriteSelect(out, *statement.select);
        break;
    case SqlStatementKind::Insert:
        for (size_t i = 0; i < statement.with.size(); ++i) {
            const SqlCte& cte = statement.with[i];
            out += i ? ", " : "WITH ";
            WriteName(out, cte.name);
            out += cte.materialized ? " AS MATERIALIZED (" : " AS (";
            WriteSelect(out, *cte.select);
            out += ')';
        }
        out += statement.with.empty() ? "INSERT INTO " : " INSERT INTO ";
        WriteTable(out, statement.schema, statement.table);
        for (size_t i = 0; i < statement.columns.size(); ++i) {
            out += i ? ", " : " (";
            WriteName(out, statement.columns[i]);
        }
        out += statement.columns.empty() ? "" : ")";
        if (statement.select) {
            out += ' ';
            WriteSelect(out, *statement.select);
        } else if (statement.defaultValues) {
            out += " DEFAULT VALUES";
        } else {
            for (size_t r = 0; r < statement.values.size(); ++r) {
                out += r ? ", (" : " VALUES (";
                WriteList(out, statement.values[r]);
                out += ')';
            }
        }
        break;
    case SqlStatementKind::Update:
        out += "UPDATE ";
        WriteTable(out, statement.schema, statement.table);
        WriteAlias(out, statement.alias);
        for (size_t i = 0; i < statement.sets.size(); ++i) {
            out += i ? ", " : " SET ";
            WriteName(out, statement.sets[i].column);
            out += " = ";
            WriteExpr(out, *statement.sets[i].value);
        }
        if (!statement.from.empty()) {
            WriteFrom(out, statement.from);
        }
        if (statement.where) {
            out += " WHERE ";
            WriteExpr(out, *statement.where);
        }
        break;
    case SqlStatementKind::Delete:
        out += "DELETE FROM ";
        WriteTable(out, statement.schema, statement.table);
        WriteAlias(out, statement.alias);
        if (statement.where) {
            out += " WHERE ";
            WriteExpr(out, *statement.where);
        }
        break;
    }
    return out;
}

} // namespace tsql::native
