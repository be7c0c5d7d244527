#pragma once
// Syntax tree of the SQLite statements the runner itself emits (see Emitter), as the native
// executor reads them. Names keep the spelling of the text, without quotes. Every node keeps
// the byte span of its text, so that a part of a statement can be handed back to SQLite as it
// was written.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tsql::native {

struct SqlSelect;
struct SqlExpr;
struct SqlWindow;
using SqlExprPtr = std::shared_ptr<SqlExpr>;
using SqlSelectPtr = std::shared_ptr<SqlSelect>;

struct Span {
    size_t begin = 0; // byte offsets into the statement text
    size_t end = 0;
};

enum class SqlExprKind {
    Null,     // NULL
    Integer,  // text: the digits as written
    Real,     // text: the number as written (with a point or an exponent)
    String,   // text: the contents, quotes undone
    Param,    // text: the parameter as written, with its '@' ("@name", "@__l0")
    Column,   // table (alias or table name, may be empty) . text (column name); "rowid" too
    Unary,    // op: "-", "+", "~", "NOT"; args[0]
    Binary,   // op: "+" "-" "*" "/" "%" "||" "&" "|" "<<" ">>"
              //     "=" "==" "<>" "!=" "<" "<=" ">" ">=" "AND" "OR" "IS" "IS NOT"; args[0], args[1]
    IsNull,   // args[0] IS NULL; negated: IS NOT NULL
    Collate,  // args[0] COLLATE text
    Cast,     // CAST(args[0] AS text), text the type name upper-case ("REAL", "INTEGER")
    Case,     // CASE [operand] WHEN .. THEN .. [ELSE ..] END: args as in hasOperand/hasElse
    Function, // text: lower-case name; args; distinct; star (count(*)); over (a window)
    InList,   // args[0] [NOT] IN (args[1..]); negated
    InSelect, // args[0] [NOT] IN (select); negated
    Exists,   // EXISTS (select)
    Subquery, // (select) as a value
    Like,     // args[0] [NOT] LIKE args[1] [ESCAPE args[2]]; negated
};

struct SqlExpr {
    SqlExprKind kind = SqlExprKind::Null;
    std::string text;
    std::string table;
    std::string op;
    std::vector<SqlExprPtr> args;
    SqlSelectPtr select;
    std::shared_ptr<SqlWindow> over; // Function: OVER (...)
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool hasOperand = false;
    bool hasElse = false;
    Span span;
};

struct SqlResultColumn {
    SqlExprPtr expr;   // null for * and t.*
    std::string alias; // AS name; empty when none
    bool star = false; // * or table.*
    std::string starTable;
    Span span;
};

enum class SqlJoinKind { Inner, Left, Cross, Right, Full }; // RIGHT and FULL [OUTER] JOIN too

struct SqlTableRef;
using SqlTableRefPtr = std::shared_ptr<SqlTableRef>;

struct SqlTableRef {
    enum class Kind { Table, Subquery, Join } kind = Kind::Table;
    std::string schema; // "main", "temp" or empty
    std::string name;   // Table: the table name
    std::string alias;  // AS alias; empty when none
    SqlSelectPtr subquery;
    SqlJoinKind join = SqlJoinKind::Inner; // Join: left JOIN right [ON on]
    SqlTableRefPtr left, right;
    SqlExprPtr on;
    Span span;
};

struct SqlOrderTerm {
    SqlExprPtr expr; // an integer literal is a result column position
    bool desc = false;
};

// The window of an aggregate: OVER ([PARTITION BY ..] [ORDER BY ..] [frame]).
struct SqlWindow {
    std::vector<SqlExprPtr> partitionBy;
    std::vector<SqlOrderTerm> orderBy;
    std::string frame; // "ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING"; empty when none
};

// One SELECT of a compound: SELECT [DISTINCT] columns [FROM ..] [WHERE ..] [GROUP BY ..]
// [HAVING ..].
struct SqlSelectCore {
    bool distinct = false;
    std::vector<SqlResultColumn> columns;
    std::vector<SqlTableRefPtr> from; // comma-separated items; a join is one item
    SqlExprPtr where;
    std::vector<SqlExprPtr> groupBy;
    SqlExprPtr having;
    Span span;
};

struct SqlSelect {
    std::vector<SqlSelectCore> cores;
    std::vector<bool> unionAll; // between cores[i] and cores[i+1]: true UNION ALL, false UNION
    std::vector<SqlOrderTerm> orderBy;
    SqlExprPtr limit;
    SqlExprPtr offset;
    Span span;
};

// WITH name AS [MATERIALIZED] (select), before an INSERT.
struct SqlCte {
    std::string name;
    bool materialized = false;
    SqlSelectPtr select;
};

enum class SqlStatementKind { Select, Insert, Update, Delete };

struct SqlStatement {
    SqlStatementKind kind = SqlStatementKind::Select;
    SqlSelectPtr select;      // Select; Insert ... SELECT; Update ... FROM is in from
    std::vector<SqlCte> with; // Insert
    std::string schema;       // Insert / Update / Delete target
    std::string table;
    std::string alias;                           // Update / Delete: AS alias
    std::vector<std::string> columns;            // Insert: column list
    std::vector<std::vector<SqlExprPtr>> values; // Insert ... VALUES rows
    bool defaultValues = false;                  // Insert ... DEFAULT VALUES
    struct Assignment {
        std::string column;
        SqlExprPtr value;
    };
    std::vector<Assignment> sets;     // Update
    std::vector<SqlTableRefPtr> from; // Update ... FROM
    SqlExprPtr where;                 // Update / Delete
    std::string text;                 // the statement as parsed
};

} // namespace tsql::native
