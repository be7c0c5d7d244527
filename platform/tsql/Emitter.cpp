#include "platform/tsql/Emitter.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>
#include <cstdio>
#include <cstdlib>

#include "platform/tsql/BuiltFunctions.h"
#include "platform/tsql/SqlFunctions.h"
#include "platform/tsql/SqlText.h"
#include "platform/tsql/TsqlError.h"

namespace tsql {

namespace {

// Sets a counter for the life of the object and puts the old value back.
class SetFor {
public:
    SetFor(int& counter, int value) : m_counter(counter), m_saved(counter) { counter = value; }
    ~SetFor() { m_counter = m_saved; }
    SetFor(const SetFor&) = delete;
    SetFor& operator=(const SetFor&) = delete;

private:
    int& m_counter;
    int m_saved;
};

std::string Lower(const std::string& s) {
    return Catalog::Lower(s);
}

// A condition whose bare-column operands it compares directly (a comparison, BETWEEN, IN,
// IS NULL, LIKE): SQLite may find such a column's rows through an index.
bool ComparesOperands(ExprKind kind) {
    return kind == ExprKind::Compare || kind == ExprKind::Between || kind == ExprKind::InList ||
           kind == ExprKind::InSelect || kind == ExprKind::IsNull || kind == ExprKind::Like;
}

// Where a query or statement reads the columns its FROM clause's derived tables give, by
// "alias.column" (lower-case; ".column" when named without its table, "alias.*" and "*" for a
// star): `compared` holds those a condition compares directly (a bare column as an operand of
// a comparison, BETWEEN, IN, IS NULL or LIKE of a WHERE or ON, through AND, OR and NOT, as
// MarkFilterOperands takes them), `other` those read in any other way. Its subqueries and
// derived tables are walked too: a name of theirs that is the same counts against it (in a
// derived table, a name with its table's; in either, a star with its table's).
class DerivedColumnUseWalk {
public:
    std::set<std::string> compared, other;

    void Query(const QuerySpec& q) {
        for (const auto& item : q.items) {
            if (item.star) {
                // A star without its table stands for the columns of its own query's tables.
                if (!item.starQualifier.empty() || !m_nested) {
                    other.insert(item.starQualifier.empty() ? "*"
                                                            : Lower(item.starQualifier) + ".*");
                }
            } else {
                Value(item.expr.get());
            }
        }
        Value(q.top.get());
        for (const auto& ref : q.from) {
            From(*ref);
        }
        Condition(q.where.get());
        for (const auto& g : q.groupBy) {
            Value(g.get());
        }
        Value(q.having.get());
    }
    void Select(const SelectStmt& s) {
        ++m_nested;
        for (const auto& part : s.parts) {
            Query(part);
        }
        Order(s.orderBy);
        for (const auto& row : s.values) {
            for (const auto& v : row) {
                Value(v.get());
            }
        }
        --m_nested;
    }
    void Order(const std::vector<OrderItem>& items) {
        for (const auto& item : items) {
            Value(item.expr.get());
        }
    }
    void From(const TableRef& ref) {
        if (ref.derived) {
            // A column it names without its table is one of its own tables' (or an outer
            // query's, which could be no derived table of this FROM clause).
            ++m_inDerived;
            Select(*ref.derived);
            --m_inDerived;
        }
        if (ref.left) {
            From(*ref.left);
        }
        if (ref.right) {
            From(*ref.right);
        }
        Condition(ref.on.get());
    }
    void Condition(const Expr* e) {
        if (!e) {
            return;
        }
        switch (e->kind) {
        case ExprKind::And:
        case ExprKind::Or:
        case ExprKind::Not:
            for (const auto& a : e->args) {
                Condition(a.get());
            }
            return;
        default:
            if (!ComparesOperands(e->kind)) {
                Value(e);
                return;
            }
            for (const auto& a : e->args) {
                if (a && a->kind == ExprKind::Column) {
                    Note(*a, compared);
                } else {
                    Value(a.get());
                }
            }
            if (e->subquery) {
                Select(*e->subquery);
            }
        }
    }
    void Value(const Expr* e) {
        if (!e) {
            return;
        }
        if (e->kind == ExprKind::Column) {
            Note(*e, other);
            return;
        }
        for (const auto& a : e->args) {
            Value(a.get());
        }
        if (e->subquery) {
            Select(*e->subquery);
        }
        if (e->over) {
            for (const auto& p : e->over->partitionBy) {
                Value(p.get());
            }
            Order(e->over->orderBy);
        }
    }
    // The qualified names compared, and those of them read in no other way.
    DerivedColumnUses Uses() const {
        DerivedColumnUses uses;
        for (const std::string& name : compared) {
            const size_t dot = name.find('.');
            if (dot == 0) {
                continue;
            }
            uses.compared.insert(name);
            if (!other.count("*") && !other.count(name) &&
                !other.count(name.substr(0, dot) + ".*") && !other.count(name.substr(dot))) {
                uses.comparedOnly.insert(name);
            }
        }
        return uses;
    }

private:
    void Note(const Expr& column, std::set<std::string>& into) const {
        if (!m_inDerived || !column.qualifier.empty()) {
            into.insert(Lower(column.qualifier) + "." + Lower(column.text));
        }
    }
    int m_inDerived = 0;
    int m_nested = 0; // inside a subquery or derived table
};

// Of a query, with the ORDER BY that orders it where there is one.
DerivedColumnUses DerivedColumnUsesOf(const QuerySpec& query,
                                      const std::vector<OrderItem>* orderBy) {
    DerivedColumnUseWalk uses;
    uses.Query(query);
    if (orderBy) {
        uses.Order(*orderBy);
    }
    return uses.Uses();
}

// Of an UPDATE or DELETE with a FROM clause.
DerivedColumnUses DerivedColumnUsesOf(const Stmt& stmt) {
    DerivedColumnUseWalk uses;
    for (const auto& set : stmt.sets) {
        uses.Value(set.value.get());
    }
    for (const auto& ref : stmt.from) {
        uses.From(*ref);
    }
    uses.Condition(stmt.where.get());
    return uses.Uses();
}

bool IsAggregateName(const std::string& upper) {
    return upper == "COUNT" || upper == "SUM" || upper == "AVG" || upper == "MIN" ||
           upper == "MAX" || upper == "COUNT_BIG";
}

// Whether the expression or one below it among its arguments passes the test.
bool AnyNode(const Expr& e, bool (*test)(const Expr&)) {
    if (test(e)) {
        return true;
    }
    for (const auto& a : e.args) {
        if (a && AnyNode(*a, test)) {
            return true;
        }
    }
    if (e.over) {
        for (const auto& p : e.over->partitionBy) {
            if (AnyNode(*p, test)) {
                return true;
            }
        }
        for (const auto& o : e.over->orderBy) {
            if (AnyNode(*o.expr, test)) {
                return true;
            }
        }
    }
    return false;
}

// An aggregate over the rows of a group; one over a window is a value of each row.
bool ContainsAggregate(const Expr& e) {
    return AnyNode(e, [](const Expr& x) {
        return x.kind == ExprKind::Function && IsAggregateName(x.text) && !x.over;
    });
}

// A query with HAVING and no GROUP BY is one group of all its rows, also where no aggregate
// stands in its select list, which is where SQLite looks to take a query as grouped.
bool HavingWithoutGroups(const QuerySpec& query) {
    if (!query.having || !query.groupBy.empty()) {
        return false;
    }
    for (const auto& item : query.items) {
        if (item.expr && ContainsAggregate(*item.expr)) {
            return false;
        }
    }
    return true;
}

// A select list's value made to hold an aggregate, which never gives its value.
std::string WithAggregate(const std::string& sql) {
    return "CASE WHEN 0 THEN count(*) ELSE " + sql + " END";
}

bool ContainsWindow(const Expr& e) {
    return AnyNode(e, [](const Expr& x) { return x.over != nullptr; });
}

bool ContainsVariable(const Expr& e) {
    return AnyNode(e, [](const Expr& x) { return x.kind == ExprKind::Variable; });
}

bool ContainsSubquery(const Expr& e) {
    return AnyNode(e, [](const Expr& x) { return x.subquery != nullptr; });
}

// The first aggregate over a group's rows in the expression (not one over a window), its
// subqueries not looked into; nullptr when there is none.
const Expr* FirstAggregate(const Expr& e) {
    if (e.kind == ExprKind::Function && IsAggregateName(e.text) && !e.over) {
        return &e;
    }
    for (const auto& a : e.args) {
        if (const Expr* found = a ? FirstAggregate(*a) : nullptr) {
            return found;
        }
    }
    return nullptr;
}

// The columns the expression names, its subqueries not looked into.
void NamedColumns(const Expr& e, std::vector<const Expr*>& out) {
    if (e.kind == ExprKind::Column) {
        out.push_back(&e);
    }
    for (const auto& a : e.args) {
        if (a) {
            NamedColumns(*a, out);
        }
    }
}

SqlType Common(const SqlType& a, const SqlType& b) {
    if (a.kind == TypeKind::Null || a.kind == TypeKind::Unknown) {
        return b;
    }
    if (b.kind == TypeKind::Null || b.kind == TypeKind::Unknown) {
        return a;
    }
    if (a.kind == b.kind) {
        SqlType r = a;
        if (a.kind == TypeKind::Text) {
            r.length = (a.length < 0 || b.length < 0) ? -1 : std::max(a.length, b.length);
            r.fixed = a.fixed && b.fixed && r.length > 0;
            r.unicode = a.unicode || b.unicode; // nvarchar wins
        } else if (a.kind == TypeKind::Int) {
            // The wider integer wins: smallint with int is int, anything with bigint bigint.
            r.small = a.small && b.small;
            r.tiny = a.tiny && b.tiny;
            r.big = a.big || b.big;
        } else if (a.kind == TypeKind::Decimal) {
            r.scale = std::max(a.scale, b.scale);
            r.precision = std::max(a.precision, b.precision);
            r.money = a.money && b.money;
        } else if (a.kind == TypeKind::Float) {
            r.real = a.real && b.real; // float above real
        }
        r.identity = false;
        return r;
    }
    SqlType r = TypePrecedence(a.kind) >= TypePrecedence(b.kind) ? a : b;
    r.identity = false;
    return r;
}

// Integers and bits as the decimals SQL Server takes them for in arithmetic.
SqlType AsDecimal(const SqlType& t) {
    if (t.kind == TypeKind::Decimal) {
        return t;
    }
    if (t.kind == TypeKind::Bit) {
        return SqlType::Dec(1, 0);
    }
    return SqlType::Dec(t.big ? 19 : t.tiny ? 3 : t.small ? 5 : 10, 0);
}

// The type of a UNION's column whose parts give types a and b: the one of higher precedence,
// a decimal with the integral digits and the scale of both (at most 38 digits, the scale given
// up first), a text as long as the longer, char(n) only where both parts are.
SqlType UnionType(const SqlType& a, const SqlType& b) {
    SqlType r = Common(a, b);
    const bool decimalA = a.kind == TypeKind::Decimal && !a.money;
    const bool decimalB = b.kind == TypeKind::Decimal && !b.money;
    const bool numberA = a.kind == TypeKind::Decimal || a.IsIntegral();
    const bool numberB = b.kind == TypeKind::Decimal || b.IsIntegral();
    if ((decimalA || decimalB) && numberA && numberB) {
        const SqlType da = AsDecimal(a), db = AsDecimal(b);
        int scale = std::max(da.scale, db.scale);
        int integral = std::max(da.precision - da.scale, db.precision - db.scale);
        if (integral + scale > 38) {
            scale = std::max(0, 38 - integral);
            integral = 38 - scale;
        }
        r = SqlType::Dec(integral + scale, scale);
    }
    return r;
}

// Whether a part's column of type `from` changes to the UNION's type `to`.
bool ChangesInUnion(const SqlType& from, const SqlType& to) {
    if (from.kind == TypeKind::Null || from.kind == TypeKind::Unknown ||
        to.kind == TypeKind::Null || to.kind == TypeKind::Unknown) {
        return false;
    }
    if (from.kind != to.kind) {
        return true;
    }
    return to.kind == TypeKind::Text && to.fixed && !(from.fixed && from.length == to.length);
}

// Width in bits of an integer type, as t_ck takes it.
int IntegerBits(const SqlType& t) {
    return t.big ? 64 : t.tiny ? 8 : t.small ? 16 : 32;
}

// SQL that raises SQL Server's overflow error when the integer value leaves the type.
std::string RangeChecked(const std::string& sql, const SqlType& type, int source) {
    return "t_ck(" + sql + ", " + std::to_string(IntegerBits(type)) +
           (source ? ", " + std::to_string(source) : std::string()) + ")";
}

// How a float or decimal SUM or AVG of a query adds its rows, which SQLite's plan reads in
// an order of its own: "sum" as SQLite reads them, where both paths run the statement in
// SQLite (tables of the database file alone) or read one source in the same order; in the
// order of the rows of its tables ("t_ordsum" with their rowids, in the order the FROM clause
// names them) where every source is a table and one a #temp table; and where a join reads a
// view or a derived table, whose rows have no rowid, in SQLite's order on both paths (the
// in-memory path leaves "t_ordsum" without keys to SQLite).
struct SumOrder {
    bool ordered = false;
    std::string keys; // ", a.rowid, b.rowid"
};

// `call`: the SUM or AVG; `type`: its argument's. Only a float or decimal sum of a query's
// rows (no window, no DISTINCT) is ordered.
SumOrder SumOrderOf(const Expr& call, const SqlType& type, const Scope& scope) {
    if (call.over || call.distinct ||
        (type.kind != TypeKind::Float && type.kind != TypeKind::Decimal)) {
        return SumOrder();
    }
    SumOrder order;
    bool temp = false;
    for (const Source& source : scope.sources) {
        if (!source.table || source.table->view) {
            return SumOrder{scope.sources.size() > 1, std::string()};
        }
        temp = temp || source.table->temp;
        order.keys += ", " + source.sqlAlias + ".rowid";
    }
    if (!temp) {
        return SumOrder(); // tables of the database file alone: SQLite runs it on both paths
    }
    order.ordered = true;
    return order;
}

// A SUM (places < 0) or AVG of decimal or money values of `scale`: "t_decsum(x, scale)" or
// "t_decavg(x, scale, places)", exact in whatever order the rows come. A DISTINCT one, and one
// over a join with a view or a derived table, takes one more argument (1 and 0) that leaves it
// to SQLite, as such statements were left when their sums' order of adding mattered.
std::string DecimalSumSql(const Expr& call, const SqlType& type, const std::string& arg,
                          int places, const Scope& scope) {
    const SumOrder order = SumOrderOf(call, type, scope);
    const std::string sqliteOnly = call.distinct                      ? ", 1"
                                   : order.ordered && order.keys.empty() ? ", 0"
                                                                         : "";
    return (places < 0 ? "t_decsum(" : "t_decavg(") + arg + ", " + std::to_string(type.scale) +
           (places < 0 ? std::string() : ", " + std::to_string(places)) + sqliteOnly + ")";
}

// Whether a SUM or AVG adds its values in ascending order ("t_sortsum", "t_sortavg"): a
// DISTINCT one of floats, whose values SQLite hands over in the order of its plan (by an
// index, say), and whose result that order changes where their sizes differ widely. The
// in-memory path leaves these to SQLite. (Decimals are added exactly: DecimalSumSql.)
bool SortedSum(const Expr& call, const SqlType& type) {
    return call.distinct && !call.over && type.kind == TypeKind::Float;
}

// SQL that raises SQL Server's overflow error when a money value leaves the type's range;
// `source` names the type converted from ("expression" for arithmetic).
std::string MoneyChecked(const std::string& sql, const SqlType& type,
                         const std::string& source = "expression") {
    const bool small = type.precision < 19;
    return "t_mck(" + sql + ", " + (small ? "1" : "0") +
           (source == "expression" ? std::string() : ", '" + source + "'") + ")";
}

// A text type's name as SQL Server's messages about an operator give it: char or varchar, nchar
// or nvarchar (text and ntext, held as the max types, as varchar and nvarchar).
std::string TextTypeName(const SqlType& t) {
    return std::string(t.unicode ? "n" : "") + (t.fixed ? "char" : "varchar");
}

// The most characters a text of a type other than the max types holds: 8000 bytes, 4000
// characters of a Unicode text.
int TextLimit(bool unicode) {
    return unicode ? 4000 : 8000;
}

// Where a text type stands among the texts in data type precedence: nvarchar, nchar, varchar,
// char, from the highest.
int TextPrecedenceRank(const SqlType& t) {
    return (t.unicode ? 2 : 0) + (t.fixed ? 0 : 1);
}

// 8117: the operand's type has no such operator (a text's difference, product, quotient,
// remainder or negative).
[[noreturn]] void RaiseInvalidTextOperand(const SqlType& operand, const std::string& op) {
    const char* name = op == "+"   ? "add"
                       : op == "-" ? "subtract"
                       : op == "*" ? "multiply"
                       : op == "/" ? "divide"
                       : op == "%" ? "modulo"
                                   : "minus";
    RaiseSql(8117, "Operand data type " + TextTypeName(operand) + " is invalid for " + name +
                       " operator.");
}

// 264: a column given two values by one INSERT's column list or one UPDATE's SET.
[[noreturn]] void RaiseAssignedTwice(const std::string& column) {
    RaiseSql(264, "The column name '" + column +
                      "' is specified more than once in the SET clause or column list of an "
                      "INSERT. A column cannot be assigned more than one value in the same "
                      "clause. Modify the clause to make sure that a column is updated only "
                      "once. If this statement updates or inserts columns into a view, column "
                      "aliasing can conceal the duplication in your code.");
}

// 8120, 8121, 8127: a column of a grouped query named outside its aggregates and GROUP BY
// expressions, in the clause `where` ("select list", "HAVING clause", "ORDER BY clause"). The
// message names the column by its source's alias, else the table's name.
[[noreturn]] void RaiseNotGrouped(const Source& source, const std::string& column,
                                  const std::string& where) {
    const std::string qualifier =
        source.hasAlias || !source.table ? source.alias : source.table->name;
    const long number = where == "select list"       ? 8120
                        : where == "ORDER BY clause" ? 8127
                                                     : 8121;
    // The ORDER BY's message quotes the name in double quotes.
    const char* quote = number == 8127 ? "\"" : "'";
    RaiseSql(number, "Column " + std::string(quote) + qualifier + "." + column + quote +
                         " is invalid in the " + where +
                         " because it is not contained in either an aggregate function or the "
                         "GROUP BY clause.");
}

// A type's name as SQL Server's messages give it.
std::string TypeName(const SqlType& t) {
    switch (t.kind) {
    case TypeKind::Int:
        return t.big ? "bigint" : t.tiny ? "tinyint" : t.small ? "smallint" : "int";
    case TypeKind::Bit:
        return "bit";
    case TypeKind::Decimal:
        return t.money ? (t.precision < 19 ? "smallmoney" : "money") : "numeric";
    case TypeKind::Float:
        return t.real ? "real" : "float";
    case TypeKind::Text:
        return "varchar";
    case TypeKind::Date:
        return "datetime";
    default:
        return "sql_variant";
    }
}

// Precision and scale of a decimal result, by SQL Server's rules (at most 38 digits).
SqlType DecimalResult(const std::string& op, const SqlType& ta, const SqlType& tb) {
    bool moneyA = ta.money || ta.IsIntegral(), moneyB = tb.money || tb.IsIntegral();
    if ((ta.money || tb.money) && moneyA && moneyB) {
        // Money where an operand is money; smallmoney with smallmoney or an integer.
        const bool small = !(ta.money && ta.precision >= 19) && !(tb.money && tb.precision >= 19);
        SqlType m = SqlType::Dec(small ? 10 : 19, 4);
        m.money = true;
        return m;
    }
    SqlType a = AsDecimal(ta), b = AsDecimal(tb);
    int p1 = a.precision, s1 = a.scale, p2 = b.precision, s2 = b.scale;
    int p = 0, s = 0;
    bool multiplicative = false;
    if (op == "+" || op == "-") {
        s = std::max(s1, s2);
        p = s + std::max(p1 - s1, p2 - s2) + 1;
    } else if (op == "*") {
        p = p1 + p2 + 1;
        s = s1 + s2;
        multiplicative = true;
    } else if (op == "/") {
        s = std::max(6, s1 + p2 + 1);
        p = p1 - s1 + s2 + s;
        multiplicative = true;
    } else { // %
        s = std::max(s1, s2);
        p = std::min(p1 - s1, p2 - s2) + s;
    }
    if (p > 38) {
        int integral = p - s;
        if (!multiplicative) {
            // A sum's or difference's integral digits are its operands' and a carry digit, which
            // the precision cut to 38 takes; the scale gives up only what the operands' need.
            s = std::max(0, 38 - std::max(p1 - s1, p2 - s2));
        } else if (integral < 32) {
            s = std::min(s, 38 - integral);
        } else if (s > 6) {
            s = 6;
        }
        p = 38;
    }
    return SqlType::Dec(p, s);
}

// ---- the types each operator takes and gives ----
// What SQL Server's documentation of each operator says it takes, by the type of the operation:
// the operands' type of higher precedence (a text beside a number takes the number's type; two
// texts stay text). The result is that type, as data type precedence gives it: among integers
// the wider (bit below tinyint), money where an operand is money (smallmoney with smallmoney or
// an integer), float where an operand is float (real with real, an integer, a decimal or
// money), a decimal by DecimalResult; unary minus makes a tinyint a smallint. An operation of
// a type the operator does not take raises 402 naming both operands' types (8117 naming the
// operand's for a unary operator). Datetime arithmetic (DateArithmetic), the concatenation of
// texts and the arithmetic of two texts (8117) are decided before; a datetime has no negative
// and no complement.
enum OperandFamily : unsigned {
    kBitFamily = 1,
    kIntegerFamily = 2, // tinyint, smallint, int, bigint
    kMoneyFamily = 4,   // smallmoney, money
    kDecimalFamily = 8,
    kFloatFamily = 16, // real, float
    kTextFamily = 32,
    kDateFamily = 64,
};

struct OperatorRule {
    const char* op;
    bool unary;
    unsigned takes;   // the families the operation's type may be of
    const char* name; // as SQL Server's messages name the operator
};

constexpr unsigned kArithmeticFamilies =
    kIntegerFamily | kMoneyFamily | kDecimalFamily | kFloatFamily;

// "+ (Addition)", "- (Subtraction)", "* (Multiplication)", "/ (Division)" and their compound
// forms: the numeric types but bit; "% (Modulus)": the integer and monetary types and decimal;
// "& (Bitwise AND)", "| (Bitwise OR)", "^ (Bitwise Exclusive OR)", "~ (Bitwise NOT)": the
// integer types and bit; "- (Negative)": the numeric types.
constexpr OperatorRule kOperatorRules[] = {
    {"+", false, kArithmeticFamilies, "add"},
    {"-", false, kArithmeticFamilies, "subtract"},
    {"*", false, kArithmeticFamilies, "multiply"},
    {"/", false, kArithmeticFamilies, "divide"},
    {"%", false, kIntegerFamily | kMoneyFamily | kDecimalFamily, "modulo"},
    {"&", false, kIntegerFamily | kBitFamily, "'&'"},
    {"|", false, kIntegerFamily | kBitFamily, "'|'"},
    {"^", false, kIntegerFamily | kBitFamily, "'^'"},
    {"-", true, kArithmeticFamilies | kBitFamily, "minus"},
    {"~", true, kIntegerFamily | kBitFamily, "'~'"},
};

const OperatorRule& RuleOf(const std::string& op, bool unary) {
    for (const OperatorRule& rule : kOperatorRules) {
        if (rule.unary == unary && op == rule.op) {
            return rule;
        }
    }
    throw std::logic_error("no rule for the operator " + op);
}

unsigned FamilyOf(const SqlType& t) {
    switch (t.kind) {
    case TypeKind::Bit:
        return kBitFamily;
    case TypeKind::Int:
    case TypeKind::Null: // the NULL constant is an int
        return kIntegerFamily;
    case TypeKind::Decimal:
        return t.money ? kMoneyFamily : kDecimalFamily;
    case TypeKind::Float:
        return kFloatFamily;
    case TypeKind::Text:
        return kTextFamily;
    case TypeKind::Date:
        return kDateFamily;
    default:
        return 0;
    }
}

// An operand's type as SQL Server's messages about an operator name it: the NULL constant an
// int, a text as written (varchar, char, nvarchar, nchar).
std::string OperandTypeName(const SqlType& t) {
    if (t.kind == TypeKind::Null) {
        return "int";
    }
    if (t.kind == TypeKind::Text) {
        return TextTypeName(t);
    }
    return TypeName(t);
}

// 402: values of types a and b that the binary operator `op` does not take.
[[noreturn]] void RaiseIncompatibleOperands(const std::string& op, const SqlType& a,
                                            const SqlType& b) {
    RaiseSql(402, "The data types " + OperandTypeName(a) + " and " + OperandTypeName(b) +
                      " are incompatible in the " + RuleOf(op, false).name + " operator.");
}

// Raises 402 where the operation of `op` on values of types a and b is of a type the operator
// does not take; types the emitter does not know (a parameter's) pass.
void RequireOperands(const std::string& op, const SqlType& a, const SqlType& b) {
    const unsigned fa = FamilyOf(a), fb = FamilyOf(b);
    if (!fa || !fb) {
        return;
    }
    // The family of higher precedence: datetime, float, decimal, money, the integers, bit,
    // text.
    unsigned operation = 0;
    for (unsigned f : {kDateFamily, kFloatFamily, kDecimalFamily, kMoneyFamily, kIntegerFamily,
                       kBitFamily, kTextFamily}) {
        if ((fa | fb) & f) {
            operation = f;
            break;
        }
    }
    if (!(RuleOf(op, false).takes & operation)) {
        RaiseIncompatibleOperands(op, a, b);
    }
}

// The type of a unary operator's result, raising 8117 where the operator does not take the
// operand's type.
SqlType UnaryResult(const std::string& op, const SqlType& t) {
    const unsigned family = FamilyOf(t);
    const OperatorRule& rule = RuleOf(op, true);
    if (family && !(rule.takes & family)) {
        RaiseSql(8117, "Operand data type " + OperandTypeName(t) + " is invalid for " +
                           rule.name + " operator.");
    }
    SqlType r = t;
    r.identity = false;
    if (op == "-" && t.kind == TypeKind::Int && t.tiny) {
        r.tiny = false; // tinyint has no negative: a smallint
    }
    return r;
}

// SIGN's result type, from its page: bigint stays bigint, the other integers give int, money
// and smallmoney money, a decimal its own type, any other float.
SqlType SignResult(const SqlType& t) {
    SqlType r = t;
    r.identity = false;
    switch (FamilyOf(t)) {
    case kIntegerFamily:
        r.small = r.tiny = false;
        return r;
    case kMoneyFamily:
        r = SqlType::Dec(19, 4);
        r.money = true;
        return r;
    case kDecimalFamily:
        return r;
    default:
        return SqlType::Of(TypeKind::Float);
    }
}

// Terms one flat chain of the emitted SQL holds at most; longer chains are split into groups
// of this many, since SQLite refuses expressions more than 1000 deep.
constexpr size_t kFlatTerms = 256;

// "(a OR b OR c)": flat, so that SQLite's parser does not nest once per term; past kFlatTerms
// the groups are joined the same way (AND and OR do not depend on the grouping).
std::string JoinFlat(std::vector<std::string> terms, const char* op) {
    while (terms.size() > 1) {
        std::vector<std::string> groups;
        for (size_t i = 0; i < terms.size(); i += kFlatTerms) {
            std::string group = "(";
            for (size_t k = i; k < std::min(terms.size(), i + kFlatTerms); ++k) {
                group += (k > i ? op : "") + terms[k];
            }
            groups.push_back(group + ")");
        }
        terms = std::move(groups);
    }
    return terms.empty() ? std::string() : terms[0];
}

Typed Make(std::string sql, SqlType type) {
    Typed t;
    t.sql = std::move(sql);
    t.type = type;
    return t;
}

bool IsArithmetic(const std::string& op) {
    return op == "+" || op == "-" || op == "*" || op == "/";
}

// Whether emitted SQL may raise: it calls a conversion or a checked operation, or holds a
// subquery (whose error is raised where it is read).
bool MayRaise(const std::string& sql) {
    static const char* const kRaising[] = {
        "t_int(", "t_num(",  "t_ck(",  "t_fck(",     "t_dec(",     "t_flt(",    "t_real(", "t_bit(",
        "t_date(", "t_add(", "t_datestr(", "t_dateadd(", "t_dateop(", "t_days(", "t_power(",
        "t_mny(", "t_rescale(", "SELECT "};
    if (std::any_of(std::begin(kRaising), std::end(kRaising),
                    [&](const char* f) { return sql.find(f) != std::string::npos; })) {
        return true;
    }
    // Arithmetic raises where its program checks or divides: the program is the last argument
    // of each t_calc call, the literal before the call's closing parenthesis.
    static const std::string kCalc = "t_calc(";
    if (sql.find(kCalc) == std::string::npos) {
        return false;
    }
    std::vector<bool> calls; // for each parenthesis open: whether it opens a t_calc call
    char quote = 0;
    size_t literal = 0;   // where the last literal read starts
    size_t afterLiteral = std::string::npos; // and where it ends
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote && (i + 1 >= sql.size() || sql[i + 1] != quote)) {
                quote = 0;
                afterLiteral = i + 1;
            } else if (c == quote) {
                ++i; // a doubled quote
            }
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            literal = i;
        } else if (c == '(') {
            calls.push_back(i >= kCalc.size() - 1 &&
                            sql.compare(i + 1 - kCalc.size(), kCalc.size(), kCalc) == 0);
        } else if (c == ')' && !calls.empty()) {
            if (calls.back() && (afterLiteral != i || sql[literal] != '\'' ||
                                 SqlFunctions::CalcMayRaise(std::string_view(sql).substr(
                                     literal + 1, i - literal - 2)))) {
                return true;
            }
            calls.pop_back();
        }
    }
    return false;
}

// ---- arithmetic as t_calc programs ----
// Arithmetic is emitted as t_calc calls, whose programs hold its steps and the checks after
// them: arithmetic on a program extends it, so that neither the steps of a chain nor the
// parentheses a user writes around arithmetic nest calls in the statement SQLite parses.

// The arguments one t_calc call pushes at most (SQLite passes a function up to 127): a longer
// program is cut, a part becoming a call that is one argument of the rest.
constexpr size_t kCalcArgs = 100;
// SQLite (3.40) puts a constant argument past the 32nd of a call whose first 32 arguments hold
// no constant in a register it hands to other work too, where the constant is lost: a call of
// more arguments than this starts with a NULL its program skips.
constexpr size_t kCalcFirstConstant = 31;

// t_calc(x1, x2, ..., 'program'); t_calc(NULL, x1, x2, ..., '_program') past
// kCalcFirstConstant arguments.
std::string CalcSql(const CalcProgram& p) {
    size_t size = p.ops.size() + 20;
    for (const std::string& a : p.args) {
        size += a.size() + 2;
    }
    const bool skip = p.args.size() > kCalcFirstConstant;
    std::string sql;
    sql.reserve(size);
    sql += skip ? "t_calc(NULL, " : "t_calc(";
    for (const std::string& a : p.args) {
        sql += a;
        sql += ", ";
    }
    sql += skip ? "'_" : "'";
    sql += p.ops;
    sql += "')";
    return sql;
}

// The value's program: its own where it is one, else one that pushes it.
CalcProgram ProgramOf(const Typed& t) {
    if (t.calc && t.calc->sql == t.sql) {
        return *t.calc;
    }
    CalcProgram p;
    p.ops = "v";
    p.args.push_back(t.sql);
    p.argsRaise = MayRaise(t.sql);
    return p;
}

// The program made a call of its own, pushed by the program it is a part of.
CalcProgram Closed(const CalcProgram& p) {
    CalcProgram c;
    c.ops = "v";
    c.args.push_back(CalcSql(p));
    c.argsRaise = p.argsRaise || SqlFunctions::CalcMayRaise(p.ops);
    return c;
}

Typed FromProgram(CalcProgram p, const SqlType& type) {
    p.sql = CalcSql(p);
    Typed t = Make(p.sql, type);
    t.calc = std::make_shared<const CalcProgram>(std::move(p));
    return t;
}

// `ops` applied to the value: a check, a negation, a rounding.
Typed CalcStep(const Typed& v, const std::string& ops, const SqlType& type) {
    CalcProgram p = ProgramOf(v);
    p.ops += ops;
    p.steps = true;
    return FromProgram(std::move(p), type);
}

// `ops` applied to a and b.
Typed CalcStep(const Typed& a, const Typed& b, const std::string& ops, const SqlType& type) {
    CalcProgram l = ProgramOf(a);
    CalcProgram r = ProgramOf(b);
    while (l.args.size() + r.args.size() > kCalcArgs) {
        if (r.args.size() >= l.args.size()) {
            r = Closed(r);
        } else {
            l = Closed(l);
        }
    }
    // SQLite evaluates every argument before the program runs: an argument of b that may raise
    // must come after a's steps, in a call of their own, so that the first error is the one SQL
    // Server meets first (its evaluation goes left to right).
    if (l.steps && r.argsRaise) {
        l = Closed(l);
    }
    CalcProgram p;
    p.ops = l.ops + r.ops + ops;
    p.args = std::move(l.args);
    p.args.insert(p.args.end(), std::make_move_iterator(r.args.begin()),
                  std::make_move_iterator(r.args.end()));
    p.steps = true;
    p.argsRaise = l.argsRaise || r.argsRaise;
    return FromProgram(std::move(p), type);
}

// The result of arithmetic checked for its type: an integer or money past its range raises
// SQL Server's overflow error, and so do a float past the float range (an infinity, or what
// is left of one) rather than going on as one and a decimal past its 38 digits; a real is
// rounded to single precision and raises past its range.
Typed ArithmeticChecked(Typed t) {
    if (t.sql == "NULL") {
        return t;
    }
    if (t.type.kind == TypeKind::Int) {
        return CalcStep(t, "c" + std::to_string(IntegerBits(t.type)), t.type);
    }
    if (t.type.kind == TypeKind::Float) {
        return CalcStep(t, t.type.real ? "g" : "f", t.type);
    }
    if (t.type.money) {
        return CalcStep(t, t.type.precision < 19 ? "k1" : "k0", t.type);
    }
    if (t.type.kind == TypeKind::Decimal && t.type.precision >= 38) {
        // Only a result cut to 38 digits can pass its type's integral digits.
        return CalcStep(t, "d" + std::to_string(38 - t.type.scale), t.type);
    }
    return t;
}

bool ParseWhole(const std::string& text, long long& out) {
    size_t b = text.find_first_not_of(" \t\r\n");
    size_t e = text.find_last_not_of(" \t\r\n");
    if (b == std::string::npos) {
        out = 0;
        return true;
    }
    std::string t = text.substr(b, e - b + 1);
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i >= t.size()) {
        return false;
    }
    for (size_t j = i; j < t.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(t[j]))) {
            return false;
        }
    }
    out = std::strtoll(t.c_str(), nullptr, 10);
    return true;
}

// A table as a source of column names: the table's columns under the given lower-case name
// and emitted alias; text columns of a collated table compare under its collation.
Source TableSource(const TableInfo& t, const std::string& name, const std::string& sqlAlias) {
    Source s;
    s.table = &t;
    s.tableName = name;
    s.alias = name;
    s.sqlAlias = sqlAlias;
    for (const auto& c : t.columns) {
        ColumnMeta m;
        m.name = c.name;
        m.type = c.type;
        m.collated = t.collated && c.type.kind == TypeKind::Text;
        m.notNull = c.notNull || c.type.identity;
        // A view's query is SQLite's, which tells no join or UNION from a table read alone:
        // its columns pass no identity on.
        m.identity = c.type.identity && !t.view;
        s.columns.push_back(m);
    }
    return s;
}

// The digits of a number constant as written, a minus before it included ("-1.5"); "" for
// any other value.
std::string ConstantDigits(const Typed& v) {
    const Expr* e = v.expr;
    std::string sign;
    if (e && e->kind == ExprKind::Unary && e->op == "-" && !e->args.empty()) {
        sign = "-";
        e = e->args[0].get();
    }
    if (!e || (e->kind != ExprKind::Integer && e->kind != ExprKind::Decimal) || e->text.empty() ||
        (!sign.empty() && e->text[0] == '-')) {
        return std::string();
    }
    return sign + e->text;
}

// An identity column is of an integer type, or a decimal or numeric of scale 0.
void RequireIdentityType(const std::string& column, const SqlType& type) {
    if (!(type.kind == TypeKind::Int ||
          (type.kind == TypeKind::Decimal && type.scale == 0 && !type.money))) {
        RaiseSql(2749, "Identity column '" + column +
                           "' must be of data type int, bigint, smallint, tinyint, or decimal or "
                           "numeric with a scale of 0, and constrained to be nonnullable.");
    }
}

} // namespace

Emitter::Emitter(Catalog& catalog, VariableTypes variables, StoredValueCheck* storedValues)
    : m_catalog(catalog), m_variables(std::move(variables)), m_storedValues(storedValues) {}

std::string Emitter::Literal(const std::string& text) {
    return SqlText::Enclose(text, '\'');
}

const TableInfo& Emitter::RequireTable(const std::string& name) {
    const TableInfo* t = m_catalog.Find(name);
    if (!t) {
        RaiseSql(208, "Invalid object name '" + name + "'.");
    }
    return *t;
}

std::string Emitter::Collated(const Typed& t) {
    if (t.type.kind == TypeKind::Text && !t.collated) {
        return t.sql + " COLLATE TSQL";
    }
    return t.sql;
}

// ---------------------------------------------------------------- expressions

Typed Emitter::EmitExpr(const Expr& expr, Scope& scope) {
    // Inside a grouped query's subquery, its columns stand only in its aggregates and GROUP BY
    // expressions: such an expression frees them for the life of its emission.
    struct Freed {
        Emitter& emitter;
        const Expr& expr;
        Scope* scope;
        ~Freed() {
            if (scope) {
                --scope->groupedFree;
            }
            if (!emitter.m_groupedHeads.empty()) {
                emitter.m_groupedHeads.erase(&expr);
            }
        }
    } freed{*this, expr, m_groupedClauses ? CheckOuterGrouped(expr, scope) : nullptr};
    if (freed.scope) {
        ++freed.scope->groupedFree;
    }
    if (m_leafMode) {
        bool leaf = !ContainsVariable(expr) || ContainsAggregate(expr) ||
                    ContainsSubquery(expr) || ContainsWindow(expr);
        if (leaf) {
            m_leafMode = false;
            Typed t = EmitTyped(expr, scope);
            m_leafMode = true;
            size_t index = m_leaves->size();
            m_leaves->push_back(t);
            Typed p = Make("@__l" + std::to_string(index), t.type);
            p.expr = &expr;
            return p;
        }
    }
    if (!m_rolledUp.empty() && m_aggregateDepth == 0 && !m_probing) {
        // An expression that is itself a grouping expression is rolled up at its own level,
        // whatever the columns inside it: it keeps its value where the level keeps it, though
        // a column inside it is rolled up (GROUP BY a + b, a WITH ROLLUP), and is NULL where
        // its level is rolled up, though it would give a value on the NULL columns (GROUP BY
        // CASE WHEN x > 10 THEN 'big' ELSE 'small' END, x). It is emitted once without rolling
        // up, inner expressions not probed again.
        std::set<std::string> rolled;
        rolled.swap(m_rolledUp);
        m_probing = true;
        struct Restore {
            Emitter& emitter;
            std::set<std::string>& rolled;
            ~Restore() {
                emitter.m_probing = false;
                rolled.swap(emitter.m_rolledUp);
            }
        };
        Typed plain;
        {
            Restore restore{*this, rolled};
            plain = EmitTyped(expr, scope);
        }
        if (m_keptGroups.count(plain.sql)) {
            return plain;
        }
        if (m_rolledUp.count(plain.sql)) {
            return Make("NULL", plain.type);
        }
    }
    Typed t = EmitTyped(expr, scope);
    if (!m_rolledUp.empty() && m_aggregateDepth == 0 && m_rolledUp.count(t.sql)) {
        Typed n = Make("NULL", t.type);
        return n;
    }
    return t;
}

std::string Emitter::EmitCondition(const Expr& expr, Scope& scope) {
    return EmitExpr(expr, scope).sql;
}

Typed Emitter::EmitTyped(const Expr& e, Scope& scope) {
    switch (e.kind) {
    case ExprKind::Null:
        return Make("NULL", SqlType::Of(TypeKind::Null));
    case ExprKind::Integer: {
        // A whole number beyond int is a decimal constant, as in SQL Server; a minus before it
        // is an operator there, so -2147483648 is one too.
        long long value = 0;
        const bool fits = ParseWhole(e.text, value) && value >= -INT32_MAX && value <= INT32_MAX;
        const size_t digits = e.text.size() - (e.text[0] == '-' ? 1 : 0);
        Typed t = Make(e.text, fits ? SqlType::Of(TypeKind::Int)
                                    : SqlType::Dec(static_cast<int>(digits), 0));
        t.expr = &e;
        t.notNull = true; // a constant: a SELECT INTO column of it takes no NULL
        return t;
    }
    case ExprKind::Decimal: {
        std::string digits = e.text;
        size_t point = digits.find('.');
        int scale = point == std::string::npos ? 0 : static_cast<int>(digits.size() - point - 1);
        // The digits before the point, without a sign or leading zeros: 0.7 is numeric(1,1).
        const size_t first = digits.find_first_not_of("-0");
        const size_t whole = point == std::string::npos ? digits.size() : point;
        const int integral = first < whole ? static_cast<int>(whole - first) : 0;
        int precision = integral + scale;
        std::string sql = e.text;
        if (sql[0] == '.' || (sql[0] == '-' && sql.size() > 1 && sql[1] == '.')) {
            sql.insert(sql[0] == '-' ? 1 : 0, "0");
        }
        if (sql.back() == '.') {
            sql += "0";
        }
        if (point == std::string::npos) {
            sql += ".0";
        }
        Typed t = Make(sql, SqlType::Dec(std::max(precision, 1), scale));
        t.expr = &e;
        t.notNull = true; // a constant: a SELECT INTO column of it takes no NULL
        return t;
    }
    case ExprKind::Float: {
        Typed t = Make(e.text, SqlType::Of(TypeKind::Float));
        t.expr = &e;
        t.notNull = true; // a constant: a SELECT INTO column of it takes no NULL
        return t;
    }
    case ExprKind::String: {
        // A text longer than 8000 bytes (4000 characters of N'...') is of the max type.
        const int length = static_cast<int>(SqlText::CharCount(e.text));
        SqlType type = SqlType::Text(length > TextLimit(e.unicode) ? -1 : length);
        type.unicode = e.unicode; // N'...'
        Typed t = Make(Literal(e.text), type);
        t.expr = &e;
        t.notNull = true; // a constant: a SELECT INTO column of it takes no NULL
        return t;
    }
    case ExprKind::Column:
        return ResolveColumn(e, scope);
    case ExprKind::Variable: {
        if (e.text.rfind("@@", 0) == 0) {
            return Make("@__" + BuiltFunctions::RequireGlobalVariable(e.text),
                        SqlType::Of(TypeKind::Int));
        }
        const SqlType* type = m_variables(e.text);
        if (!type) {
            RaiseSql(137, "Must declare the scalar variable \"" + e.text + "\".");
        }
        return Make(e.text, *type);
    }
    case ExprKind::Unary: {
        Typed a = EmitExpr(*e.args[0], scope);
        if (e.op == "+" && a.type.kind == TypeKind::Text) {
            a = ToNumberFor(a, SqlType::Of(TypeKind::Int));
        }
        const SqlType type = e.op == "+" ? a.type : UnaryResult(e.op, a.type);
        if (e.op == "~" && a.type.kind == TypeKind::Int && a.type.tiny) {
            return Make("(255 - " + a.sql + ")", type); // tinyint is unsigned: its 8 bits
        }
        if (e.op == "~" && a.type.kind == TypeKind::Bit) {
            return Make("(1 - " + a.sql + ")", type);
        }
        if (e.op == "-" && a.type.kind == TypeKind::Int) {
            return CalcStep(a, "nc" + std::to_string(IntegerBits(type)), type);
        }
        if (e.op == "-" && a.calc && a.calc->sql == a.sql) {
            return CalcStep(a, "n", type); // arithmetic: its program goes on
        }
        // A space where the operand starts with a sign of its own (a negative number): "--"
        // would start a comment.
        const bool sign = a.sql[0] == '-' || a.sql[0] == '+';
        Typed r = Make("(" + e.op + (sign ? " " : "") + a.sql + ")", type);
        r.expr = &e; // a negative constant's digits (see ConstantDigits)
        return r;
    }
    case ExprKind::Binary:
        return EmitBinary(e, scope);
    case ExprKind::Compare: {
        Typed a = EmitExpr(*e.args[0], scope);
        Typed b = EmitExpr(*e.args[1], scope);
        return Make(EmitCompare(e.op, a, b), SqlType::Of(TypeKind::Bit));
    }
    case ExprKind::And:
    case ExprKind::Or: {
        std::vector<std::string> terms;
        terms.reserve(e.args.size());
        SetFor inOr(m_orDepth, m_orDepth + (e.kind == ExprKind::Or ? 1 : 0));
        for (const ExprPtr& a : e.args) {
            terms.push_back(EmitExpr(*a, scope).sql);
        }
        return Make(JoinFlat(std::move(terms), e.kind == ExprKind::And ? " AND " : " OR "),
                    SqlType::Of(TypeKind::Bit));
    }
    case ExprKind::Not:
        return Make("(NOT " + EmitExpr(*e.args[0], scope).sql + ")", SqlType::Of(TypeKind::Bit));
    case ExprKind::IsNull:
        return Make("(" + EmitExpr(*e.args[0], scope).sql +
                        (e.negated ? " IS NOT NULL)" : " IS NULL)"),
                    SqlType::Of(TypeKind::Bit));
    case ExprKind::Like: {
        // A value or pattern that is no text is converted as any other implicit conversion to
        // text is (a datetime in style 0).
        auto asText = [&](Typed t) {
            if (t.type.kind != TypeKind::Text && t.type.kind != TypeKind::Null) {
                t = Convert(t, SqlType::Text(-1), 0, false);
            }
            return t;
        };
        Typed a = asText(EmitExpr(*e.args[0], scope));
        Typed p = asText(EmitExpr(*e.args[1], scope));
        Typed escape;
        if (e.args.size() > 2) {
            escape = EmitExpr(*e.args[2], scope);
        }
        // With Unicode data the value's trailing blanks count; with any other they do not.
        const bool unicode =
            a.type.unicode || p.type.unicode || (e.args.size() > 2 && escape.type.unicode);
        std::string sql;
        bool plain = p.expr && p.expr->kind == ExprKind::String &&
                     p.expr->text.find('[') == std::string::npos && e.args.size() == 2;
        // A pattern that ends in % takes any trailing blanks: the plain form serves it.
        if (unicode && !(plain && !p.expr->text.empty() && p.expr->text.back() == '%')) {
            sql = "t_like(" + a.sql + ", " + p.sql + ", " +
                  (e.args.size() > 2 ? escape.sql : std::string("NULL")) + ", 1)";
        } else if (plain) {
            sql = "(" + a.sql + " LIKE " + p.sql + ")";
        } else {
            sql = "t_like(" + a.sql + ", " + p.sql +
                  (e.args.size() > 2 ? ", " + escape.sql : std::string()) + ")";
        }
        if (e.negated) {
            sql = "(NOT " + sql + ")";
        }
        return Make(sql, SqlType::Of(TypeKind::Bit));
    }
    case ExprKind::Between: {
        Typed v = EmitExpr(*e.args[0], scope);
        Typed lo = EmitExpr(*e.args[1], scope);
        Typed hi = EmitExpr(*e.args[2], scope);
        std::string sql = "(" + EmitCompare(">=", v, lo) + " AND " + EmitCompare("<=", v, hi) + ")";
        if (e.negated) {
            sql = "(NOT " + sql + ")";
        }
        return Make(sql, SqlType::Of(TypeKind::Bit));
    }
    case ExprKind::InList: {
        Typed v = EmitExpr(*e.args[0], scope);
        // A list may hold thousands of literals: each item is emitted once and changed in place.
        std::vector<Typed> items;
        items.reserve(e.args.size() - 1);
        SqlType common = v.type;
        size_t length = 0;
        for (size_t i = 1; i < e.args.size(); ++i) {
            items.push_back(EmitExpr(*e.args[i], scope));
            common = Common(common, items.back().type);
            length += items.back().sql.size() + 2;
        }
        v = ToTypeOf(v, common);
        std::string list;
        list.reserve(length);
        for (size_t i = 0; i < items.size(); ++i) {
            Typed& item = items[i];
            item = ToTypeOf(item, v.type);
            // SQLite works out a whole list it looks up by; each row tries the items in turn.
            KeepAsFilter(v, item);
            if (i) {
                list += ", ";
            }
            list += item.sql;
        }
        std::string sql = "(" + (v.type.kind == TypeKind::Text ? Collated(v) : v.sql) +
                          (e.negated ? " NOT IN (" : " IN (") + list + "))";
        return Make(sql, SqlType::Of(TypeKind::Bit));
    }
    case ExprKind::InSelect: {
        Typed v = EmitExpr(*e.args[0], scope);
        Query q = EmitSelect(*e.subquery, &scope);
        if (q.columns.size() != 1) {
            RaiseSql(116,
                     "Only one expression can be specified in the select list when the subquery "
                     "is not introduced with EXISTS.");
        }
        v = ToTypeOf(v, q.columns[0].type);
        // The subquery's values take the compared value's type where it has the higher
        // precedence, each converted as `=` converts it (raising where one is none).
        const Typed value = Make(Quote("__c1"), q.columns[0].type);
        const Typed converted = ToTypeOf(value, v.type);
        if (converted.sql != value.sql) {
            q = EmitSelect(*e.subquery, &scope, true); // its column named "__c1"
            q.sql = "SELECT " + converted.sql + " AS " + value.sql + " FROM (" + q.sql + ")";
        }
        std::string left = v.type.kind == TypeKind::Text ? Collated(v) : v.sql;
        return Make("(" + left + (e.negated ? " NOT IN (" : " IN (") + q.sql + "))",
                    SqlType::Of(TypeKind::Bit));
    }
    case ExprKind::Quantified: {
        const bool all = e.text == "ALL";
        if ((all && e.op == "<>") || (!all && e.op == "=")) {
            // <> ALL is NOT IN, = ANY is IN.
            Expr in = e;
            in.kind = ExprKind::InSelect;
            in.negated = all;
            return EmitTyped(in, scope);
        }
        Typed v = EmitExpr(*e.args[0], scope);
        Query q = EmitSelect(*e.subquery, &scope, true); // its column named "__c1"
        if (q.columns.size() != 1) {
            RaiseSql(116,
                     "Only one expression can be specified in the select list when the subquery "
                     "is not introduced with EXISTS.");
        }
        // The subquery's values are compared as the operator compares two values, each
        // taking the other's type where it has the higher precedence. The least and the
        // greatest of them decide where the value is not NULL: ALL is false where one
        // comparison is, ANY true where one is; else a NULL among them (or the value NULL)
        // leaves it unknown. Over no rows ALL is true, ANY false. The value stays outside
        // the subquery that reads them, as an aggregate of a HAVING may be.
        Typed value = Make(Quote("__c1"), q.columns[0].type);
        Coerce(v, value);
        const std::string each =
            value.sql + (value.type.kind == TypeKind::Text ? " COLLATE TSQL" : "");
        const Typed least = Make(Quote("__mn"), value.type);
        const Typed greatest = Make(Quote("__mx"), value.type);
        // What decides: for ALL a comparison that fails (x > ALL: x <= the greatest), for ANY
        // one that holds (x > ANY: x > the least); for ALL's = and ANY's <> a value other
        // than x.
        std::string decides;
        if (e.op == "=" || e.op == "<>") {
            decides =
                "(" + EmitCompare("<>", v, least) + " OR " + EmitCompare("<>", v, greatest) + ")";
        } else if (all) {
            static const std::map<std::string, std::string> failing = {
                {">", "<="}, {">=", "<"}, {"<", ">="}, {"<=", ">"}};
            decides = EmitCompare(failing.at(e.op), v, e.op[0] == '>' ? greatest : least);
        } else {
            decides = EmitCompare(e.op, v, e.op[0] == '>' ? least : greatest);
        }
        const std::string decided = all ? "0" : "1";
        const std::string otherwise = all ? "1" : "0";
        return Make("(SELECT CASE WHEN " + Quote("__n") + " = 0 THEN " + otherwise + " WHEN " +
                        decides + " THEN " + decided + " WHEN " + Quote("__n") + " > " +
                        Quote("__nn") + " OR " + v.sql + " IS NULL THEN NULL ELSE " + otherwise +
                        " END FROM (SELECT count(*) AS " + Quote("__n") + ", count(" + each +
                        ") AS " + Quote("__nn") + ", min(" + each + ") AS " + Quote("__mn") +
                        ", max(" + each + ") AS " + Quote("__mx") + " FROM (" + q.sql + ")))",
                    SqlType::Of(TypeKind::Bit));
    }
    case ExprKind::Exists: {
        for (const QuerySpec& part : e.subquery->parts) {
            m_existsLists.insert(&part);
        }
        Query q = EmitSelect(*e.subquery, &scope);
        return Make("(EXISTS (" + q.sql + "))", SqlType::Of(TypeKind::Bit));
    }
    case ExprKind::Subquery:
        return EmitScalarSubquery(*e.subquery, scope);
    case ExprKind::Function:
        return EmitFunction(e, scope);
    case ExprKind::Case: {
        // A CASE whose every result (ELSE included) is the NULL constant has no type.
        {
            bool allNull = true;
            for (size_t k = e.hasOperand ? 2 : 1; k < e.args.size() && allNull; k += 2) {
                allNull = e.args[k]->kind == ExprKind::Null;
            }
            if (allNull && e.hasElse) {
                allNull = e.args.back()->kind == ExprKind::Null;
            }
            if (allNull) {
                RaiseSql(8133, "At least one of the result expressions in a CASE specification "
                               "must be an expression other than the NULL constant.");
            }
        }
        size_t i = 0;
        Typed operand;
        if (e.hasOperand) {
            operand = EmitExpr(*e.args[0], scope);
            i = 1;
        }
        size_t end = e.args.size() - (e.hasElse ? 1 : 0);
        std::vector<std::string> whens;
        std::vector<Typed> thens;
        for (; i + 1 < end; i += 2) {
            if (e.hasOperand) {
                whens.push_back(EmitCompare("=", operand, EmitExpr(*e.args[i], scope)));
            } else {
                whens.push_back(EmitExpr(*e.args[i], scope).sql);
            }
            thens.push_back(EmitExpr(*e.args[i + 1], scope));
        }
        Typed elseValue;
        if (e.hasElse) {
            elseValue = EmitExpr(*e.args.back(), scope);
            thens.push_back(elseValue);
        }
        const SqlType type = ToResultType(thens);
        // CASE ... END is whole without parentheses, which would nest one level more.
        std::string sql = "CASE";
        for (size_t k = 0; k < whens.size(); ++k) {
            sql += " WHEN " + whens[k] + " THEN " + thens[k].sql;
        }
        if (e.hasElse) {
            sql += " ELSE " + thens.back().sql;
        }
        sql += " END";
        return Make(sql, type);
    }
    case ExprKind::Cast: {
        Typed v = EmitExpr(*e.args[0], scope);
        if (e.args.size() < 2) {
            return Convert(v, e.type, 0, false);
        }
        if (e.args[1]->kind == ExprKind::Integer) {
            return Convert(v, e.type, std::atoi(e.args[1]->text.c_str()), false);
        }
        // CONVERT's style given by an expression: an int, and NULL for a style of NULL.
        Typed style = EmitExpr(*e.args[1], scope);
        if (style.type.kind == TypeKind::Null) {
            return Make("NULL", Convert(v, e.type, 0, false).type);
        }
        style = Convert(style, SqlType::Of(TypeKind::Int), 0, false);
        const std::string styleSql = "(" + style.sql + ")";
        const Typed converted = Convert(v, e.type, 0, false, {}, &styleSql);
        return Make("CASE WHEN " + styleSql + " IS NULL THEN NULL ELSE " + converted.sql + " END",
                    converted.type);
    }
    }
    RaiseSyntax(e.text);
}

namespace {

// Where a column resolves from `scope` outward: the nearest scope with a source that has it (for
// a qualified name, the source of that alias). Not found there: a qualified name's source
// without the column, or two sources of one scope with it, end the search.
struct ColumnLookup {
    enum class Outcome { Found, NotInSource, Ambiguous, Unbound } outcome = Outcome::Unbound;
    Scope* scope = nullptr;
    const Source* source = nullptr;
    const ColumnMeta* column = nullptr;
};

ColumnLookup LookUpColumn(const Expr& e, Scope& scope) {
    ColumnLookup r;
    for (Scope* s = &scope; s; s = s->outer) {
        for (const auto& source : s->sources) {
            if (!e.qualifier.empty() && source.alias != e.qualifier) {
                continue;
            }
            for (const auto& c : source.columns) {
                if (!Catalog::SameName(c.name, e.text)) {
                    continue;
                }
                if (r.source && r.source != &source) {
                    r.outcome = ColumnLookup::Outcome::Ambiguous;
                    return r;
                }
                if (!r.source) {
                    r.source = &source;
                    r.column = &c;
                }
            }
            if (!e.qualifier.empty()) {
                if (!r.source) {
                    r.outcome = ColumnLookup::Outcome::NotInSource;
                    return r;
                }
                break;
            }
        }
        if (r.source) {
            r.outcome = ColumnLookup::Outcome::Found;
            r.scope = s;
            return r;
        }
    }
    return r;
}

} // namespace

Typed Emitter::ResolveColumn(const Expr& e, Scope& scope) {
    const ColumnLookup found = LookUpColumn(e, scope);
    switch (found.outcome) {
    case ColumnLookup::Outcome::Found:
        break;
    case ColumnLookup::Outcome::NotInSource:
        RaiseSql(207, "Invalid column name '" + e.text + "'.");
    case ColumnLookup::Outcome::Ambiguous:
        RaiseSql(209, "Ambiguous column name '" + e.text + "'.");
    case ColumnLookup::Outcome::Unbound:
        if (!e.qualifier.empty()) {
            RaiseSql(4104, "The multi-part identifier \"" + e.qualifier + "." + e.text +
                               "\" could not be bound.");
        }
        RaiseSql(207, "Invalid column name '" + e.text + "'.");
    }
    Scope* s = found.scope;
    const Source& source = *found.source;
    const ColumnMeta& col = *found.column;
    if (!s->id) {
        s->id = ++m_scopeIds;
    }
    if (m_resolved) {
        m_resolved->emplace_back(s, &source);
    }
    Typed t = Make(NoteRead(source, col, &e, source.sqlAlias + "." + Quote(col.name)), col.type);
    t.type.identity = false;
    t.collated = col.collated;
    t.columnName = col.name;
    t.expr = &e;
    t.notNull = col.notNull && !source.nullable;
    t.identity = col.identity;
    if (source.table && !source.table->view) {
        t.rowsTable = source.table->SqlName();
        t.rowsAlias = source.sqlAlias + ".";
        t.rowsScope = s->id;
    }
    return t;
}

std::string Emitter::NoteRead(const Source& source, const ColumnMeta& column, const Expr* e,
                              std::string sql) {
    // The runner's own temp tables hold what it stored, each value of its column's type.
    if (m_keyOnlyDepth || !m_storedValues || !source.table || source.table->temp) {
        return sql;
    }
    ColumnRead read;
    read.table = source.table->name;
    read.column = column.name;
    read.type = column.type;
    read.view = source.table->view;
    // A view's SQL reads its tables' columns as they stand: they are checked whole; so is a
    // column compared as it stands that an index may serve.
    if (read.view ||
        (e && m_filterOperands.count(e) && m_storedValues->InIndex(read))) {
        if (!read.view && !m_storedValues->InStoredForm(read)) {
            sql = "t_dateform(" + sql + ")";
        }
        m_reads.insert(std::move(read));
        return sql;
    }
    const StoredValueCheck::Rule rule = StoredValueCheck::RuleOf(column.type);
    if (rule == StoredValueCheck::Rule::Unchecked) {
        return sql;
    }
    sql = std::string(m_conditionDepth ? "t_vw(" : "t_v(") + sql + ", " +
          std::to_string(static_cast<int>(rule)) + ", " + Literal(read.table) + ", " +
          Literal(read.column) + ")";
    if (e && m_keptAffinity.count(e) &&
        (rule == StoredValueCheck::Rule::Int || rule == StoredValueCheck::Rule::SmallInt ||
         rule == StoredValueCheck::Rule::TinyInt || rule == StoredValueCheck::Rule::BigInt ||
         rule == StoredValueCheck::Rule::Bit)) {
        sql = "CAST(" + sql + " AS INTEGER)"; // see EmitFrom
    }
    // A function's result has no collation of its own: the column's is kept.
    return column.collated ? sql + " COLLATE TSQL" : sql;
}

void Emitter::MarkFilterOperands(const Expr* e) {
    if (!e) {
        return;
    }
    switch (e->kind) {
    case ExprKind::And:
    case ExprKind::Or:
    case ExprKind::Not:
        for (const auto& a : e->args) {
            MarkFilterOperands(a.get());
        }
        return;
    default:
        if (ComparesOperands(e->kind)) {
            for (const auto& a : e->args) {
                if (a && a->kind == ExprKind::Column) {
                    m_filterOperands.insert(a.get());
                }
            }
        }
    }
}

std::string Emitter::EmitFilter(const Expr& e, Scope& scope, Clause clause) {
    InClause in(scope, clause);
    MarkFilterOperands(&e);
    SetFor inCondition(m_conditionDepth, m_conditionDepth + 1);
    return EmitCondition(e, scope);
}

Typed Emitter::ToDate(const Typed& v, bool tick) {
    if (v.type.kind == TypeKind::Date || v.type.kind == TypeKind::Null) {
        return v;
    }
    if (v.expr && v.expr->kind == ExprKind::String) {
        // A literal is converted here; one that is no date fails when it is evaluated, as
        // SQL Server defers errors of constant folding to run time.
        DateParts p;
        if (SqlText::ParseDate(v.expr->text, p,
                               tick ? SqlText::kDatetimeFraction : SqlText::kDatetime2Fraction) &&
            (!tick || SqlText::RoundToTick(p))) {
            return Make(Literal(SqlText::FormatDate(p)), SqlType::Of(TypeKind::Date));
        }
    }
    return Make("t_date(" + v.sql + (tick ? ")" : ", 2)"), SqlType::Of(TypeKind::Date));
}

// A value taken to the type of the expression it stands in (a CASE's, a list's, the value an IN
// compares, the other operand of a comparison or of arithmetic), as data type precedence makes
// it: a text or a number to a datetime, a text to the number's own type; anything else stays
// as it is. This is the one rule of implicit conversion wherever two types meet.
Typed Emitter::ToTypeOf(const Typed& v, const SqlType& to) {
    if (to.kind == TypeKind::Date && (v.type.kind == TypeKind::Text || v.type.IsNumeric())) {
        return ToDate(v);
    }
    if (to.IsNumeric() && v.type.kind == TypeKind::Text) {
        return ToNumberFor(v, to);
    }
    if (to.kind == TypeKind::Float && to.real && v.type.IsNumeric() && !v.type.real &&
        v.type.kind != TypeKind::Float) {
        return Convert(v, to, 0, false); // a number beside a real is one: single precision
    }
    return v;
}

// The type of a CASE's results or of COALESCE's values: a decimal holds every value's integral
// digits and scale, as a UNION's column does. Every value is converted to it, as SQL Server
// does: a char(n) result holds its value padded to n.
SqlType Emitter::ToResultType(std::vector<Typed>& values) {
    SqlType type = SqlType::Of(TypeKind::Null);
    for (const Typed& v : values) {
        type = UnionType(type, v.type);
    }
    for (Typed& v : values) {
        v = ToTypeOf(v, type);
        if (type.fixed && v.type.kind == TypeKind::Text) {
            v = Convert(v, type, 0, false);
        }
    }
    return type;
}

// A text beside a number takes that number's type exactly (bit, tinyint, smallint, bigint, a
// decimal's precision and scale, money, float), as CAST to it would: its errors name that type.
Typed Emitter::ToNumberFor(const Typed& text, const SqlType& other) {
    SqlType to = other.IsNumeric() ? other : SqlType::Of(TypeKind::Int);
    to.identity = false;
    return Convert(text, to, 0, false);
}

void Emitter::Coerce(Typed& a, Typed& b) {
    TypeKind ka = a.type.kind, kb = b.type.kind;
    if (ka == TypeKind::Null || kb == TypeKind::Null) {
        return;
    }
    // The operand of the lower precedence takes the other's type; at most one changes.
    b = ToTypeOf(b, a.type);
    a = ToTypeOf(a, b.type);
}

std::string Emitter::EmitCompare(const std::string& op, Typed a, Typed b) {
    Coerce(a, b);
    // SQLite seeks an index by `=` and by a range alike, working the key out first.
    if (op == "=" || op == "<" || op == "<=" || op == ">" || op == ">=") {
        GuardJoinKey(a, b);
        GuardJoinKey(b, a);
    }
    if (m_orDepth > 0) {
        KeepAsFilter(a, b);
        KeepAsFilter(b, a);
    }
    std::string left = a.sql;
    if (a.type.kind == TypeKind::Text && b.type.kind == TypeKind::Text && !a.collated &&
        !b.collated) {
        left += " COLLATE TSQL";
    } else if (a.type.kind == TypeKind::Text && b.type.kind == TypeKind::Text && !a.collated &&
               b.collated) {
        // The right operand's column collation applies.
    }
    return "(" + left + " " + op + " " + b.sql + ")";
}

// `column = key` (or a range: <, <=, >, >=), the column one of a table and the key an
// expression over other tables, or none, that may raise (a conversion, a range or zero check, a
// subquery): the key is evaluated only when the column's table has a row that meets the
// conditions on that table alone. SQLite probes an
// index it builds on that table with the key of every row of the other side, even when no row
// of the table is left, or scans the table first and then evaluates no key; the in-memory join
// filters each table by its own conditions and evaluates no key when nothing is left. A row
// that cannot reach the result must raise nothing, on either path and whatever SQLite's plan.
// The table's EXISTS has no correlation and is run once; the key keeps its tables, so the
// column stays usable for the index. When the test fails the comparison cannot hold anyway: no
// row of the table pairs with the key's row, or an outer join gives the column as NULL. The
// table's conditions are added when the scope's query is complete (CompleteGuards): until
// then the EXISTS holds a marker naming the scope and the table's alias.
namespace {

std::string GuardMarker(int scope, const std::string& alias) {
    return "\x01" + std::to_string(scope) + alias + "\x01";
}

// Removes the markers of one scope, leaving their tests without conditions.
std::string WithoutMarkers(std::string sql, int scope) {
    const std::string start = "\x01" + std::to_string(scope) + "\"";
    for (size_t at = sql.find(start); at != std::string::npos; at = sql.find(start, at)) {
        const size_t end = sql.find('\x01', at + 1);
        sql.erase(at, end - at + 1);
    }
    return sql;
}

void Conjuncts(const Expr* e, std::vector<const Expr*>& out) {
    if (!e) {
        return;
    }
    if (e->kind == ExprKind::And) {
        for (const auto& a : e->args) {
            Conjuncts(a.get(), out);
        }
        return;
    }
    out.push_back(e);
}

} // namespace

namespace {

// Whether the value is a column of a table of the FROM, as it stands, not an expression of it.
bool IsPlainColumn(const Typed& column) {
    return !column.rowsTable.empty() &&
           column.sql == column.rowsAlias + Catalog::Quote(column.columnName);
}

} // namespace

void Emitter::KeepAsFilter(Typed& column, const Typed& key) {
    if (!IsPlainColumn(column) || !MayRaise(key.sql)) {
        return;
    }
    column.sql = "(+" + column.sql + ")";
}

void Emitter::GuardJoinKey(Typed& key, const Typed& column) {
    if (!IsPlainColumn(column) || !key.rowsTable.empty() ||
        key.sql.find(column.rowsAlias) != std::string::npos) {
        return;
    }
    if (MayRaise(key.sql)) {
        const std::string alias = column.rowsAlias.substr(0, column.rowsAlias.size() - 1);
        key.sql = "(CASE WHEN EXISTS (SELECT 1 FROM " + column.rowsTable + " AS " + alias +
                  GuardMarker(column.rowsScope, alias) + ") THEN " + key.sql + " END)";
    }
}

void Emitter::CompleteGuards(std::string& sql, Scope& scope, const std::vector<TableRefPtr>& from,
                             const Expr* where) {
    if (!scope.id || sql.find("\x01" + std::to_string(scope.id) + "\"") == std::string::npos) {
        return;
    }
    // The conditions that may filter a table on its own: those of WHERE and of inner joins'
    // ON for a table joined inner; those of its own ON for a left join's right table; none
    // for the tables of a right or full join.
    std::vector<const Expr*> inner;
    std::map<std::string, std::vector<const Expr*>> leftOn; // by the right table's alias
    std::set<std::string> outer;                            // aliases not joined inner
    std::function<void(const TableRef&, bool)> walk = [&](const TableRef& ref, bool outerSide) {
        if (ref.kind != TableRef::Kind::Join) {
            if (outerSide) {
                outer.insert(Lower(ref.alias.empty() ? ref.name : ref.alias));
            }
            return;
        }
        const bool left = ref.join == JoinKind::Left;
        const bool both = ref.join == JoinKind::Right || ref.join == JoinKind::Full;
        walk(*ref.left, outerSide || both);
        walk(*ref.right, outerSide || both || left);
        if (left && ref.right->kind != TableRef::Kind::Join) {
            Conjuncts(ref.on.get(),
                      leftOn[Lower(ref.right->alias.empty() ? ref.right->name : ref.right->alias)]);
        } else if (!left && !both) {
            Conjuncts(ref.on.get(), inner);
        }
    };
    for (const auto& ref : from) {
        walk(*ref, false);
    }
    Conjuncts(where, inner);

    std::vector<std::pair<const Scope*, const Source*>> resolved;
    struct Restore {
        Emitter& emitter;
        std::vector<std::pair<const Scope*, const Source*>>* saved;
        ~Restore() { emitter.m_resolved = saved; }
    } restore{*this, m_resolved};
    for (const Source& source : scope.sources) {
        const std::string marker = GuardMarker(scope.id, source.sqlAlias);
        const size_t at = sql.find(marker);
        if (at == std::string::npos) {
            continue;
        }
        const bool joinedOuter = outer.count(source.alias) > 0;
        auto found = leftOn.find(source.alias);
        const std::vector<const Expr*>* candidates =
            !joinedOuter ? &inner : found != leftOn.end() ? &found->second : nullptr;
        std::string conditions;
        // The table's own conditions that compare one of its columns with a guarded key of no
        // table (`k < 1 / @d`): they drop rows too, and are added with their keys guarded by
        // the table's other conditions.
        std::vector<std::string> guarded;
        const std::string scopeMarker = "\x01" + std::to_string(scope.id) + "\"";
        for (const Expr* c : candidates ? *candidates : std::vector<const Expr*>()) {
            resolved.clear();
            m_resolved = &resolved;
            SetFor inCondition(m_conditionDepth, 1);
            std::string text = EmitCondition(*c, scope);
            m_resolved = restore.saved;
            // Only its own columns (a subquery's own tables aside): no other table of the
            // scope, nothing of an outer query, no constant condition.
            bool own = true;
            bool named = false;
            for (const auto& [s, src] : resolved) {
                bool outerScope = false;
                for (const Scope* o = scope.outer; o; o = o->outer) {
                    outerScope = outerScope || o == s;
                }
                if (outerScope || (s == &scope && src != &source)) {
                    own = false;
                    break;
                }
                named = named || (s == &scope && src == &source);
            }
            if (!own || !named) {
                continue;
            }
            if (text.find(scopeMarker) == std::string::npos) {
                conditions += (conditions.empty() ? " WHERE (" : " AND (") + text + ")";
            } else {
                guarded.push_back(std::move(text));
            }
        }
        // Such a condition's own key is guarded by the other conditions alone, where the
        // statement holds it as emitted here (the key of a row that meets them is evaluated
        // anyway); each key compared with the table otherwise, by all of them.
        const std::string base = conditions;
        for (const std::string& text : guarded) {
            std::string keyed = text;
            for (size_t pos = keyed.find(marker); pos != std::string::npos;
                 pos = keyed.find(marker, pos)) {
                keyed.replace(pos, marker.size(), base);
                pos += base.size();
            }
            if (keyed.find(scopeMarker) != std::string::npos) {
                continue;
            }
            for (size_t pos = sql.find(text); pos != std::string::npos; pos = sql.find(text, pos)) {
                sql.replace(pos, text.size(), keyed);
                pos += keyed.size();
            }
            conditions += (conditions.empty() ? " WHERE (" : " AND (") + keyed + ")";
        }
        for (size_t pos = sql.find(marker); pos != std::string::npos; pos = sql.find(marker, pos)) {
            sql.replace(pos, marker.size(), conditions);
            pos += conditions.size();
        }
    }
    sql = WithoutMarkers(std::move(sql), scope.id);
}

Typed Emitter::EmitBinary(const Expr& e, Scope& scope) {
    std::vector<Typed> terms;
    terms.reserve(e.args.size());
    // The first terms of a chain that are a grouped query's GROUP BY expression (see
    // CheckOuterGrouped) name its columns freely.
    std::pair<Scope*, size_t> head{nullptr, 0};
    if (auto found = m_groupedHeads.find(&e); found != m_groupedHeads.end()) {
        head = found->second;
        m_groupedHeads.erase(found);
    }
    for (const ExprPtr& a : e.args) {
        int none = 0;
        SetFor freed(head.first ? head.first->groupedFree : none,
                     (head.first ? head.first->groupedFree : 0) +
                         (terms.size() < head.second ? 1 : 0));
        terms.push_back(EmitExpr(*a, scope));
    }
    std::vector<std::string> ops = e.ops;
    if (ops.empty()) {
        ops.assign(terms.size() - 1, e.op);
    }
    // A chain of up to kFlatTerms terms has each step checked; a longer one is checked at its end.
    const bool stepChecks = terms.size() <= kFlatTerms;
    Typed t = EmitChain(std::move(terms), ops, stepChecks);
    // The chain's result stays within its type (its steps before the last are checked in
    // EmitChain).
    const bool arithmetic = std::any_of(ops.begin(), ops.end(), IsArithmetic);
    return arithmetic ? ArithmeticChecked(std::move(t)) : t;
}

// Applies ops[i] between the result so far and terms[i + 1], from left to right. A long sum
// or difference of integers or a long concatenation, where the grouping changes no result, is
// taken in groups of kFlatTerms to stay within SQLite's expression depth; a group after the
// first starts from 0 for integers, so that its first operator keeps its sign.
Typed Emitter::EmitChain(std::vector<Typed> terms, const std::vector<std::string>& ops,
                         bool stepChecks) {
    if (terms.size() > kFlatTerms) {
        const TypeKind kind = terms[0].type.kind;
        const bool regroup =
            (kind == TypeKind::Int || kind == TypeKind::Text) &&
            std::all_of(ops.begin(), ops.end(),
                        [kind](const std::string& op) {
                            return op == "+" || (op == "-" && kind == TypeKind::Int);
                        }) &&
            std::all_of(terms.begin(), terms.end(),
                        [kind](const Typed& t) { return t.type.kind == kind; });
        if (regroup) {
            std::vector<Typed> groups;
            for (size_t i = 0; i < terms.size(); i += kFlatTerms) {
                const size_t end = std::min(terms.size(), i + kFlatTerms);
                std::vector<Typed> group;
                std::vector<std::string> groupOps;
                if (i > 0 && kind == TypeKind::Int) {
                    group.push_back(Make("0", terms[0].type));
                    groupOps.push_back(ops[i - 1]);
                }
                for (size_t k = i; k < end; ++k) {
                    if (k > i) {
                        groupOps.push_back(ops[k - 1]);
                    }
                    group.push_back(std::move(terms[k]));
                }
                groups.push_back(EmitChain(std::move(group), groupOps, false));
                groups.back().open.clear();
                groups.back().openLevel = 0;
            }
            std::vector<std::string> groupOps(groups.size() - 1, "+");
            return EmitChain(std::move(groups), groupOps, false);
        }
    }
    // SQL Server checks every step of a chain, left to right; a check at the end alone misses
    // a step past its type that a later one brings back (2147483647 + 1 - 1), or an infinity
    // that a later product turns into no number (@f * 10 * 0). So each step that a later one
    // could hide is checked too, an operation of the chain's program: an integer, money, real
    // or 38-digit decimal step before any other, a float step before a product or quotient (a
    // sum keeps an infinity).
    // A chain of more than kFlatTerms terms, and a long integer sum taken in groups, is checked
    // at its end alone: its sums, differences and products are SQLite's own, flat.
    Typed acc = std::move(terms[0]);
    for (size_t i = 1; i < terms.size(); ++i) {
        if (stepChecks && i > 1 && IsArithmetic(ops[i - 2]) &&
            (acc.type.kind == TypeKind::Int || acc.type.money ||
             (acc.type.kind == TypeKind::Decimal && acc.type.precision >= 38) ||
             (acc.type.kind == TypeKind::Float &&
              (acc.type.real || ops[i - 1] == "*" || ops[i - 1] == "/" || ops[i - 1] == "%")))) {
            acc = ArithmeticChecked(std::move(acc));
        }
        acc = Combine(ops[i - 1], std::move(acc), std::move(terms[i]), !stepChecks);
    }
    return acc;
}

Typed Emitter::Combine(const std::string& op, Typed a, Typed b, bool flat) {
    // "a op b" in parentheses; a chain of the same precedence on the left is extended flat.
    auto infix = [](const Typed& left, const std::string& sqlOp, const Typed& right, char level,
                    const SqlType& type) {
        std::string open =
            (left.openLevel == level ? left.open : left.sql) + " " + sqlOp + " " + right.sql;
        Typed t = Make("(" + open + ")", type);
        t.open = std::move(open);
        t.openLevel = level;
        return t;
    };
    TypeKind ka = a.type.kind, kb = b.type.kind;
    if (ka == TypeKind::Date || kb == TypeKind::Date) {
        return DateArithmetic(op, a, b);
    }
    const bool texts = ka == TypeKind::Text && kb == TypeKind::Text;
    if (!(texts && (IsArithmetic(op) || op == "%"))) {
        // Two texts joined, or an arithmetic of two texts (8117, below), aside.
        RequireOperands(op, a.type, b.type);
    }
    if (ka == TypeKind::Null || kb == TypeKind::Null) {
        SqlType t = ka == TypeKind::Null ? b.type : a.type;
        return Make("NULL", t);
    }
    if (op == "+") {
        if (ka == TypeKind::Text && kb == TypeKind::Text) {
            // Past 8000 bytes (4000 characters of nvarchar) the result is cut, unless an
            // operand is of a max type; the cut is made only where the lengths can pass it.
            const bool max = a.type.length < 0 || b.type.length < 0;
            const bool unicode = a.type.unicode || b.type.unicode;
            const int limit = TextLimit(unicode);
            const int sum = max ? -1 : a.type.length + b.type.length;
            SqlType t = SqlType::Text(max ? -1 : std::min(limit, sum));
            t.unicode = unicode;
            Typed joined = infix(a, "||", b, '|', t);
            if (!max && sum > limit) {
                return Make("t_left(" + joined.sql + ", " + std::to_string(limit) + ")", t);
            }
            return joined;
        }
        if (ka == TypeKind::Unknown || kb == TypeKind::Unknown) {
            return Make("t_add(" + a.sql + ", " + b.sql + ")", Common(a.type, b.type));
        }
    }
    if (texts) {
        // Two texts have no difference, product, quotient or remainder: neither is converted.
        const bool first = TextPrecedenceRank(a.type) >= TextPrecedenceRank(b.type);
        RaiseInvalidTextOperand(first ? a.type : b.type, op);
    }
    if (ka == TypeKind::Text) {
        a = ToNumberFor(a, b.type.kind == TypeKind::Unknown ? SqlType::Of(TypeKind::Int) : b.type);
    }
    if (kb == TypeKind::Text) {
        b = ToNumberFor(b, a.type);
    }
    // The type of higher precedence (see RequireOperands).
    SqlType t = Common(a.type, b.type);
    if (op == "&" || op == "|") {
        return Make("(" + a.sql + " " + op + " " + b.sql + ")", t);
    }
    if (op == "^") {
        return Make("((" + a.sql + " | " + b.sql + ") - (" + a.sql + " & " + b.sql + "))", t);
    }
    if (t.kind == TypeKind::Decimal) {
        t = DecimalResult(op, a.type, b.type);
    }
    if (flat && (t.kind == TypeKind::Int || t.kind == TypeKind::Float) &&
        (op == "+" || op == "-" || op == "*")) {
        // A step of a long chain: flat, which SQLite's parser and code take fastest.
        return infix(a, op, b, op == "*" ? '*' : '+', t);
    }
    // A zero divisor raises 8134 unless the dividend is NULL (see t_calc).
    std::string step = op;
    if (op == "/" || op == "%") {
        if (t.kind == TypeKind::Int) {
            return CalcStep(a, b, op, t);
        }
        if (op == "%") {
            // Integers, money and decimals (RequireOperands): the remainder keeps its fraction
            // and the sign of the dividend.
            const int scale = t.kind == TypeKind::Decimal ? std::min(t.scale, 15) : 15;
            return CalcStep(a, b, "m" + std::to_string(scale), t);
        }
        step = "q"; // in floating point
    }
    if (t.kind == TypeKind::Decimal && (op == "+" || op == "-")) {
        // A sum or difference of decimals is exact (ExactDecimal): made on the operands' units
        // at the larger of their scales, then rounded to the result's where 38 digits cut it.
        const int scale = std::max(AsDecimal(a.type).scale, AsDecimal(b.type).scale);
        step = (op == "+" ? "p" : "s") + std::to_string(scale);
        if (t.scale < scale) {
            step += "r" + std::to_string(t.scale);
        }
    } else if (t.kind == TypeKind::Decimal && t.scale <= 15) {
        // Decimal arithmetic is exact to the result's scale: no binary noise.
        step += "r" + std::to_string(t.scale);
    }
    return CalcStep(a, b, step, t);
}

// An operator with a datetime operand. Datetime has the higher precedence, so the other operand
// is taken as a datetime (a number as days since 1900-01-01, a text read as a date): + and -
// add or subtract the two, days and ticks alike, and a NULL gives a NULL datetime; datetime
// has no product, quotient, remainder or bitwise form, which SQL Server refuses when the
// statement is compiled, whatever the values.
Typed Emitter::DateArithmetic(const std::string& op, const Typed& a, const Typed& b) {
    if (op == "+" || op == "-") {
        if (a.type.kind == TypeKind::Null || b.type.kind == TypeKind::Null) {
            return Make("NULL", SqlType::Of(TypeKind::Date));
        }
        // A number is passed as it is: t_dateop makes it a datetime as t_date does.
        const Typed x = a.type.kind == TypeKind::Text ? ToDate(a) : a;
        const Typed y = b.type.kind == TypeKind::Text ? ToDate(b) : b;
        return Make("t_dateop(" + x.sql + ", " + y.sql + (op == "-" ? ", -1)" : ", 1)"),
                    SqlType::Of(TypeKind::Date));
    }
    if (op == "*" || op == "/") {
        RaiseSql(8117, std::string("Operand data type datetime is invalid for ") +
                           (op == "*" ? "multiply" : "divide") + " operator.");
    }
    // % and the bitwise operators, by the name the table of operators gives them.
    RaiseIncompatibleOperands(op, a.type, b.type);
}

Typed Emitter::ConvertToStore(const Typed& v, const TableInfo& table, const ColumnInfo& column) {
    return Convert(v, column.type, 0, true,
                   Literal(QualifiedTableName(table.name, table.temp)) + ", " +
                       Literal(column.name));
}

Typed Emitter::Convert(const Typed& v, const SqlType& to, int style, bool store,
                       const std::string& storedIn, const std::string* styleSql) {
    const std::string styleText = styleSql ? *styleSql : std::to_string(style);
    SqlType target = to;
    target.identity = false;
    TypeKind from = v.type.kind;
    if (from == TypeKind::Null) {
        return Make("NULL", target);
    }
    switch (to.kind) {
    case TypeKind::Int:
        // Into the target's range: a whole number made narrower raises 220, a float 232,
        // anything else 8115.
        if (from == TypeKind::Bit ||
            (from == TypeKind::Int && IntegerBits(v.type) <= IntegerBits(to) &&
             (!to.tiny || v.type.tiny))) {
            return Make(v.sql, target);
        }
        if (from == TypeKind::Int) {
            return Make(RangeChecked(v.sql, to, to.small ? 1 : 0), target);
        }
        if (from == TypeKind::Text) {
            // A text names the target type in its errors (244, 248, 8114 when out of range).
            if (v.expr && v.expr->kind == ExprKind::String) {
                long long whole = 0;
                const int bits = IntegerBits(to);
                if (ParseWhole(v.expr->text, whole) && whole != LLONG_MAX && whole != LLONG_MIN &&
                    (bits == 64 || (bits == 8 ? whole >= 0 && whole <= 255
                                              : whole >= -(1LL << (bits - 1)) &&
                                                    whole < (1LL << (bits - 1))))) {
                    return Make(std::to_string(whole), target);
                }
            }
            return Make("t_int(" + v.sql + ", " + std::to_string(IntegerBits(to)) + ")", target);
        }
        if (v.type.money) {
            // Money rounds to the whole unit (a float or a decimal is cut).
            return Make("t_int(" + RangeChecked("t_round(" + v.sql + ", 0)", to, 3) + ")", target);
        }
        if (from == TypeKind::Float || from == TypeKind::Decimal) {
            return Make("t_int(" + RangeChecked(v.sql, to, from == TypeKind::Float ? 2 : 3) + ")",
                        target);
        }
        if (from == TypeKind::Date) {
            return Make(RangeChecked("t_days(" + v.sql + ", 1)", to, to.small ? 1 : 0), target);
        }
        return Make(RangeChecked("t_int(" + v.sql + ")", to, to.small ? 1 : 0), target);
    case TypeKind::Bit:
        if (from == TypeKind::Bit) {
            return Make(v.sql, target);
        }
        return Make("t_bit(" + v.sql + ")", target);
    case TypeKind::Decimal: {
        if (from == TypeKind::Date) {
            // The days since 1900-01-01, the time of day a fraction of one.
            const std::string days = "t_days(" + v.sql + ", 0)";
            if (to.money) {
                return Make(MoneyChecked("t_dec(" + days + ", 4)", to, "datetime"), target);
            }
            return Make("t_dec(" + days + ", " + std::to_string(to.scale) +
                            (to.precision > 0
                                 ? ", " + std::to_string(to.precision) + ", 'datetime')"
                                 : std::string(")")),
                        target);
        }
        // Within the target's precision: 8115 naming the source type when it does not fit.
        const int integral = to.precision - to.scale;
        const SqlType source = AsDecimal(v.type);
        const char* sourceName = from == TypeKind::Int     ? (v.type.big ? "bigint" : "int")
                                 : from == TypeKind::Float ? "float"
                                 : from == TypeKind::Text  ? "varchar"
                                                           : "numeric";
        // A decimal or money value is rounded as the decimal it stands for.
        const std::string rounding = from == TypeKind::Decimal ? "t_rescale(" : "t_dec(";
        if (to.money) {
            // Within money's range (or smallmoney's), which no number of digits bounds.
            const bool small = to.precision < 19;
            const bool fits =
                from == TypeKind::Bit ||
                (v.type.money && (!small || v.type.precision < 19)) ||
                (from == TypeKind::Int && IntegerBits(v.type) <= (small ? 16 : 32)) ||
                (from == TypeKind::Decimal && !v.type.money &&
                 source.precision - source.scale <= (small ? 5 : 14) && source.scale <= 4);
            if (fits) {
                return Make(v.sql, target);
            }
            const char* moneyName = v.type.precision < 19 ? "smallmoney" : "money";
            // A text is read in money's form: a currency symbol, thousands commas. A text's
            // and a constant's digits are exact: t_mny checks the range on them, not on the
            // 15 digits of a double. Another decimal is rounded as the decimal it stands for.
            const std::string digits = ConstantDigits(v);
            const std::string rounded =
                from == TypeKind::Text ? "t_mny(" + v.sql + (small ? ", 1)" : ", 0)")
                : !digits.empty()      ? "t_mny(" + Literal(digits) + (small ? ", 1, " : ", 0, ") +
                                        Literal(sourceName) + ")"
                                       : rounding + v.sql + ", 4)";
            return Make(MoneyChecked(rounded, to, v.type.money ? moneyName : sourceName), target);
        }
        if (from == TypeKind::Bit ||
            ((from == TypeKind::Int || from == TypeKind::Decimal) &&
             source.precision - source.scale <= integral && source.scale <= to.scale)) {
            return Make(v.sql, target);
        }
        if (to.precision <= 0) {
            return Make(rounding + v.sql + ", " + std::to_string(to.scale) + ")", target);
        }
        return Make(rounding + v.sql + ", " + std::to_string(to.scale) + ", " +
                        std::to_string(to.precision) + ", '" + sourceName + "')",
                    target);
    }
    case TypeKind::Float:
        if (from == TypeKind::Float && (!to.real || v.type.real)) {
            return Make(v.sql, target);
        }
        if (to.real) {
            // Rounded to single precision, past real's range 8115 naming the source type. A
            // number constant within the range is rounded here, so that it stays a constant
            // (a column's default).
            const std::string digits = v.expr && v.expr->kind == ExprKind::Float
                                           ? v.expr->text
                                           : ConstantDigits(v);
            const double number = digits.empty() ? 0 : std::strtod(digits.c_str(), nullptr);
            if (!digits.empty() && std::fabs(number) <= std::numeric_limits<float>::max()) {
                char text[40];
                std::snprintf(text, sizeof text, "%.17g",
                              static_cast<double>(static_cast<float>(number)));
                std::string literal = text;
                if (literal.find_first_of(".e") == std::string::npos) {
                    literal += ".0";
                }
                return Make(literal[0] == '-' ? "(" + literal + ")" : literal, target);
            }
            const std::string value = from == TypeKind::Date ? "t_days(" + v.sql + ", 0)" : v.sql;
            const std::string source = from == TypeKind::Text ? "varchar" : TypeName(v.type);
            return Make("t_real(" + value + ", " + Literal(source) + ")", target);
        }
        if (from == TypeKind::Int || from == TypeKind::Bit || from == TypeKind::Decimal) {
            return Make("CAST(" + v.sql + " AS REAL)", target);
        }
        if (from == TypeKind::Date) {
            return Make("t_days(" + v.sql + ", 0)", target);
        }
        return Make("t_flt(" + v.sql + ")", target);
    case TypeKind::Text: {
        int n = to.length;
        // 1 when storing, plus 2 into a Unicode text (whose overflow errors differ).
        std::string mode = std::to_string((store ? 1 : 0) + (to.unicode ? 2 : 0));
        // Stored, the scale (-2 for a text, as t_str read a text before) and the column's names
        // follow.
        const std::string named = store && !storedIn.empty() ? ", " + storedIn : std::string();
        // char(n) holds its value padded with blanks to n characters.
        auto padded = [&](Typed r) {
            if (to.fixed && n > 0 && !(v.type.kind == TypeKind::Text && v.type.fixed &&
                                       v.type.length == n)) {
                r.sql = "t_pad(" + r.sql + ", " + std::to_string(n) + ")";
                r.collated = false;
            }
            return r;
        };
        if (from == TypeKind::Text) {
            if (n < 0 || (v.type.length >= 0 && v.type.length <= n)) {
                Typed r = Make(v.sql, target);
                r.collated = v.collated;
                return padded(r);
            }
            return padded(Make("t_str(" + v.sql + ", " + std::to_string(n) + ", " + mode +
                                   (named.empty() ? "" : ", -2" + named) + ")",
                               target));
        }
        if (from == TypeKind::Date) {
            // A style known only when it runs is checked there.
            if (!styleSql) {
                SqlFunctions::CheckDateStyle(style);
            }
            return padded(Make(
                "t_datestr(" + v.sql + ", " + styleText + ", " + std::to_string(n) + ")", target));
        }
        if (v.type.money) {
            if (!styleSql) {
                SqlFunctions::CheckMoneyStyle(style);
            }
            return Make("t_mstr(" + v.sql + ", " + std::to_string(n) + ", " + styleText + ")",
                        target);
        }
        // A float in CONVERT's style 1, 2 or 3 (-11, -12, -13); any other style is style 0.
        const int floatScale = style >= 1 && style <= 3 ? -10 - style : -1;
        std::string scale = std::to_string(from == TypeKind::Decimal             ? v.type.scale
                                           : from == TypeKind::Float             ? floatScale
                                           : from == TypeKind::Int && v.type.big ? -3
                                                                                 : -2);
        if (from == TypeKind::Float && styleSql) {
            scale = "(CASE WHEN " + *styleSql + " IN (1, 2, 3) THEN -10 - " + *styleSql +
                    " ELSE -1 END)";
        }
        return padded(Make("t_str(" + v.sql + ", " + std::to_string(n) + ", " + mode + ", " +
                               scale + named + ")",
                           target));
    }
    case TypeKind::Date: {
        if (from == TypeKind::Date) {
            return Make(v.sql, target);
        }
        const bool dayFirst = style == 3 || style == 4 || style == 5 || style == 103 ||
                              style == 104 || style == 105;
        const bool yearFirst = style == 2 || style == 11;
        if (styleSql && from == TypeKind::Text) {
            return Make("CASE WHEN " + *styleSql + " IN (3, 4, 5, 103, 104, 105) THEN t_date(" +
                            v.sql + ", 1) WHEN " + *styleSql + " IN (2, 11) THEN t_date(" + v.sql +
                            ", 3) ELSE " + ToDate(v).sql + " END",
                        target);
        }
        if ((dayFirst || yearFirst) && from == TypeKind::Text) {
            return Make("t_date(" + v.sql + (dayFirst ? ", 1)" : ", 3)"), target);
        }
        Typed d = ToDate(v);
        return Make(d.sql, target);
    }
    default:
        return v;
    }
}

Typed Emitter::EmitScalarSubquery(const SelectStmt& select, Scope& scope) {
    bool single = false;
    if (select.parts.size() == 1) {
        const QuerySpec& query = select.parts[0];
        if (query.top && query.top->kind == ExprKind::Integer && query.top->text == "1") {
            single = true;
        }
        if (query.groupBy.empty() && !query.items.empty()) {
            bool allAggregates = true;
            for (const auto& item : query.items) {
                if (item.star || !item.expr || !ContainsAggregate(*item.expr)) {
                    allAggregates = false;
                }
            }
            single = single || allAggregates;
        }
        // Without FROM a query gives one row at most.
        single = single || (query.from.empty() && query.groupBy.empty());
    }
    Query q = EmitSelect(select, &scope, !single);
    if (q.columns.size() != 1) {
        RaiseSql(116, "Only one expression can be specified in the select list when the subquery "
                      "is not introduced with EXISTS.");
    }
    SqlType type = q.columns[0].type;
    if (single) {
        Typed t = Make("(" + q.sql + ")", type);
        return t;
    }
    // More than one row is error 512; none gives NULL. Two rows are enough to tell: a query
    // without a LIMIT of its own (TOP) takes the LIMIT itself, one select less to nest.
    const bool limited = std::any_of(select.parts.begin(), select.parts.end(),
                                     [](const QuerySpec& part) { return part.top != nullptr; });
    return Make("(SELECT CASE WHEN count(*) > 1 THEN t_err(512) ELSE max(\"__c1\") END FROM (" +
                    (limited ? "SELECT * FROM (" + q.sql + ")" : q.sql) + " LIMIT 2))",
                type);
}

namespace {

std::string FrameBound(WindowSpec::Bound bound, const std::string& offset, bool written) {
    switch (bound) {
    case WindowSpec::Bound::UnboundedPreceding:
        return "UNBOUNDED PRECEDING";
    case WindowSpec::Bound::Preceding:
        return (written ? offset : std::string("...")) + " PRECEDING";
    case WindowSpec::Bound::CurrentRow:
        return "CURRENT ROW";
    case WindowSpec::Bound::Following:
        return (written ? offset : std::string("...")) + " FOLLOWING";
    case WindowSpec::Bound::UnboundedFollowing:
        return "UNBOUNDED FOLLOWING";
    }
    return "";
}

} // namespace

std::string Emitter::EmitOver(const Expr& e, Scope& scope) {
    if (m_aggregateDepth > 0 || m_windowDepth > 0) {
        RaiseSql(4109, "Windowed functions cannot be used in the context of another windowed "
                       "function or aggregate.");
    }
    if (!m_windowsAllowed) {
        RaiseSql(4108, "Windowed functions can only appear in the SELECT or ORDER BY clauses.");
    }
    if (e.distinct) {
        RaiseSql(10759, "Use of DISTINCT is not allowed with the OVER clause.");
    }
    const WindowSpec& w = *e.over;
    using Bound = WindowSpec::Bound;
    if (w.framed) {
        if (w.orderBy.empty()) {
            RaiseSql(10756, "Window frame with ROWS or RANGE must have an ORDER BY clause.");
        }
        const bool offsets = w.start == Bound::Preceding || w.start == Bound::Following ||
                             w.end == Bound::Preceding || w.end == Bound::Following;
        if (!w.rows && offsets) {
            RaiseSql(4194, "RANGE is only supported with UNBOUNDED and CURRENT ROW window frame "
                           "delimiters.");
        }
        // A frame that ends before it starts.
        if (static_cast<int>(w.end) < static_cast<int>(w.start)) {
            RaiseSql(4193, "'BETWEEN " + FrameBound(w.start, w.startOffset, false) + " AND " +
                               FrameBound(w.end, w.endOffset, false) +
                               "' is not a valid window frame and cannot be used with the OVER "
                               "clause.");
        }
    }
    // The partition and order are values of the row: no window and no aggregate of their own
    // window in them.
    WindowsAllowed windows(*this, false);
    WindowsAllowed::Inside inside(*this, true);
    std::string sql = " OVER (";
    std::string sep = "PARTITION BY ";
    for (const ExprPtr& p : w.partitionBy) {
        sql += sep + Collated(EmitExpr(*p, scope));
        sep = ", ";
    }
    sep = sql.size() > 7 ? " ORDER BY " : "ORDER BY ";
    for (const OrderItem& o : w.orderBy) {
        if (o.expr->kind == ExprKind::Integer) {
            RaiseSql(5308, "Windowed functions, aggregates and NEXT VALUE FOR functions do not "
                           "support integer indices as ORDER BY clause expressions.");
        }
        // Texts in the order of the collation, ties under it peers of one another.
        sql += sep + Collated(EmitExpr(*o.expr, scope)) + (o.desc ? " DESC" : "");
        sep = ", ";
    }
    if (w.framed) {
        sql += std::string(w.rows ? " ROWS" : " RANGE") + " BETWEEN " +
               FrameBound(w.start, w.startOffset, true) + " AND " +
               FrameBound(w.end, w.endOffset, true);
    }
    return sql + ")";
}

Typed Emitter::EmitFunction(const Expr& e, Scope& scope) {
    const std::string& name = e.text;
    auto arg = [&](size_t i) { return EmitExpr(*e.args.at(i), scope); };
    // The parser let the call through with its arguments counted; a tree made otherwise is
    // held to the same counts, which the translations below take as given.
    BuiltFunctions::RequireBuilt(name, e.star ? 1 : e.args.size());
    auto asText = [&](Typed t) {
        if (t.type.kind != TypeKind::Text && t.type.kind != TypeKind::Null) {
            t = Convert(t, SqlType::Text(-1), 0, false);
        }
        return t;
    };
    auto text = [&](size_t i) { return asText(arg(i)); };
    auto date = [&](size_t i) { return ToDate(arg(i)); };
    // DATEDIFF and DATEPART (and YEAR, MONTH, DAY) take a text as datetime2: its time as written.
    auto written = [&](size_t i) { return ToDate(arg(i), false); };
    auto call = [&](const std::string& fn, const std::vector<Typed>& args, SqlType type) {
        std::string sql = fn + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            sql += (i ? ", " : "") + args[i].sql;
        }
        return Make(sql + ")", type);
    };
    if (IsAggregateName(name)) {
        // Over a window: " OVER (...)" after the call, and no aggregate of the query.
        std::string over;
        if (e.over) {
            over = EmitOver(e, scope);
        }
        WindowsAllowed windows(*this, false);
        WindowsAllowed::Inside inside(*this, e.over != nullptr);
        if (!e.over) {
            RefuseMisplacedAggregate(e, scope);
            ++m_aggregateDepth;
        }
        Typed result;
        std::string distinct = e.distinct ? "DISTINCT " : "";
        if (e.star) {
            result = Make("count(*)" + over, SqlType::Of(TypeKind::Int));
        } else {
            if (!e.over && (FirstAggregate(*e.args[0]) || ContainsSubquery(*e.args[0]))) {
                RaiseSql(130, "Cannot perform an aggregate function on an expression containing "
                              "an aggregate or a subquery.");
            }
            Typed a = arg(0);
            // SUM and AVG add numbers alone; MIN and MAX take anything but a bit.
            const bool adds = name == "SUM" || name == "AVG";
            const TypeKind kind = a.type.kind;
            if ((adds && (kind == TypeKind::Text || kind == TypeKind::Date ||
                          kind == TypeKind::Bit || kind == TypeKind::Null)) ||
                ((name == "MIN" || name == "MAX") && kind == TypeKind::Bit)) {
                const std::string type = kind == TypeKind::Null   ? "NULL"
                                         : kind == TypeKind::Text ? TextTypeName(a.type)
                                                                  : TypeName(a.type);
                RaiseSql(8117, "Operand data type " + type + " is invalid for " + Lower(name) +
                                   " operator.");
            }
            std::string inner = a.sql;
            if (a.type.kind == TypeKind::Text && (e.distinct || name == "MIN" || name == "MAX")) {
                inner = Collated(a);
            }
            if (name == "COUNT" || name == "COUNT_BIG") {
                result =
                    Make("count(" + distinct + inner + ")" + over, SqlType::Of(TypeKind::Int));
            } else if (name == "SUM") {
                SqlType t = a.type.kind == TypeKind::Bit ? SqlType::Of(TypeKind::Int) : a.type;
                t.small = t.tiny = false; // the sum of smallint or tinyint values is an int
                std::string sql;
                if (t.kind == TypeKind::Decimal) {
                    sql = DecimalSumSql(e, t, inner, -1, scope) + over;
                } else {
                    // Floats are added in the order of the rows, which SQLite's plan does not
                    // keep: the rows' keys go with them, to be sorted on.
                    const SumOrder order = SumOrderOf(e, t, scope);
                    sql = (SortedSum(e, t)     ? "t_sortsum("
                           : order.ordered     ? "t_ordsum("
                                               : "sum(") +
                          distinct + inner + order.keys + ")" + over;
                }
                if (t.kind == TypeKind::Int && !t.big) {
                    // An int sum is an int: past its range it overflows.
                    sql = RangeChecked(sql, t, 0);
                } else if (t.money) {
                    t = SqlType::Dec(19, 4); // the sum of smallmoney values is money
                    t.money = true;
                    sql = MoneyChecked(sql, t);
                } else if (t.kind == TypeKind::Decimal) {
                    t.precision = 38;
                    // decimal(38, s): past its integral digits the sum of a group overflows.
                    if (!e.over) {
                        result = CalcStep(Make(sql, t), "d" + std::to_string(38 - t.scale), t);
                    }
                }
                if (result.sql.empty()) {
                    result = Make(sql, t);
                }
            } else if (name == "AVG") {
                if (a.type.IsIntegral()) {
                    // The sum is of the argument's type (an int's past int's range overflows),
                    // divided as integers are, toward zero.
                    SqlType t = a.type;
                    t.small = t.tiny = false;
                    std::string sum = "sum(" + distinct + inner + ")";
                    if (!t.big) {
                        sum = RangeChecked(sum, t, 0);
                    }
                    result = Make("(" + sum + " / count(" + distinct + inner + "))", t);
                } else if (a.type.kind == TypeKind::Decimal) {
                    // decimal(38, at least 6 places), money for money: the exact sum divided by
                    // the count, cut toward zero as SQL Server cuts a decimal quotient.
                    SqlType t = a.type;
                    if (!t.money) {
                        t.scale = std::max(6, t.scale);
                    }
                    t.precision = 38;
                    result = Make(DecimalSumSql(e, a.type, inner, t.scale, scope), t);
                } else {
                    SqlType t = a.type;
                    const SumOrder order = SumOrderOf(e, t, scope);
                    std::string sql = (SortedSum(e, t)     ? "t_sortavg("
                                       : order.ordered     ? "t_ordavg("
                                                           : "avg(") +
                                      distinct + inner + order.keys + ")";
                    result = Make(sql, t);
                }
            } else {
                // The min or max of a text compares under the collation it was found by. In a
                // grouped select, the runner's own: SQLite's would give the group's columns
                // from the row it picked rather than from the first.
                const bool text = a.type.kind == TypeKind::Text;
                const std::string function =
                    m_grouped && over.empty() ? "t_" + Lower(name) : Lower(name);
                result = Make(function + "(" + distinct + inner + ")" +
                                  (text && (name == "MIN" || name == "MAX") ? " COLLATE TSQL" : ""),
                              a.type);
                result.collated = text;
            }
        }
        if (!e.over) {
            --m_aggregateDepth;
        }
        // The sum and the average of reals are floats.
        result.type.real = result.type.real && name != "SUM" && name != "AVG";
        return result;
    }
    if (name == "ISNULL") {
        Typed a = arg(0), b = arg(1);
        // Either value not NULL makes it a column that takes no NULL in a SELECT INTO.
        const bool notNull = a.notNull || b.notNull;
        // The result has the first argument's type; a NULL literal has none, so the
        // replacement's decides, and two NULLs are an int.
        SqlType t = a.type.kind == TypeKind::Null ? b.type : a.type;
        if (t.kind == TypeKind::Null) {
            t = SqlType::Of(TypeKind::Int);
        }
        t.identity = false;
        // The replacement is converted to that type with its checks: a text cut to its
        // length, a number rounded to its scale, and one past its range an overflow (8115).
        if (a.type.kind != TypeKind::Null && b.type.kind != TypeKind::Null) {
            if (a.type.kind == TypeKind::Int && b.type.kind == TypeKind::Int &&
                (IntegerBits(b.type) > IntegerBits(t) || (t.tiny && !b.type.tiny))) {
                b = Make(RangeChecked(b.sql, t, 0), t);
            } else {
                b = Convert(b, t, 0, false);
            }
        }
        Typed r = Make("ifnull(" + a.sql + ", " + b.sql + ")", t);
        r.notNull = notNull;
        return r;
    }
    if (name == "COALESCE") {
        if (std::all_of(e.args.begin(), e.args.end(),
                        [](const ExprPtr& x) { return x->kind == ExprKind::Null; })) {
            RaiseSql(4127, "At least one of the arguments to COALESCE must be an expression that "
                           "is not the NULL constant.");
        }
        std::vector<Typed> args;
        for (size_t i = 0; i < e.args.size(); ++i) {
            args.push_back(arg(i));
        }
        const SqlType t = ToResultType(args); // a CASE's type
        if (args.size() == 1) {
            args.push_back(Make("NULL", t));
        }
        return call("coalesce", args, t);
    }
    if (name == "NULLIF") {
        // Its result has the first argument's type, which the NULL constant does not give.
        if (e.args[0]->kind == ExprKind::Null) {
            RaiseSql(4151, "The type of the first argument to NULLIF cannot be the NULL constant "
                           "because the type of the first argument has to be known.");
        }
        Typed a = arg(0), b = arg(1);
        Coerce(a, b);
        if (a.type.kind == TypeKind::Text) {
            a.sql = Collated(a);
        }
        return Make("nullif(" + a.sql + ", " + b.sql + ")", a.type);
    }
    if (name == "UPPER" || name == "LOWER") {
        Typed a = text(0);
        return Make(Lower(name) + "(" + a.sql + ")", a.type);
    }
    if (name == "LTRIM" || name == "RTRIM") {
        Typed a = text(0);
        return Make(Lower(name) + "(" + a.sql + ", ' ')", a.type);
    }
    if (name == "LEN") {
        return call("t_len", {text(0)}, SqlType::Of(TypeKind::Int));
    }
    if (name == "LEFT" || name == "RIGHT") {
        Typed a = text(0);
        return call(name == "LEFT" ? "t_left" : "t_right", {a, arg(1)}, a.type);
    }
    if (name == "SUBSTRING") {
        Typed a = text(0);
        return call("t_substring", {a, arg(1), arg(2)}, a.type);
    }
    if (name == "CHARINDEX") {
        std::vector<Typed> args = {text(0), text(1)};
        if (e.args.size() > 2) {
            args.push_back(arg(2));
        }
        return call("t_charindex", args, SqlType::Of(TypeKind::Int));
    }
    if (name == "REPLACE") {
        // Cut at 8000 bytes (4000 characters of nvarchar) unless the searched text is of a max
        // type.
        const Typed given = arg(0);
        const bool max = given.type.kind == TypeKind::Text && given.type.length < 0;
        std::vector<Typed> args = {asText(given), text(1), text(2)};
        const bool unicode = args[0].type.unicode || args[1].type.unicode || args[2].type.unicode;
        const int limit = TextLimit(unicode);
        SqlType t = SqlType::Text(max ? -1 : limit);
        t.unicode = unicode;
        if (!max) {
            args.push_back(Make(std::to_string(limit), SqlType::Of(TypeKind::Int)));
        }
        return call("t_replace", args, t);
    }
    if (name == "REPLICATE") {
        // A text of the max types repeats up to their limit, any other up to 8000 bytes: 8000
        // characters, or 4000 of a Unicode text.
        const Typed given = arg(0);
        const bool max = given.type.kind == TypeKind::Text && given.type.length < 0;
        const Typed a = asText(given);
        const int limit = TextLimit(a.type.unicode);
        SqlType t = SqlType::Text(max ? -1 : limit);
        t.unicode = a.type.unicode;
        return call("t_replicate",
                    {a, arg(1),
                     Make(max ? "2147483647" : std::to_string(limit), SqlType::Of(TypeKind::Int))},
                    t);
    }
    if (name == "SPACE") {
        return call("t_space", {arg(0)}, SqlType::Text(8000));
    }
    if (name == "STR") {
        std::vector<Typed> args;
        for (size_t i = 0; i < e.args.size(); ++i) {
            args.push_back(arg(i));
        }
        int len = 10;
        if (e.args.size() > 1 && e.args[1]->kind == ExprKind::Integer) {
            len = std::atoi(e.args[1]->text.c_str());
        }
        return call("t_strfn", args, SqlType::Text(len));
    }
    if (name == "GETDATE") {
        return Make("t_getdate()", SqlType::Of(TypeKind::Date));
    }
    if (name == "DATEADD") {
        return call("t_dateadd", {arg(0), arg(1), date(2)}, SqlType::Of(TypeKind::Date));
    }
    if (name == "DATEDIFF") {
        return call("t_datediff", {arg(0), written(1), written(2)}, SqlType::Of(TypeKind::Int));
    }
    if (name == "DATEPART") {
        return call("t_datepart", {arg(0), written(1)}, SqlType::Of(TypeKind::Int));
    }
    if (name == "YEAR" || name == "MONTH" || name == "DAY") {
        return call("t_datepart", {Make(Literal(Lower(name)), SqlType::Text(5)), written(0)},
                    SqlType::Of(TypeKind::Int));
    }
    if (name == "ROUND") {
        Typed a = arg(0);
        if (a.type.kind == TypeKind::Text) {
            a = ToNumberFor(a, SqlType::Of(TypeKind::Float));
        }
        std::vector<Typed> args = {a, arg(1)};
        if (e.args.size() > 2) {
            args.push_back(arg(2));
        }
        // The result keeps the argument's type (a smaller integer's is int): a value rounded
        // up past its precision overflows.
        SqlType t = a.type;
        t.small = t.tiny = false;
        t.real = false; // a real's is float
        if (t.money) {
            t = SqlType::Dec(19, 4); // smallmoney's is money
            t.money = true;
        }
        Typed r = call("t_round", args, t);
        if (t.kind == TypeKind::Int) {
            r.sql = RangeChecked(r.sql, t, 0);
        } else if (t.money) {
            r.sql = MoneyChecked(r.sql, t);
        } else if (t.kind == TypeKind::Decimal && t.precision > 0) {
            r.sql = "t_dec(" + r.sql + ", " + std::to_string(t.scale) + ", " +
                    std::to_string(t.precision) + ", 'expression')";
        }
        return r;
    }
    if (name == "ABS") {
        Typed a = arg(0);
        if (a.type.kind == TypeKind::Int) {
            return CalcStep(a, "ac" + std::to_string(IntegerBits(a.type)), a.type);
        }
        return Make("abs(" + a.sql + ")", a.type);
    }
    if (name == "FLOOR" || name == "CEILING") {
        Typed a = arg(0);
        SqlType t = a.type;
        if (t.kind == TypeKind::Decimal) {
            t.scale = 0;
        }
        return call(name == "FLOOR" ? "t_floor" : "t_ceiling", {a}, t);
    }
    if (name == "SIGN") {
        Typed a = arg(0);
        if (a.type.kind == TypeKind::Text) {
            a = ToNumberFor(a, SqlType::Of(TypeKind::Float));
        }
        return call("t_sign", {a}, SignResult(a.type));
    }
    if (name == "POWER") {
        Typed a = arg(0);
        if (a.type.kind == TypeKind::Int) {
            // An integer base gives an int (a bigint's a bigint), past whose range the power
            // overflows.
            SqlType t = a.type;
            t.small = t.tiny = false;
            return Make(RangeChecked(call("t_power", {a, arg(1)}, t).sql, t, 2), t);
        }
        if (a.type.kind == TypeKind::Decimal) {
            // A decimal base gives decimal(38, its scale), a money base money: the power taken
            // in float (a whole base must not give a whole power) and converted back, rounded
            // to the scale and overflowing past the type.
            SqlType t = SqlType::Dec(a.type.money ? 19 : 38, a.type.money ? 4 : a.type.scale);
            t.money = a.type.money;
            Typed base = Convert(a, SqlType::Of(TypeKind::Float), 0, false);
            return Convert(call("t_power", {base, arg(1)}, SqlType::Of(TypeKind::Float)), t, 0,
                           false);
        }
        return call("t_power", {a, arg(1)}, SqlType::Of(TypeKind::Float));
    }
    if (name == "SQRT") {
        return call("t_power",
                    {Convert(arg(0), SqlType::Of(TypeKind::Float), 0, false),
                     Make("0.5", SqlType::Of(TypeKind::Float))},
                    SqlType::Of(TypeKind::Float));
    }
    if (name == "ISNUMERIC") {
        return call("t_isnumeric", {arg(0)}, SqlType::Of(TypeKind::Int));
    }
    if (name == "OBJECT_ID") {
        return call("t_object_id", {arg(0)}, SqlType::Of(TypeKind::Int));
    }
    if (name == "OBJECTPROPERTY") {
        return call("t_objectproperty", {arg(0), arg(1)}, SqlType::Of(TypeKind::Int));
    }
    if (name == "IDENTITY") {
        RaiseSql(177, "The IDENTITY function can only be used when the SELECT statement has an "
                      "INTO clause.");
    }
    if (name == "GROUPING") {
        ++m_aggregateDepth;
        Typed a = arg(0);
        --m_aggregateDepth;
        return Make(m_rolledUp.count(a.sql) ? "1" : "0", SqlType::Of(TypeKind::Int));
    }
    // RequireBuilt above lets no other name through.
    RaiseSql(195, "'" + name + "' is not a recognized built-in function name.");
}

// ---------------------------------------------------------------- queries

std::string Emitter::EmitTableRef(const TableRef& ref, Scope& scope) {
    switch (ref.kind) {
    case TableRef::Kind::Table: {
        const TableInfo& t = RequireTable(ref.name);
        const std::string alias = ref.alias.empty() ? Lower(ref.name) : Lower(ref.alias);
        Source s = TableSource(t, Lower(ref.name), Quote(alias));
        s.written = ref.name;
        s.hasAlias = !ref.alias.empty();
        s.alias = alias;
        scope.sources.push_back(s);
        return t.SqlName() + " AS " + s.sqlAlias;
    }
    case TableRef::Kind::Derived: {
        // Its bare columns of tables that the owner of the FROM clause compares (see EmitFrom).
        const QuerySpec& part = ref.derived->parts[0];
        const std::vector<std::string>& listed = ref.columnNames;
        // With a column list, the items name the columns in its order where none is a star.
        bool byItem = listed.empty() || part.items.size() == listed.size();
        for (const auto& item : part.items) {
            byItem = byItem && !(item.star && !listed.empty());
        }
        if (m_derivedUses && ref.derived->parts.size() == 1 && byItem) {
            const bool plain = !part.distinct && part.groupBy.empty() && !part.having;
            for (size_t i = 0; i < part.items.size(); ++i) {
                const SelectItem& item = part.items[i];
                if (item.star || item.expr->kind != ExprKind::Column) {
                    continue;
                }
                // Named by the column list, where there is one.
                const std::string name = Lower(ref.alias) + "." +
                                         Lower(!listed.empty()      ? listed[i]
                                               : item.alias.empty() ? item.expr->text
                                                                    : item.alias);
                if (plain && m_derivedUses->comparedOnly.count(name)) {
                    m_filterOperands.insert(item.expr.get());
                }
                if (m_derivedUses->compared.count(name)) {
                    m_keptAffinity.insert(item.expr.get());
                }
            }
        }
        Query q = EmitSelect(*ref.derived, scope.outer, !listed.empty());
        if (!listed.empty()) {
            // A column list names every column, in order; the query's own names are not used.
            if (q.columns.size() != listed.size()) {
                RaiseSql(q.columns.size() > listed.size() ? 8158 : 8159,
                         "'" + ref.alias + "' has " +
                             (q.columns.size() > listed.size() ? "more" : "fewer") +
                             " columns than were specified in the column list.");
            }
            std::string sql = "SELECT ";
            for (size_t i = 0; i < listed.size(); ++i) {
                q.columns[i].name = listed[i];
                sql += (i ? ", " : "") + Quote("__c" + std::to_string(i + 1)) + " AS " +
                       Quote(listed[i]);
            }
            q.sql = sql + " FROM (" + q.sql + ")";
        }
        // Each column of a derived table has a name of its own.
        for (size_t i = 0; i < q.columns.size(); ++i) {
            if (q.columns[i].name.empty()) {
                RaiseSql(8155, "No column name was specified for column " + std::to_string(i + 1) +
                                   " of '" + ref.alias + "'.");
            }
            for (size_t j = 0; j < i; ++j) {
                if (Catalog::SameName(q.columns[j].name, q.columns[i].name)) {
                    RaiseSql(8156, "The column '" + q.columns[i].name +
                                       "' was specified multiple times for '" + ref.alias + "'.");
                }
            }
        }
        Source s;
        s.alias = Lower(ref.alias);
        s.hasAlias = true;
        s.sqlAlias = Quote(s.alias);
        s.columns = q.columns; // an identity its query keeps, the query reading it may keep
        scope.sources.push_back(s);
        return "(" + q.sql + ") AS " + s.sqlAlias;
    }
    case TableRef::Kind::Join: {
        const size_t before = scope.sources.size();
        std::string left = EmitTableRef(*ref.left, scope);
        const size_t middle = scope.sources.size();
        std::string right = EmitTableRef(*ref.right, scope);
        // The side an outer join fills with NULLs where the other has no match.
        for (size_t i = before; i < scope.sources.size(); ++i) {
            const bool leftSide = i < middle;
            if (ref.join == JoinKind::Full || (ref.join == JoinKind::Left && !leftSide) ||
                (ref.join == JoinKind::Right && leftSide)) {
                scope.sources[i].nullable = true;
            }
        }
        if (ref.right->kind == TableRef::Kind::Join) {
            right = "(" + right + ")";
        }
        const char* kw = "JOIN";
        switch (ref.join) {
        case JoinKind::Left:
            kw = "LEFT JOIN";
            break;
        case JoinKind::Right:
            kw = "RIGHT JOIN";
            break;
        case JoinKind::Full:
            kw = "FULL JOIN";
            break;
        case JoinKind::Cross:
            kw = "CROSS JOIN";
            break;
        default:
            break;
        }
        std::string sql = left + " " + kw + " " + right;
        if (ref.on) {
            sql += " ON " + EmitFilter(*ref.on, scope, Clause::On);
        }
        return sql;
    }
    }
    return {};
}

std::string Emitter::EmitFrom(const std::vector<TableRefPtr>& from, Scope& scope,
                              const DerivedColumnUses& uses) {
    struct Restore {
        const DerivedColumnUses*& slot;
        const DerivedColumnUses* saved;
        ~Restore() { slot = saved; }
    } restore{m_derivedUses, std::exchange(m_derivedUses, &uses)};
    // Tables first, so that ON conditions may name any of them, then the text.
    std::string sql;
    const size_t first = scope.sources.size();
    for (size_t i = 0; i < from.size(); ++i) {
        if (i) {
            sql += ", ";
        }
        sql += EmitTableRef(*from[i], scope);
    }
    RefuseSameExposedNames(scope, first);
    return sql;
}

void Emitter::ExpandItems(const QuerySpec& query, Scope& scope, std::vector<Typed>& items,
                          std::vector<std::string>& names) {
    for (const auto& item : query.items) {
        if (item.star) {
            bool any = false;
            for (const auto& s : scope.sources) {
                if (!item.starQualifier.empty() && s.alias != item.starQualifier) {
                    continue;
                }
                any = true;
                for (const auto& c : s.columns) {
                    std::string sql = s.sqlAlias + "." + Quote(c.name);
                    if (!m_existsLists.count(&query)) {
                        sql = NoteRead(s, c, nullptr, std::move(sql));
                    }
                    Typed t = Make(sql, c.type);
                    t.type.identity = false;
                    t.collated = c.collated;
                    t.notNull = c.notNull && !s.nullable;
                    t.identity = c.identity;
                    items.push_back(t);
                    names.push_back(c.name);
                }
            }
            if (!any) {
                if (item.starQualifier.empty()) {
                    RaiseSql(263, "Must specify table to select from.");
                }
                RaiseSql(4104, "The multi-part identifier \"" + item.starQualifier +
                                   "\" could not be bound.");
            }
            continue;
        }
        Typed t;
        {
            WindowsAllowed windows(*this, true);
            t = EmitExpr(*item.expr, scope);
        }
        items.push_back(t);
        if (!item.alias.empty()) {
            names.push_back(item.alias);
        } else if (item.expr->kind == ExprKind::Column && !t.columnName.empty()) {
            names.push_back(t.columnName);
        } else {
            names.push_back("");
        }
    }
}

namespace {

// The result column an ORDER BY term names by its position or its name (1-based), 0 when it
// names none; a position outside the select list raises.
int OrderPosition(const Expr& e, const std::vector<ColumnMeta>& columns) {
    if (e.kind == ExprKind::Integer) {
        const int pos = std::atoi(e.text.c_str());
        if (pos < 1 || pos > static_cast<int>(columns.size())) {
            RaiseSql(108, "The ORDER BY position number " + e.text +
                              " is out of range of the number of items in the select list.");
        }
        return pos;
    }
    if (e.kind == ExprKind::Column && e.qualifier.empty()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].name.empty() && Catalog::SameName(columns[i].name, e.text)) {
                return static_cast<int>(i + 1);
            }
        }
    }
    return 0;
}

// An ORDER BY term that is a constant (408): literals and operators on them alone, a whole
// number aside, which names a column by its position.
bool ConstantOrderTerm(const Expr& e) {
    return e.kind != ExprKind::Integer && !AnyNode(e, [](const Expr& x) {
        return x.kind != ExprKind::Null && x.kind != ExprKind::Integer &&
               x.kind != ExprKind::Decimal && x.kind != ExprKind::Float &&
               x.kind != ExprKind::String && x.kind != ExprKind::Unary &&
               x.kind != ExprKind::Binary && x.kind != ExprKind::Cast;
    });
}

} // namespace

std::string Emitter::EmitOrderBy(const std::vector<OrderItem>& orderBy,
                                 const std::vector<ColumnMeta>& columns, Scope* scope,
                                 const QuerySpec* distinct) {
    std::string sql;
    std::vector<std::string> selected; // the keys of a DISTINCT query's select list
    std::set<std::string> terms;       // each key once
    auto once = [&terms](const std::string& term) {
        if (!terms.insert(term).second) {
            RaiseSql(169, "A column has been specified more than once in the order by list. "
                          "Columns in the order by list must be unique.");
        }
    };
    for (const auto& item : orderBy) {
        std::string term;
        const Expr& e = *item.expr;
        if (ConstantOrderTerm(e)) {
            RaiseSql(408, "A constant expression was encountered in the ORDER BY list, position " +
                              std::to_string(&item - orderBy.data() + 1) + ".");
        }
        if (const int pos = OrderPosition(e, columns)) {
            term = std::to_string(pos);
        }
        if (term.empty()) {
            if (!scope) {
                RaiseSql(104, "ORDER BY items must appear in the select list if the statement "
                              "contains a UNION, INTERSECT or EXCEPT operator.");
            }
            if (distinct) {
                // Distinct rows are ordered by what they show: the term must be one of the
                // select list's expressions.
                if (selected.empty()) {
                    selected = SelectKeys(*distinct, *scope);
                }
                const auto found = std::find(selected.begin(), selected.end(), GroupKey(e, *scope));
                if (found == selected.end()) {
                    RaiseSql(145, "ORDER BY items must appear in the select list if SELECT "
                                  "DISTINCT is specified.");
                }
                once(std::to_string(found - selected.begin() + 1));
                sql += (sql.empty() ? " ORDER BY " : ", ") +
                       std::to_string(found - selected.begin() + 1) + (item.desc ? " DESC" : "");
                continue;
            }
            WindowsAllowed windows(*this, true);
            if (e.kind == ExprKind::Column) {
                m_filterOperands.insert(&e); // an index may give the order
            }
            Typed t = EmitExpr(e, *scope);
            term = Collated(t);
        }
        once(term);
        sql += (sql.empty() ? " ORDER BY " : ", ") + term + (item.desc ? " DESC" : "");
    }
    return sql;
}

// A TOP count as a LIMIT: made a bigint, and refused when NULL or negative.
std::string Emitter::EmitTop(const Expr& top, Scope& scope) {
    SqlType bigint = SqlType::Of(TypeKind::Int);
    bigint.big = true;
    return "t_top(" + Convert(EmitExpr(top, scope), bigint, 0, false).sql + ")";
}

std::string Emitter::EmitTieBreak(const QuerySpec& query, Scope& scope, size_t columns) {
    // Rows equal on every ORDER BY key come in an order both paths give alike (the in-memory
    // executor sorts stably on the same keys; SQLite's sort alone would leave ties in the order
    // its plan reads the rows). A grouped query's groups by their keys; DISTINCT rows by their
    // values (distinct under the collations, so no two are tied); other rows by the rowids of
    // their tables in the order the FROM clause names them (the order a nested-loop read by
    // each table's rowid gives), then, where a derived table or a view plays a part, by their
    // values compared byte by byte: rows still tied then show the same values.
    std::string sql;
    if (!query.groupBy.empty()) {
        for (const auto& g : query.groupBy) {
            sql += ", " + Collated(EmitExpr(*g, scope));
        }
        return sql;
    }
    if (query.having) {
        return sql;
    }
    for (const auto& item : query.items) {
        if (item.expr && ContainsAggregate(*item.expr)) {
            return sql; // one row
        }
    }
    if (query.distinct) {
        for (size_t c = 1; c <= columns; ++c) {
            sql += ", " + std::to_string(c);
        }
        return sql;
    }
    bool values = false;
    for (const Source& source : scope.sources) {
        if (source.table && !source.table->view) {
            sql += ", " + source.sqlAlias + ".rowid";
        } else {
            values = true;
        }
    }
    for (size_t c = 1; values && c <= columns; ++c) {
        sql += ", " + std::to_string(c) + " COLLATE BINARY";
    }
    return sql;
}

std::string Emitter::ScanOrder(const QuerySpec& query, const Scope& scope) const {
    if (!query.groupBy.empty() || query.having || query.distinct || query.rollup) {
        return {};
    }
    for (const auto& item : query.items) {
        if (item.expr && (ContainsAggregate(*item.expr) || ContainsWindow(*item.expr))) {
            return {};
        }
    }
    // Only tables joined inner, left or cross: their rows come nested in FROM order.
    std::function<bool(const TableRef&)> plain = [&](const TableRef& ref) {
        switch (ref.kind) {
        case TableRef::Kind::Table:
            return true;
        case TableRef::Kind::Join:
            return (ref.join == JoinKind::Inner || ref.join == JoinKind::Left ||
                    ref.join == JoinKind::Cross) &&
                   ref.left && ref.right && plain(*ref.left) && plain(*ref.right);
        default:
            return false;
        }
    };
    for (const auto& ref : query.from) {
        if (!ref || !plain(*ref)) {
            return {};
        }
    }
    std::string sql;
    for (const Source& source : scope.sources) {
        if (!source.table || source.table->view) {
            return {};
        }
        sql += (sql.empty() ? "" : ", ") + source.sqlAlias + ".rowid";
    }
    return sql;
}

std::string Emitter::GroupKey(const Expr& e, Scope& scope) {
    switch (e.kind) {
    case ExprKind::Column: {
        SetFor keyOnly(m_keyOnlyDepth, 1);
        return "c" + ResolveColumn(e, scope).sql;
    }
    case ExprKind::Subquery:
    case ExprKind::Exists:
    case ExprKind::InSelect:
    case ExprKind::Quantified: {
        // Two subqueries are never taken as the same expression.
        char at[32];
        std::snprintf(at, sizeof at, "s%p", static_cast<const void*>(&e));
        return at;
    }
    default:
        break;
    }
    std::string key = std::to_string(static_cast<int>(e.kind)) + ":" +
                      std::to_string(e.text.size()) + ":" + e.text + ":" + e.op + ":";
    for (const auto& op : e.ops) {
        key += op + ",";
    }
    key += std::string(e.negated ? "n" : "") + (e.distinct ? "d" : "") + (e.star ? "*" : "") +
           (e.hasOperand ? "o" : "") + (e.hasElse ? "e" : "") + (e.unicode ? "u" : "");
    if (e.kind == ExprKind::Cast) {
        key += e.type.Declaration();
    }
    key += "(";
    for (const auto& a : e.args) {
        key += (a ? GroupKey(*a, scope) : std::string("-")) + ";";
    }
    return key + ")";
}

bool Emitter::OwnAggregate(const Expr& aggregate, const Scope& scope) {
    std::vector<const Expr*> columns;
    NamedColumns(aggregate, columns);
    if (columns.empty()) {
        return true;
    }
    for (const Expr* c : columns) {
        for (const auto& source : scope.sources) {
            if (!c->qualifier.empty() && source.alias != c->qualifier) {
                continue;
            }
            for (const auto& col : source.columns) {
                if (Catalog::SameName(col.name, c->text)) {
                    return true;
                }
            }
        }
    }
    return false;
}

void Emitter::RefuseGroupedByAggregate(const Expr& e) {
    if (FirstAggregate(e) || ContainsSubquery(e)) {
        RaiseSql(144, "Cannot use an aggregate or a subquery in an expression used for the group "
                      "by list of a GROUP BY clause.");
    }
}

void Emitter::RefuseMisplacedAggregate(const Expr& aggregate, const Scope& scope) {
    // The query an aggregate of outer columns alone belongs to is the nearest that has them.
    const Scope* owner = &scope;
    if (!OwnAggregate(aggregate, scope)) {
        for (const Scope* s = scope.outer; s; s = s->outer) {
            if (OwnAggregate(aggregate, *s)) {
                owner = s;
                break;
            }
        }
    }
    switch (owner->clause) {
    case Clause::Where:
        RaiseSql(147, "An aggregate may not appear in the WHERE clause unless it is in a subquery "
                      "contained in a HAVING clause or a select list, and the column being "
                      "aggregated is an outer reference.");
    case Clause::On:
        RaiseSql(1015, "An aggregate cannot appear in an ON clause unless it is in a subquery "
                       "contained in a HAVING clause or select list, and the column being "
                       "aggregated is an outer reference.");
    case Clause::Set:
        RaiseSql(157, "An aggregate may not appear in the set list of an UPDATE statement.");
    default:
        return;
    }
}

void Emitter::RefuseSameExposedNames(const Scope& scope, size_t first) {
    for (size_t j = first + 1; j < scope.sources.size(); ++j) {
        const Source& later = scope.sources[j];
        for (size_t i = first; i < j; ++i) {
            const Source& earlier = scope.sources[i];
            if (earlier.alias != later.alias) {
                continue;
            }
            if (later.hasAlias) {
                RaiseSql(1011, "The correlation name '" + later.alias +
                                   "' is specified multiple times in a FROM clause.");
            }
            RaiseSql(1013, "The objects \"" + later.written + "\" and \"" +
                               (earlier.hasAlias || earlier.written.empty() ? earlier.alias
                                                                            : earlier.written) +
                               "\" in the FROM clause have the same exposed names. Use "
                               "correlation names to distinguish them.");
        }
    }
}

void Emitter::ForStarColumns(const SelectItem& star, const Scope& scope,
                             const std::function<void(const Source&, const Expr&)>& take) {
    for (const auto& source : scope.sources) {
        if (!star.starQualifier.empty() && source.alias != star.starQualifier) {
            continue;
        }
        for (const auto& col : source.columns) {
            Expr c;
            c.kind = ExprKind::Column;
            c.text = col.name;
            c.qualifier = source.alias;
            take(source, c);
        }
    }
}

std::vector<std::string> Emitter::SelectKeys(const QuerySpec& query, Scope& scope) {
    std::vector<std::string> keys;
    for (const auto& item : query.items) {
        if (!item.star) {
            keys.push_back(GroupKey(*item.expr, scope));
            continue;
        }
        ForStarColumns(item, scope,
                       [&](const Source&, const Expr& c) { keys.push_back(GroupKey(c, scope)); });
    }
    return keys;
}

void Emitter::CheckGrouped(const QuerySpec& query, Scope& scope,
                           const std::vector<OrderItem>* orderBy) {
    // The ORDER BY terms that are expressions of their own, not a select list column named by
    // its alias or position.
    std::vector<const Expr*> ordered;
    for (size_t i = 0; orderBy && i < orderBy->size(); ++i) {
        const Expr& e = *(*orderBy)[i].expr;
        bool alias = false;
        for (const auto& item : query.items) {
            alias = alias || (e.kind == ExprKind::Column && e.qualifier.empty() &&
                              !item.alias.empty() && Catalog::SameName(item.alias, e.text));
        }
        if (e.kind != ExprKind::Integer && !alias) {
            ordered.push_back(&e);
        }
    }
    bool aggregate = !query.groupBy.empty() || query.having != nullptr;
    for (const auto& item : query.items) {
        aggregate = aggregate || (item.expr && ContainsAggregate(*item.expr));
    }
    for (const Expr* e : ordered) {
        aggregate = aggregate || ContainsAggregate(*e);
    }
    if (!aggregate) {
        return;
    }
    std::set<std::string> groups;
    for (const auto& g : query.groupBy) {
        groups.insert(GroupKey(*g, scope));
        scope.groupedByExpression = scope.groupedByExpression || g->kind != ExprKind::Column;
    }
    scope.grouped = true;
    scope.groupKeys = groups;
    // The source of this query a column names, or nullptr for an outer reference.
    auto localSource = [&](const Expr& c) -> const Source* {
        const std::string name = Lower(c.text);
        for (const auto& source : scope.sources) {
            if (!c.qualifier.empty() && source.alias != c.qualifier) {
                continue;
            }
            for (const auto& col : source.columns) {
                if (Catalog::SameName(col.name, name)) {
                    return &source;
                }
            }
        }
        return nullptr;
    };
    // A subquery's columns are checked as it is emitted (CheckOuterGrouped); a window is no
    // aggregate of the query: its argument, PARTITION BY and ORDER BY are checked as any other
    // expression.
    std::function<void(const Expr&, const char*)> check = [&](const Expr& e, const char* where) {
        if (e.kind == ExprKind::Subquery || e.kind == ExprKind::Exists ||
            (e.kind == ExprKind::Function && IsAggregateName(e.text) && !e.over)) {
            return;
        }
        if (!groups.empty() && groups.count(GroupKey(e, scope))) {
            return;
        }
        if (!groups.empty() && e.kind == ExprKind::Binary && e.args.size() > 2 &&
            e.ops.size() + 1 == e.args.size()) {
            // A chain is taken from the left (a/2*2 is (a/2)*2): a grouped expression may be
            // its first terms, the rest checked on their own.
            for (size_t terms = e.args.size() - 1; terms >= 2; --terms) {
                Expr head = e;
                head.args.resize(terms);
                head.ops.resize(terms - 1);
                if (groups.count(GroupKey(head, scope))) {
                    for (size_t i = terms; i < e.args.size(); ++i) {
                        check(*e.args[i], where);
                    }
                    return;
                }
            }
        }
        if (e.kind == ExprKind::Column) {
            if (const Source* source = localSource(e)) {
                ColumnMeta col;
                for (const auto& c : source->columns) {
                    if (Catalog::SameName(c.name, e.text)) {
                        col = c;
                        break;
                    }
                }
                RaiseNotGrouped(*source, col.name, where);
            }
            return;
        }
        for (const auto& a : e.args) {
            if (a) {
                check(*a, where);
            }
        }
        if (e.over) {
            for (const auto& p : e.over->partitionBy) {
                check(*p, where);
            }
            for (const auto& o : e.over->orderBy) {
                check(*o.expr, where);
            }
        }
    };
    for (const auto& item : query.items) {
        if (item.star) {
            ForStarColumns(item, scope, [&](const Source& source, const Expr& c) {
                if (!groups.count(GroupKey(c, scope))) {
                    RaiseNotGrouped(source, c.text, "select list");
                }
            });
        } else if (item.expr) {
            check(*item.expr, "select list");
        }
    }
    if (query.having) {
        check(*query.having, "HAVING clause");
    }
    for (const Expr* e : ordered) {
        check(*e, "ORDER BY clause");
    }
}

Scope* Emitter::CheckOuterGrouped(const Expr& e, Scope& scope) {
    // The grouped queries around this one whose check is on.
    bool checked = false;
    for (Scope* s = scope.outer; s && !checked; s = s->outer) {
        checked = s->groupedClause && s->groupedFree == 0;
    }
    if (!checked) {
        return nullptr;
    }
    auto isChecked = [&](const Scope* s) {
        return s != &scope && s->groupedClause && s->groupedFree == 0;
    };
    if (e.kind == ExprKind::Function && IsAggregateName(e.text) && !e.over) {
        // The query the aggregate belongs to: the nearest that has a column it names.
        Scope* owner = &scope;
        for (Scope* s = &scope; s; s = s->outer) {
            if (OwnAggregate(e, *s)) {
                owner = s;
                break;
            }
        }
        return isChecked(owner) ? owner : nullptr;
    }
    if (e.kind == ExprKind::Column) {
        const ColumnLookup found = LookUpColumn(e, scope);
        if (found.outcome == ColumnLookup::Outcome::Found && isChecked(found.scope) &&
            !found.scope->groupKeys.count(GroupKey(e, scope))) {
            RaiseNotGrouped(*found.source, found.column->name, found.scope->groupedClause);
        }
        return nullptr;
    }
    // An expression of a grouped query's columns alone that is one of its GROUP BY expressions
    // (GROUP BY a + b, named as #t.a + #t.b inside the subquery): that query's scope.
    auto groupedBy = [&](const Expr& x) -> Scope* {
        std::vector<const Expr*> columns;
        NamedColumns(x, columns);
        Scope* common = nullptr;
        for (const Expr* c : columns) {
            const ColumnLookup found = LookUpColumn(*c, scope);
            if (found.outcome != ColumnLookup::Outcome::Found || !isChecked(found.scope) ||
                !found.scope->groupedByExpression || (common && common != found.scope)) {
                return nullptr;
            }
            common = found.scope;
        }
        return common && common->groupKeys.count(GroupKey(x, scope)) ? common : nullptr;
    };
    if (Scope* grouped = groupedBy(e)) {
        return grouped;
    }
    if (e.kind == ExprKind::Binary && e.args.size() > 2 && e.ops.size() + 1 == e.args.size()) {
        // A chain is taken from the left: a GROUP BY expression may be its first terms, which
        // EmitBinary then emits freed, the rest checked on their own.
        for (size_t terms = e.args.size() - 1; terms >= 2; --terms) {
            Expr head = e;
            head.args.resize(terms);
            head.ops.resize(terms - 1);
            if (Scope* grouped = groupedBy(head)) {
                m_groupedHeads[&e] = {grouped, terms};
                break;
            }
        }
    }
    return nullptr;
}

Query Emitter::EmitQuerySpec(const QuerySpec& query, Scope* outer,
                             const std::vector<OrderItem>* orderBy, bool positionalNames) {
    // Its FROM, WHERE, GROUP BY and HAVING take no window; its select list and ORDER BY do.
    // The types a UNION's part converts its columns to: this query's alone, not its subqueries'.
    const std::vector<SqlType>* unionTypes = std::exchange(m_unionTypes, nullptr);
    WindowsAllowed windows(*this, false);
    SetFor orOfOwnConditions(m_orDepth, 0); // an outer query's OR does not reach this one's terms
    const bool written = m_writtenRows != 0;
    SetFor notNested(m_writtenRows, 0); // a subquery's rows are not the ones written
    Scope scope;
    scope.outer = outer;
    std::string fromSql = query.from.empty()
                              ? std::string()
                              : EmitFrom(query.from, scope, DerivedColumnUsesOf(query, orderBy));
    for (const auto& g : query.groupBy) {
        RefuseGroupedByAggregate(*g);
    }
    // A grouping by a constant (GROUP BY 2 does not name the second column) is refused.
    for (const auto& g : query.groupBy) {
        if (!AnyNode(*g, [](const Expr& x) { return x.kind == ExprKind::Column; })) {
            RaiseSql(164, "Each GROUP BY expression must contain at least one column that is "
                          "not an outer reference.");
        }
    }
    CheckGrouped(query, scope, orderBy);
    SetFor grouped(m_grouped, query.groupBy.empty() ? 0 : 1);
    if (query.rollup) {
        Query q = EmitRollup(query, scope, fromSql, orderBy, positionalNames);
        CompleteGuards(q.sql, scope, query.from, query.where.get());
        return q;
    }
    std::vector<Typed> items;
    std::vector<std::string> names;
    {
        GroupedClause clause(*this, scope, "select list");
        ExpandItems(query, scope, items, names);
    }
    if (unionTypes && unionTypes->size() == items.size()) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (ChangesInUnion(items[i].type, (*unionTypes)[i])) {
                items[i] = Convert(items[i], (*unionTypes)[i], 0, false);
            }
        }
    }
    if (HavingWithoutGroups(query) && !items.empty()) {
        Typed first = Make(WithAggregate(items[0].sql), items[0].type);
        first.notNull = items[0].notNull;
        items[0] = first;
    }
    // An identity column keeps its property when read as it stands from one table or derived
    // table that keeps it, not a join, a grouping or an aggregate (SELECT INTO passes it on
    // when its columns hold it once).
    bool keepsIdentity = query.from.size() == 1 &&
                         query.from[0]->kind != TableRef::Kind::Join && query.groupBy.empty() &&
                         !query.having;
    for (const auto& item : query.items) {
        keepsIdentity = keepsIdentity && !(item.expr && ContainsAggregate(*item.expr));
    }
    Query q;
    std::string sql = query.distinct ? "SELECT DISTINCT " : "SELECT ";
    for (size_t i = 0; i < items.size(); ++i) {
        ColumnMeta m;
        m.name = names[i];
        m.type = items[i].type;
        m.collated = items[i].collated || m.type.kind == TypeKind::Text;
        m.notNull = items[i].notNull;
        m.identity = items[i].identity && keepsIdentity;
        std::string alias =
            positionalNames || names[i].empty() ? "__c" + std::to_string(i + 1) : names[i];
        sql += (i ? ", " : "") + Collated(items[i]) + " AS " + Quote(alias);
        q.columns.push_back(m);
    }
    sql += EmitFromToHaving(query, scope, fromSql);
    if (orderBy && !orderBy->empty()) {
        GroupedClause clause(*this, scope, "ORDER BY clause");
        sql += EmitOrderBy(*orderBy, q.columns, &scope, query.distinct ? &query : nullptr);
        sql += EmitTieBreak(query, scope, q.columns.size());
    } else if (written) {
        // SQLite's plan may read the tables in another order than the in-memory path does;
        // rows written in that order would take other identity values and break later ties.
        const std::string order = ScanOrder(query, scope);
        sql += order.empty() ? std::string() : " ORDER BY " + order;
    }
    if (query.top) {
        sql += " LIMIT " + EmitTop(*query.top, scope);
    }
    CompleteGuards(sql, scope, query.from, query.where.get());
    q.sql = sql;
    return q;
}

std::string Emitter::EmitFromToHaving(const QuerySpec& query, Scope& scope,
                                      const std::string& fromSql) {
    std::string sql;
    if (!fromSql.empty()) {
        sql += " FROM " + fromSql;
    }
    if (query.where) {
        sql += " WHERE " + EmitFilter(*query.where, scope);
    }
    if (!query.groupBy.empty()) {
        sql += " GROUP BY ";
        for (size_t i = 0; i < query.groupBy.size(); ++i) {
            sql += (i ? ", " : "") + Collated(EmitExpr(*query.groupBy[i], scope));
        }
    }
    if (query.having) {
        GroupedClause clause(*this, scope, "HAVING clause");
        sql += " HAVING " + EmitCondition(*query.having, scope);
    }
    return sql;
}

Query Emitter::EmitRollup(const QuerySpec& query, Scope& scope, const std::string& fromSql,
                          const std::vector<OrderItem>* orderBy, bool positionalNames) {
    // GROUP BY a, b WITH ROLLUP = the groupings (a, b), (a), () one after the other; rolled-up
    // columns show NULL. Rows come out in group order with each subtotal after its group.
    std::vector<std::string> groupSql;
    std::vector<Typed> groupTyped;
    for (const auto& g : query.groupBy) {
        Typed t = EmitExpr(*g, scope);
        groupSql.push_back(t.sql);
        groupTyped.push_back(t);
    }
    std::string where = query.where ? " WHERE " + EmitFilter(*query.where, scope) : "";
    size_t n = query.groupBy.size();
    // The ORDER BY terms: a result column by its position or name, or an expression worked
    // out on each level as a column of its own (GROUPING(a), a column not selected, an
    // aggregate), so that it sees the level's rolled-up columns as NULL.
    struct Term {
        int position = 0; // 1-based; 0 for a column of its own
        bool desc = false;
        bool text = false;
    };
    std::vector<Term> terms;
    const bool ordered = orderBy && !orderBy->empty();
    // Without DISTINCT each row carries its level and group keys: the order of the rows where
    // no ORDER BY is given, and of the rows an ORDER BY leaves tied.
    const bool keyed = !query.distinct;
    std::vector<ColumnMeta> columns;
    std::string unionSql;
    for (size_t level = 0; level <= n; ++level) {
        size_t kept = n - level;
        m_rolledUp.clear();
        for (size_t i = kept; i < n; ++i) {
            m_rolledUp.insert(groupSql[i]);
        }
        // A group expression that is also kept stays (GROUP BY a, a).
        m_keptGroups.clear();
        for (size_t i = 0; i < kept; ++i) {
            m_rolledUp.erase(groupSql[i]);
            m_keptGroups.insert(groupSql[i]);
        }
        std::vector<Typed> items;
        std::vector<std::string> names;
        {
            GroupedClause clause(*this, scope, "select list");
            ExpandItems(query, scope, items, names);
        }
        std::string sql = query.distinct ? "SELECT DISTINCT " : "SELECT ";
        for (size_t i = 0; i < items.size(); ++i) {
            sql += (i ? ", " : "") + Collated(items[i]) + " AS " +
                   Quote("__c" + std::to_string(i + 1));
            if (level == 0) {
                ColumnMeta m;
                m.name = names[i];
                m.type = items[i].type;
                m.collated = m.type.kind == TypeKind::Text;
                columns.push_back(m);
            }
        }
        for (size_t k = 0; ordered && k < orderBy->size(); ++k) {
            const OrderItem& item = (*orderBy)[k];
            const Expr& e = *item.expr;
            if (level == 0) {
                Term term;
                term.desc = item.desc;
                term.position = OrderPosition(e, columns);
                terms.push_back(term);
            }
            Term& term = terms[k];
            if (term.position > 0) {
                continue;
            }
            Typed t;
            {
                WindowsAllowed windows(*this, true);
                GroupedClause clause(*this, scope, "ORDER BY clause");
                t = EmitExpr(e, scope);
            }
            if (query.distinct) {
                // Rows made distinct are sorted by what they show: the expression must be one
                // of the select list's.
                for (size_t i = 0; i < items.size() && term.position == 0; ++i) {
                    if (items[i].sql == t.sql) {
                        term.position = static_cast<int>(i + 1);
                    }
                }
                if (term.position == 0) {
                    RaiseSql(145, "ORDER BY items must appear in the select list if SELECT "
                                  "DISTINCT is specified.");
                }
                continue;
            }
            term.text = t.type.kind == TypeKind::Text;
            sql += ", " + Collated(t) + " AS " + Quote("__o" + std::to_string(k));
        }
        for (size_t i = 0; i < n && keyed; ++i) {
            bool rolled = i >= kept;
            sql +=
                ", " + std::string(rolled ? "1" : "0") + " AS " + Quote("__f" + std::to_string(i));
            sql += ", " + (rolled ? std::string("NULL") : Collated(groupTyped[i])) + " AS " +
                   Quote("__k" + std::to_string(i));
        }
        if (!fromSql.empty()) {
            sql += " FROM " + fromSql;
        }
        sql += where;
        if (kept > 0) {
            sql += " GROUP BY ";
            for (size_t i = 0; i < kept; ++i) {
                sql += (i ? ", " : "") + Collated(groupTyped[i]);
            }
        }
        if (query.having) {
            GroupedClause clause(*this, scope, "HAVING clause");
            sql += " HAVING " + EmitCondition(*query.having, scope);
        }
        m_rolledUp.clear();
        m_keptGroups.clear();
        unionSql += (level ? " UNION ALL " : "") + sql;
    }
    std::string outer = query.distinct ? "SELECT DISTINCT " : "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string alias = positionalNames || columns[i].name.empty()
                                ? "__c" + std::to_string(i + 1)
                                : columns[i].name;
        outer += (i ? ", " : "") + Quote("__r") + "." + Quote("__c" + std::to_string(i + 1)) +
                 " AS " + Quote(alias);
    }
    outer += " FROM (" + unionSql + ") AS " + Quote("__r");
    std::string order;
    for (size_t k = 0; k < terms.size(); ++k) {
        const Term& term = terms[k];
        order += order.empty() ? " ORDER BY " : ", ";
        if (term.position > 0) {
            order += std::to_string(term.position);
        } else {
            order += Quote("__r") + "." + Quote("__o" + std::to_string(k)) +
                     (term.text ? " COLLATE TSQL" : "");
        }
        order += term.desc ? " DESC" : "";
    }
    if (keyed) {
        for (size_t i = 0; i < n; ++i) {
            order += (order.empty() ? " ORDER BY " : ", ") + Quote("__r") + "." +
                     Quote("__f" + std::to_string(i)) + ", " + Quote("__r") + "." +
                     Quote("__k" + std::to_string(i));
        }
    } else if (ordered) {
        // Distinct rows tied on the ORDER BY come in the order of their values.
        for (size_t c = 1; c <= columns.size(); ++c) {
            order += ", " + std::to_string(c);
        }
    }
    outer += order;
    if (query.top) {
        outer += " LIMIT " + EmitTop(*query.top, scope);
    }
    Query q;
    q.sql = outer;
    q.columns = columns;
    return q;
}

Query Emitter::EmitSelect(const SelectStmt& select, Scope* outer, bool positionalNames) {
    SetFor ownConditions(m_conditionDepth, 0); // a subquery's select list reads values
    if (select.parts.size() == 1) {
        return EmitQuerySpec(select.parts[0], outer, &select.orderBy, positionalNames);
    }
    SetFor notParts(m_writtenRows, 0); // a UNION's parts give their rows in its own order
    std::vector<Query> parts;
    for (size_t i = 0; i < select.parts.size(); ++i) {
        parts.push_back(EmitQuerySpec(select.parts[i], outer, nullptr, positionalNames || i > 0));
        if (parts[i].columns.size() != parts[0].columns.size()) {
            RaiseSql(205, "All queries combined using a UNION, INTERSECT or EXCEPT operator "
                          "must have an equal number of expressions in their target lists.");
        }
    }
    // Each column takes the type of higher precedence among the parts (a text converted to a
    // number, raising where it is none); a part whose column changes type converts it, each
    // value before the UNION compares it, after the part's own DISTINCT.
    Query q;
    q.columns = parts[0].columns;
    for (ColumnMeta& column : q.columns) {
        column.identity = false;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        for (size_t c = 0; c < q.columns.size(); ++c) {
            q.columns[c].type = UnionType(q.columns[c].type, parts[i].columns[c].type);
            q.columns[c].notNull = q.columns[c].notNull && parts[i].columns[c].notNull;
        }
    }
    std::vector<SqlType> types;
    for (ColumnMeta& column : q.columns) {
        column.collated = column.collated && column.type.kind == TypeKind::Text;
        types.push_back(column.type);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const QuerySpec& spec = select.parts[i];
        bool changes = false;
        for (size_t c = 0; c < types.size(); ++c) {
            changes = changes || ChangesInUnion(parts[i].columns[c].type, types[c]);
        }
        if (!changes) {
            continue;
        }
        if (spec.distinct || spec.rollup) {
            std::string sql = "SELECT ";
            for (size_t c = 0; c < types.size(); ++c) {
                const ColumnMeta& column = parts[i].columns[c];
                const std::string alias = positionalNames || i > 0 || column.name.empty()
                                              ? "__c" + std::to_string(c + 1)
                                              : column.name;
                Typed v = Make(Quote(alias), column.type);
                if (ChangesInUnion(column.type, types[c])) {
                    v = Convert(v, types[c], 0, false);
                }
                sql += (c ? ", " : "") + Collated(v) + " AS " + Quote(alias);
            }
            parts[i].sql = sql + " FROM (" + parts[i].sql + ")";
        } else {
            m_unionTypes = &types;
            parts[i] = EmitQuerySpec(spec, outer, nullptr, positionalNames || i > 0);
        }
    }
    // SQLite takes a compound of at most 500 terms: a longer UNION ALL (the rows of a long
    // VALUES) is a UNION ALL of groups of terms, each a subquery of its own.
    constexpr size_t kGroupTerms = 400;
    const bool grouped =
        parts.size() > kGroupTerms &&
        std::all_of(select.unionAll.begin(), select.unionAll.end(), [](bool all) { return all; });
    std::string group;
    for (size_t i = 0; i < parts.size(); ++i) {
        // A part with its own ORDER BY or LIMIT must be wrapped.
        const bool wrap = select.parts[i].top || select.parts[i].rollup;
        const std::string term = wrap ? "SELECT * FROM (" + parts[i].sql + ")" : parts[i].sql;
        if (!grouped) {
            q.sql += i == 0 ? term : (select.unionAll[i - 1] ? " UNION ALL " : " UNION ") + term;
            continue;
        }
        group += i % kGroupTerms == 0 ? term : " UNION ALL " + term;
        if (i % kGroupTerms == kGroupTerms - 1 || i + 1 == parts.size()) {
            q.sql +=
                (i < kGroupTerms ? "SELECT * FROM (" : " UNION ALL SELECT * FROM (") + group + ")";
            group.clear();
        }
    }
    q.sql += EmitOrderBy(select.orderBy, q.columns, nullptr);
    // Rows a UNION has made distinct come in the order of their values, which settles ties
    // on every path.
    if (!select.orderBy.empty() && !select.unionAll.back()) {
        for (size_t c = 0; c < q.columns.size(); ++c) {
            q.sql += ", " + std::to_string(c + 1);
        }
    }
    return q;
}

AssignPlan Emitter::EmitAssignSelect(const SelectStmt& select) {
    const QuerySpec& query = select.parts[0];
    Scope scope;
    std::string fromSql =
        query.from.empty() ? std::string()
                           : EmitFrom(query.from, scope, DerivedColumnUsesOf(query, &select.orderBy));
    for (const auto& g : query.groupBy) {
        RefuseGroupedByAggregate(*g);
    }
    CheckGrouped(query, scope, &select.orderBy);
    AssignPlan plan;
    std::vector<Typed> leaves;
    for (const auto& item : query.items) {
        if (item.assignVar.empty()) {
            RaiseSql(141,
                     "A SELECT statement that assigns a value to a variable must not be combined "
                     "with data-retrieval operations.");
        }
        const SqlType* varType = m_variables(item.assignVar);
        if (!varType) {
            RaiseSql(137, "Must declare the scalar variable \"" + item.assignVar + "\".");
        }
        GroupedClause clause(*this, scope, "select list");
        AssignPlan::Assignment a;
        a.variable = item.assignVar;
        bool wholeLeaf = !ContainsVariable(*item.expr) || ContainsAggregate(*item.expr) ||
                         ContainsSubquery(*item.expr) || ContainsWindow(*item.expr);
        WindowsAllowed windows(*this, true);
        if (wholeLeaf) {
            Typed t = EmitExpr(*item.expr, scope);
            Typed c = Convert(t, *varType, 0, false);
            a.directLeaf = static_cast<int>(leaves.size());
            leaves.push_back(c);
        } else {
            m_leafMode = true;
            m_leaves = &leaves;
            Typed t;
            try {
                t = EmitExpr(*item.expr, scope);
            } catch (...) {
                m_leafMode = false;
                m_leaves = nullptr;
                throw;
            }
            m_leafMode = false;
            m_leaves = nullptr;
            a.sql = "SELECT " + Convert(t, *varType, 0, false).sql;
        }
        plan.assignments.push_back(a);
    }
    std::string sql = query.distinct ? "SELECT DISTINCT " : "SELECT ";
    const bool marked = HavingWithoutGroups(query);
    if (leaves.empty()) {
        sql += marked ? WithAggregate("1") : "1";
    }
    for (size_t i = 0; i < leaves.size(); ++i) {
        sql += (i ? ", " : "") + (i == 0 && marked ? WithAggregate(leaves[i].sql) : leaves[i].sql) +
               " AS " + Quote("__l" + std::to_string(i));
    }
    sql += EmitFromToHaving(query, scope, fromSql);
    if (!select.orderBy.empty()) {
        std::string order;
        GroupedClause clause(*this, scope, "ORDER BY clause");
        for (const auto& item : select.orderBy) {
            Typed t = EmitExpr(*item.expr, scope);
            order +=
                (order.empty() ? " ORDER BY " : ", ") + Collated(t) + (item.desc ? " DESC" : "");
        }
        sql += order + EmitTieBreak(query, scope, std::max<size_t>(leaves.size(), 1));
    }
    if (query.top) {
        sql += " LIMIT " + EmitTop(*query.top, scope);
    }
    CompleteGuards(sql, scope, query.from, query.where.get());
    plan.rowSql = sql;
    plan.leafCount = leaves.size();
    return plan;
}

// ---------------------------------------------------------------- statements

Typed Emitter::DefaultOf(const ColumnInfo& column) {
    // As the table keeps it, of the column's type.
    return column.hasDefault ? Make("(" + column.defaultSql + ")", column.type)
                             : Make("NULL", SqlType::Of(TypeKind::Null));
}

Emitter::InsertPlan Emitter::EmitInsert(const Stmt& stmt) {
    const TableInfo& t = RequireTable(stmt.table);
    if (t.view) {
        RaiseSql(4406, "Update or insert of view or function '" + stmt.table + "' failed.");
    }
    std::vector<int> targets;
    if (stmt.columns.empty()) {
        for (size_t i = 0; i < t.columns.size(); ++i) {
            if (static_cast<int>(i) != t.identityColumn) {
                targets.push_back(static_cast<int>(i));
            }
        }
    } else {
        for (const auto& name : stmt.columns) {
            int index = t.FindColumn(name);
            if (index < 0) {
                RaiseSql(207, "Invalid column name '" + name + "'.");
            }
            if (std::find(targets.begin(), targets.end(), index) != targets.end()) {
                RaiseAssignedTwice(name);
            }
            if (index == t.identityColumn) {
                // DEFAULT or NULL given it in a VALUES row is an error of its own.
                const size_t at = targets.size();
                for (const auto& row : stmt.select->values) {
                    if (at < row.size() && row[at]->kind == ExprKind::Null) {
                        RaiseSql(339, "DEFAULT or NULL are not allowed as explicit identity "
                                      "values.");
                    }
                }
                RaiseSql(544, "Cannot insert explicit value for identity column in table '" +
                                  t.name + "' when IDENTITY_INSERT is set to OFF.");
            }
            targets.push_back(index);
        }
    }
    // Without a column list, a value for every column, the identity's too, is one for the
    // identity column, which takes none.
    auto refuseIdentityValue = [&](size_t values) {
        if (stmt.columns.empty() && t.identityColumn >= 0 && values == t.columns.size()) {
            RaiseSql(8101, "An explicit value for the identity column in table '" + t.name +
                               "' can only be specified when a column list is used and "
                               "IDENTITY_INSERT is ON.");
        }
    };
    bool identity = t.identityColumn >= 0;
    std::string identityCall = "t_ident(" + Literal(Lower(t.name)) + ")";
    std::string cols;
    for (size_t i = 0; i < targets.size(); ++i) {
        cols += (i ? ", " : "") + Quote(t.columns[static_cast<size_t>(targets[i])].name);
    }
    if (identity) {
        cols += std::string(cols.empty() ? "" : ", ") +
                Quote(t.columns[static_cast<size_t>(t.identityColumn)].name);
    }
    InsertPlan plan;
    plan.identityTable = identity ? &t : nullptr;
    const SelectStmt& src = *stmt.select;
    if (!src.values.empty()) {
        if (src.values.size() == 1 && src.values[0].empty()) {
            // DEFAULT VALUES: every column its default (or NULL), the identity its next value.
            plan.sql = identity ? "INSERT INTO " + t.SqlName() + " (" +
                                      Quote(t.columns[static_cast<size_t>(t.identityColumn)].name) +
                                      ") VALUES (" + identityCall + ")"
                                : "INSERT INTO " + t.SqlName() + " DEFAULT VALUES";
            return plan;
        }
        std::string sql = "INSERT INTO " + t.SqlName() + " (" + cols + ") VALUES ";
        Scope empty;
        // Several rows are combined as by UNION ALL: each column takes the type of higher
        // precedence among its rows before it is stored.
        std::vector<std::vector<Typed>> rows(src.values.size());
        std::vector<SqlType> types(targets.size());
        for (size_t r = 0; r < src.values.size(); ++r) {
            const auto& row = src.values[r];
            refuseIdentityValue(row.size());
            if (row.size() != targets.size() && stmt.columns.empty()) {
                RaiseSql(
                    213,
                    "Column name or number of supplied values does not match table definition.");
            }
            if (row.size() != targets.size()) {
                RaiseSql(
                    row.size() > targets.size() ? 110 : 109,
                    row.size() > targets.size()
                        ? "There are fewer columns in the INSERT statement than values specified "
                          "in the VALUES clause. The number of values in the VALUES clause must "
                          "match the number of columns specified in the INSERT statement."
                        : "There are more columns in the INSERT statement than values specified "
                          "in the VALUES clause. The number of values in the VALUES clause must "
                          "match the number of columns specified in the INSERT statement.");
            }
            for (size_t i = 0; i < row.size(); ++i) {
                const ColumnInfo& column = t.columns[static_cast<size_t>(targets[i])];
                if (row[i]->kind == ExprKind::Null && row[i]->text == "DEFAULT") {
                    rows[r].push_back(DefaultOf(column));
                } else {
                    rows[r].push_back(EmitExpr(*row[i], empty));
                }
                types[i] = r == 0 ? rows[r][i].type : UnionType(types[i], rows[r][i].type);
            }
        }
        for (size_t r = 0; r < src.values.size(); ++r) {
            const auto& row = src.values[r];
            sql += r ? ", (" : "(";
            for (size_t i = 0; i < row.size(); ++i) {
                Typed v = std::move(rows[r][i]);
                if (src.values.size() > 1 && ChangesInUnion(v.type, types[i])) {
                    v = Convert(v, types[i], 0, false);
                }
                sql += (i ? ", " : "") +
                       ConvertToStore(v, t, t.columns[static_cast<size_t>(targets[i])]).sql;
            }
            if (identity) {
                sql += std::string(row.empty() ? "" : ", ") + identityCall;
            }
            sql += ")";
        }
        plan.sql = sql;
        return plan;
    }
    Query q = [&] {
        SetFor written(m_writtenRows, 1);
        return EmitSelect(src, nullptr, true);
    }();
    refuseIdentityValue(q.columns.size());
    if (q.columns.size() != targets.size() && stmt.columns.empty()) {
        RaiseSql(213, "Column name or number of supplied values does not match table definition.");
    }
    if (q.columns.size() != targets.size()) {
        RaiseSql(q.columns.size() < targets.size() ? 120 : 121,
                 "The select list for the INSERT statement contains " +
                     std::string(q.columns.size() < targets.size() ? "fewer" : "more") +
                     " items than the insert list. The number of SELECT values must match the "
                     "number of INSERT columns.");
    }
    std::string select = "SELECT ";
    for (size_t i = 0; i < targets.size(); ++i) {
        Typed v =
            Make(Quote("__s") + "." + Quote("__c" + std::to_string(i + 1)), q.columns[i].type);
        v.collated = q.columns[i].collated;
        select += (i ? ", " : "") +
                  ConvertToStore(v, t, t.columns[static_cast<size_t>(targets[i])]).sql;
    }
    if (identity) {
        select += std::string(targets.empty() ? "" : ", ") + identityCall;
        // Materialised so that identity values follow the source's ORDER BY.
        plan.sql = "WITH " + Quote("__s") + " AS MATERIALIZED (" + q.sql + ") INSERT INTO " +
                   t.SqlName() + " (" + cols + ") " + select + " FROM " + Quote("__s");
    } else {
        plan.sql = "INSERT INTO " + t.SqlName() + " (" + cols + ") " + select + " FROM (" + q.sql +
                   ") AS " + Quote("__s");
    }
    return plan;
}

std::string Emitter::EmitUpdate(const Stmt& stmt) {
    std::string target = Lower(stmt.table);
    Scope scope;
    std::string fromSql;
    const Source* targetSource = nullptr;
    if (!stmt.from.empty()) {
        fromSql = EmitFrom(stmt.from, scope, DerivedColumnUsesOf(stmt));
        for (const auto& s : scope.sources) {
            if (s.alias == target && s.table) {
                targetSource = &s;
                break;
            }
        }
        if (!targetSource) {
            const Source* byName = nullptr;
            for (const auto& s : scope.sources) {
                if (s.table && s.tableName == target) {
                    if (byName) {
                        RaiseSql(8154, "The table '" + stmt.table + "' is ambiguous.");
                    }
                    byName = &s;
                }
            }
            targetSource = byName;
        }
    }
    const TableInfo& t = targetSource ? *targetSource->table : RequireTable(stmt.table);
    if (t.view) {
        RaiseSql(4406, "Update or insert of view or function '" + stmt.table + "' failed.");
    }
    m_updateTarget = t.name;
    if (!targetSource) {
        // The target alone (or implicitly joined to the FROM tables); its columns are visible
        // beside those of the FROM tables.
        scope.sources.push_back(TableSource(t, target, Quote("__t")));
    }
    std::vector<std::pair<std::string, Typed>> sets;
    std::set<int> assigned;
    for (const auto& clause : stmt.sets) {
        int index = t.FindColumn(clause.column);
        if (index < 0) {
            RaiseSql(207, "Invalid column name '" + clause.column + "'.");
        }
        if (!assigned.insert(index).second) {
            RaiseAssignedTwice(clause.column);
        }
        const ColumnInfo& col = t.columns[static_cast<size_t>(index)];
        if (col.type.identity) {
            RaiseSql(8102, "Cannot update identity column '" + col.name + "'.");
        }
        Typed v;
        if (clause.value->kind == ExprKind::Null && clause.value->text == "DEFAULT") {
            v = DefaultOf(col);
        } else {
            InClause set(scope, Clause::Set);
            v = EmitExpr(*clause.value, scope);
        }
        sets.emplace_back(col.name, ConvertToStore(v, t, col));
    }
    std::string where = stmt.where ? EmitFilter(*stmt.where, scope) : std::string();
    std::string sql = "UPDATE " + t.SqlName() + " AS " + Quote("__t") + " SET ";
    if (fromSql.empty()) {
        for (size_t i = 0; i < sets.size(); ++i) {
            sql += (i ? ", " : "") + Quote(sets[i].first) + " = " + sets[i].second.sql;
        }
        if (!where.empty()) {
            sql += " WHERE " + where;
        }
        CompleteGuards(sql, scope, stmt.from, stmt.where.get());
        return sql;
    }
    // Values computed by a query over the FROM clause (the target joined to it when it is not
    // among its tables), matched to the target by rowid. Where several rows of the query name
    // one target row, the one taken is fixed here, not left to SQLite's plan: the last in the
    // order of the FROM tables' rowids (the first table's first), and among rows that differ
    // only in rows of derived tables or views, the one whose new values come last.
    const Source& targetRef = targetSource ? *targetSource : scope.sources.back();
    std::string inner = "SELECT " + targetRef.sqlAlias + ".rowid AS " + Quote("__rid");
    for (size_t i = 0; i < sets.size(); ++i) {
        inner += ", " + sets[i].second.sql + " AS " + Quote("__v" + std::to_string(i));
    }
    std::vector<std::string> order;
    bool unordered = false; // a source whose rows have no rowid
    for (const Source& s : scope.sources) {
        if (&s == &targetRef) {
            continue;
        }
        if (!s.table || s.table->view) {
            unordered = true;
            continue;
        }
        const std::string name = Quote("__o" + std::to_string(order.size()));
        inner += ", " + s.sqlAlias + ".rowid AS " + name;
        order.push_back(name + " DESC");
    }
    if (unordered) {
        for (size_t i = 0; i < sets.size(); ++i) {
            order.push_back(Quote("__v" + std::to_string(i)) + " COLLATE BINARY DESC");
        }
    }
    inner += " FROM ";
    if (!targetSource) {
        inner += t.SqlName() + " AS " + Quote("__t") + ", ";
    }
    inner += fromSql;
    if (!where.empty()) {
        inner += " WHERE " + where;
    }
    std::string window = "PARTITION BY " + Quote("__rid");
    for (size_t i = 0; i < order.size(); ++i) {
        window += (i ? ", " : " ORDER BY ") + order[i];
    }
    for (size_t i = 0; i < sets.size(); ++i) {
        sql += (i ? ", " : "") + Quote(sets[i].first) + " = " + Quote("__u") + "." +
               Quote("__v" + std::to_string(i));
    }
    // The query is materialized on its own: numbered straight from a subquery, SQLite plans its
    // joins without automatic indexes, and a join of two large sources becomes quadratic.
    sql = "WITH " + Quote("__q") + " AS MATERIALIZED (" + inner + ") " + sql;
    sql += " FROM (SELECT *, row_number() OVER (" + window + ") AS " + Quote("__n") +
           " FROM " + Quote("__q") + ") AS " + Quote("__u") + " WHERE " +
           Quote("__t") + ".rowid = " + Quote("__u") + "." + Quote("__rid") + " AND " +
           Quote("__u") + "." + Quote("__n") + " = 1";
    CompleteGuards(sql, scope, stmt.from, stmt.where.get());
    return sql;
}

std::string Emitter::EmitDelete(const Stmt& stmt) {
    std::string target = Lower(stmt.table);
    if (stmt.from.empty()) {
        const TableInfo& t = RequireTable(stmt.table);
        Scope scope;
        scope.sources.push_back(TableSource(t, target, Quote("__t")));
        std::string sql = "DELETE FROM " + t.SqlName() + " AS " + Quote("__t");
        if (stmt.where) {
            sql += " WHERE " + EmitFilter(*stmt.where, scope);
        }
        CompleteGuards(sql, scope, stmt.from, stmt.where.get());
        return sql;
    }
    Scope scope;
    std::string fromSql = EmitFrom(stmt.from, scope, DerivedColumnUsesOf(stmt));
    const Source* targetSource = nullptr;
    for (const auto& s : scope.sources) {
        if (s.alias == target && s.table) {
            targetSource = &s;
            break;
        }
    }
    if (!targetSource) {
        for (const auto& s : scope.sources) {
            if (s.table && s.tableName == target) {
                if (targetSource) {
                    RaiseSql(8154, "The table '" + stmt.table + "' is ambiguous.");
                }
                targetSource = &s;
            }
        }
    }
    if (targetSource) {
        std::string where =
            stmt.where ? " WHERE " + EmitFilter(*stmt.where, scope) : std::string();
        std::string sql = "DELETE FROM " + targetSource->table->SqlName() +
                          " WHERE rowid IN (SELECT " + targetSource->sqlAlias + ".rowid FROM " +
                          fromSql + where + ")";
        CompleteGuards(sql, scope, stmt.from, stmt.where.get());
        return sql;
    }
    // The target is not among the FROM tables: each of its rows is deleted when the FROM
    // clause yields a row for it.
    const TableInfo& t = RequireTable(stmt.table);
    scope.sources.push_back(TableSource(t, target, Quote("__t")));
    std::string where = stmt.where ? " WHERE " + EmitFilter(*stmt.where, scope) : std::string();
    std::string sql = "DELETE FROM " + t.SqlName() + " AS " + Quote("__t") +
                      " WHERE EXISTS (SELECT 1 FROM " + fromSql + where + ")";
    CompleteGuards(sql, scope, stmt.from, stmt.where.get());
    return sql;
}

std::string Emitter::EmitColumnDef(const ColumnDef& def) {
    std::string declaration = def.type.Declaration();
    if (def.type.identity) {
        RequireIdentityType(def.name, def.type);
        if (def.type.kind == TypeKind::Decimal) {
            // SQLite's grammar takes no word after a type's parentheses: "decimal(10,0)
            // identity(1,1)" is written as one quoted name, which SQLite keeps unquoted.
            declaration = Literal(declaration);
        }
    }
    std::string sql = Quote(def.name) + " " + declaration;
    if (def.type.kind == TypeKind::Text) {
        sql += " COLLATE TSQL";
    }
    if (def.notNull) {
        sql += " NOT NULL";
    }
    if (def.defaultValue) {
        sql += " DEFAULT (" + EmitDefault(def) + ")";
    }
    return sql;
}

std::string Emitter::EmitDefault(const ColumnDef& def) {
    Scope empty;
    return Convert(EmitExpr(*def.defaultValue, empty), def.type, 0, false).sql;
}

std::string Emitter::EmitCreateTable(const std::string& name, const std::vector<ColumnDef>& columns,
                                     const std::vector<std::string>& primaryKey) {
    bool temp = !name.empty() && name[0] == '#';
    std::string sql =
        std::string("CREATE ") + (temp ? "TABLE temp." : "TABLE main.") + Quote(name) + " (";
    std::vector<std::string> pk = primaryKey;
    std::set<std::string> seen;
    for (const ColumnDef& column : columns) {
        if (column.primaryKey) {
            pk.push_back(column.name);
        }
    }
    std::set<std::string> keyed;
    for (const std::string& column : pk) {
        keyed.insert(Lower(column));
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!seen.insert(Lower(columns[i].name)).second) {
            RaiseSql(2705, "Column names in each table must be unique. Column name '" +
                               columns[i].name + "' in table '" + name +
                               "' is specified more than once.");
        }
        ColumnDef column = columns[i];
        if (keyed.count(Lower(column.name))) {
            if (column.nullWritten) {
                RaiseSql(8111,
                         "Cannot define PRIMARY KEY constraint on nullable column in table '" +
                             name + "'.");
            }
            column.notNull = true;
        }
        sql += (i ? ", " : "") + EmitColumnDef(column);
    }
    if (!pk.empty()) {
        sql += ", PRIMARY KEY (";
        for (size_t i = 0; i < pk.size(); ++i) {
            sql += (i ? ", " : "") + Quote(pk[i]);
        }
        sql += ")";
    }
    return sql + ")";
}

std::vector<std::string> Emitter::EmitUniqueKeys(const std::string& table,
                                                 const std::vector<std::string>& columns,
                                                 const std::vector<UniqueKeyDef>& keys,
                                                 const std::vector<IndexInfo>& existing) {
    std::set<std::string> names;
    for (const IndexInfo& index : existing) {
        names.insert(Lower(index.name));
    }
    const bool temp = !table.empty() && table[0] == '#';
    std::vector<std::string> out;
    for (size_t k = 0; k < keys.size(); ++k) {
        const UniqueKeyDef& key = keys[k];
        std::string list;
        std::string written; // the key as written, for the name SQL Server would give it
        for (const std::string& name : key.columns) {
            auto found = std::find_if(columns.begin(), columns.end(), [&](const std::string& c) {
                return Catalog::SameName(c, name);
            });
            if (found == columns.end()) {
                RaiseSql(1911,
                         "Column name '" + name + "' does not exist in the target table or view.");
            }
            list += (list.empty() ? "" : ", ") + Quote(*found);
            written += Lower(name) + ",";
        }
        std::string name = key.name;
        if (name.empty()) {
            // UQ__, the table's name (its first 8 characters), __ and 16 hexadecimal digits:
            // here of the table, the key and its place, so that the name is the same each run.
            uint64_t hash = 1469598103934665603ULL;
            for (char c :
                 Lower(table) + "|" + written + "|" + std::to_string(k + existing.size())) {
                hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
            }
            char digits[17];
            std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(hash));
            name = "UQ__" + table.substr(0, 8) + "__" + digits;
        }
        if (!names.insert(Lower(name)).second) {
            RaiseSql(2714, "There is already an object named '" + name + "' in the database.");
        }
        out.push_back("CREATE INDEX " + std::string(temp ? "temp." : "main.") +
                      Quote(Catalog::IndexName(table, name, IndexInfo::Kind::UniqueKey)) + " ON " +
                      Quote(table) + " (" + list + ")");
    }
    return out;
}

std::string Emitter::EmitDuplicateKey(const TableInfo& table, const IndexInfo& index) {
    const std::string a = Quote("__a"), b = Quote("__b");
    std::string values, same;
    for (int c : index.columns) {
        const ColumnInfo& column = table.columns.at(static_cast<size_t>(c));
        const std::string name = Quote(column.name);
        // SQL Server shows each value as text: a datetime in its ODBC form.
        Typed v = Make(a + "." + name, column.type);
        v.type.identity = false;
        Typed text =
            Convert(v, SqlType::Text(-1), column.type.kind == TypeKind::Date ? 121 : 0, false);
        values += (values.empty() ? "" : ", ") + ("ifnull(" + text.sql + ", '<NULL>')");
        // IS: NULLs are alike in a unique key; texts compare under the column's collation.
        same += b + "." + name + " IS " + a + "." + name + " AND ";
    }
    return "SELECT " + values + " FROM " + table.SqlName() + " AS " + a + " WHERE " + a +
           ".rowid > @__after AND EXISTS (SELECT 1 FROM " + table.SqlName() + " AS " + b +
           " WHERE " + same + b + ".rowid <> " + a + ".rowid) ORDER BY " + a +
           ".rowid DESC LIMIT 1";
}

Emitter::SelectIntoPlan Emitter::EmitSelectInto(const SelectStmt& select) {
    SelectStmt copy = select;
    std::string into = copy.parts[0].into;
    copy.parts[0].into.clear();
    if (m_catalog.Find(into)) {
        RaiseSql(2714, "There is already an object named '" + into + "' in the database.");
    }
    // A column of the IDENTITY function: a placeholder in the query, numbered as rows are
    // written. Only a whole item of a query without UNION takes it.
    const Expr* numbered = nullptr;
    std::string numberedName;
    if (copy.parts.size() == 1) {
        for (SelectItem& item : copy.parts[0].items) {
            if (item.star || !item.expr || item.expr->kind != ExprKind::Function ||
                item.expr->text != "IDENTITY") {
                continue;
            }
            if (numbered) {
                RaiseSql(2744, "Multiple identity columns specified for table '" + into +
                                   "'. Only one identity column per table is allowed.");
            }
            numbered = item.expr.get();
            numberedName = item.alias;
            auto placeholder = std::make_shared<Expr>();
            placeholder->kind = ExprKind::Integer;
            placeholder->text = "0";
            item.expr = placeholder;
        }
    }
    SetFor written(m_writtenRows, 1);
    Query q = EmitSelect(copy, nullptr, true);
    // An identity column listed more than once passes its property to none of its copies.
    const auto identities = std::count_if(q.columns.begin(), q.columns.end(),
                                          [](const ColumnMeta& c) { return c.identity; });
    if (identities > 1) {
        for (ColumnMeta& c : q.columns) {
            c.identity = false;
        }
    }
    std::vector<ColumnDef> defs;
    int numberedColumn = -1;
    for (size_t i = 0; i < q.columns.size(); ++i) {
        const ColumnMeta& c = q.columns[i];
        if (c.name.empty()) {
            RaiseSql(1038,
                     "An object or column name is missing or empty. For SELECT INTO statements, "
                     "verify each column has a name. For other statements, look for empty alias "
                     "names. Aliases defined as \"\" or [] are not allowed. Change the alias to a "
                     "valid name.");
        }
        ColumnDef d;
        d.name = c.name;
        d.type = c.type;
        d.type.identity = c.identity;
        d.notNull = c.notNull;
        if (d.type.kind == TypeKind::Null || d.type.kind == TypeKind::Unknown) {
            d.type = SqlType::Of(TypeKind::Int);
        }
        if (d.type.kind == TypeKind::Decimal && d.type.precision > 38) {
            d.type.precision = 38;
        }
        if (numbered && numberedColumn < 0 && Catalog::SameName(c.name, numberedName)) {
            numberedColumn = static_cast<int>(i);
            d.type = numbered->type;
            d.notNull = true;
        }
        defs.push_back(d);
    }
    if (numbered) {
        RequireIdentityType(numberedName, numbered->type);
        for (const ColumnMeta& c : q.columns) {
            if (c.identity) {
                RaiseSql(8108, "Cannot add identity column, using the SELECT INTO statement, to "
                               "table '" +
                                   into + "', which already has column '" + c.name +
                                   "' that inherits the identity property.");
            }
        }
    }
    SelectIntoPlan plan;
    plan.create = EmitCreateTable(into, defs, {});
    const std::string table = std::string(into[0] == '#' ? "temp." : "main.") + Quote(into);
    if (!numbered) {
        plan.insert = "INSERT INTO " + table + " " + q.sql;
        return plan;
    }
    // Materialised so that the numbers follow the order the rows are written in.
    std::string columns, values;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (static_cast<int>(i) == numberedColumn) {
            continue;
        }
        columns += Quote(defs[i].name) + ", ";
        values += Quote("__s") + "." + Quote("__c" + std::to_string(i + 1)) + ", ";
    }
    columns += Quote(defs[static_cast<size_t>(numberedColumn)].name);
    values += "t_ident(" + Literal(Lower(into)) + ")";
    plan.insert = "WITH " + Quote("__s") + " AS MATERIALIZED (" + q.sql + ") INSERT INTO " + table +
                  " (" + columns + ") SELECT " + values + " FROM " + Quote("__s");
    plan.identity = true;
    return plan;
}

} // namespace tsql
