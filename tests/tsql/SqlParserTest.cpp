// The native parser and printer on hand-written SQLite text: the tree each input must give
// (shown as the printer's fully parenthesised text, which SQLite itself must read as the input),
// the fields and spans of nodes, the inputs that must be refused, and random expressions whose
// printed tree must mean for SQLite what the original text means.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/tsql/native/SqlParser.h"
#include "platform/tsql/native/SqlPrinter.h"
#include "tests/tsql/SqlSpanCheck.h"
#include "tests/tsql/SqliteRows.h"

namespace {

using namespace tsql::native;

// An in-memory database with a table t(a, b, c, d) of mixed values, to ask SQLite what an
// expression means.
class Sqlite {
public:
    // Opens a private in-memory database and fills t with eight rows that mix NULL, integers, a
    // real and text, including the patterns 'a%' and '%'. A misread operator then changes the
    // value on at least one row. For example, "a OR b AND c" on the row (2, 'x', 0, NULL) gives 1,
    // but "(a OR b) AND c" gives 0.
    Sqlite() {
        sqlite3_open(":memory:", &m_db);
        sqlite3_exec(m_db,
                     "CREATE TABLE t (a, b, c, d);"
                     "INSERT INTO t VALUES (NULL, 0, 1, 2), (1, 2, 'a', 'A'), (2, 'x', 0, NULL),"
                     "('b', 1.5, -1, 3), (0, 0, 0, 0), (1, 1, 1, 1), ('a%', 'A', '%', 'b'),"
                     "(3, 3, 2, 1)",
                     nullptr, nullptr, nullptr);
    }
    ~Sqlite() { sqlite3_close(m_db); }
    // Copying is deleted because each object owns one connection and closes it in the destructor,
    // so a copy would close the same handle twice.
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    // Runs a query with an empty parameter map and returns its rows as one string. Both sides of
    // each comparison go through this same call, so two readings agree exactly when their strings
    // are equal.
    std::string Rows(const std::string& sql) {
        std::map<std::string, int64_t> params;
        return SqliteRows::Of(m_db, sql, params);
    }
    // Only compiles the text and never steps it, so only syntax and name errors count as
    // rejection. Runtime errors do not. The tail pointer is not asked for, so only the first
    // statement is compiled. sqlite3_finalize on a null statement does nothing, which covers the
    // failed case.
    bool Prepares(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr);
        sqlite3_finalize(st);
        return rc == SQLITE_OK;
    }

private:
    sqlite3* m_db = nullptr;
};

// Maps a refused parse (null pointer) to a marker that no printed tree equals. A refusal then
// fails a tree comparison with readable output instead of dereferencing null.
std::string PrintOrNull(const SqlExprPtr& e) {
    return e ? SqlPrinter::Print(*e) : "(refused)";
}

// Same marker for statements. The refusal test compares every Parse result against it.
std::string PrintOrNull(const std::shared_ptr<SqlStatement>& s) {
    return s ? SqlPrinter::Print(*s) : "(refused)";
}

// Ends each line with a newline, so an empty vector gives "" and EXPECT_EQ(Join(...), "") reports
// every mismatch at once instead of stopping at the first.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line + "\n";
    }
    return out;
}

// One expected reading. The tree is the printer's exact output, and it must itself be valid SQLite
// text because it is also run.
struct ShapeCase {
    const char* input;
    const char* tree; // the printed tree
};

// Precedence and associativity as SQLite has them: each input reads as the parenthesised tree,
// and SQLite gives the same values for both over the rows of t.
TEST(SqlParser, ExpressionsTakeSqlitePrecedence) {
    // Grouped from the loosest binding to the tightest, with edge forms such as NOT on the right
    // of a comparison, postfix NOT NULL after AND, and an empty IN list. Printing normalises
    // keywords and names: COUNT and Count become count, ALL inside sum is dropped, and bare names
    // gain double quotes.
    const ShapeCase cases[] = {
        // AND over OR, NOT below comparison but over AND
        {"a OR b AND c", R"(("a" OR ("b" AND "c")))"},
        {"a AND b OR c AND d", R"((("a" AND "b") OR ("c" AND "d")))"},
        {"NOT a AND b", R"(((NOT "a") AND "b"))"},
        {"NOT a = b", R"((NOT ("a" = "b")))"},
        {"NOT NOT a OR b", R"(((NOT (NOT "a")) OR "b"))"},
        {"a = NOT b", R"(("a" = (NOT "b")))"},
        {"1 + NOT a = b", R"((1 + (NOT ("a" = "b"))))"},
        {"a AND b NOT NULL", R"(("a" AND ("b" IS NOT NULL)))"},
        // equality below ordering, both left-associative
        {"a = b AND c <> d", R"((("a" = "b") AND ("c" <> "d")))"},
        {"a = b < c", R"(("a" = ("b" < "c")))"},
        {"a < b = c", R"((("a" < "b") = "c"))"},
        {"a == b != c", R"((("a" == "b") != "c"))"},
        {"a < b >= c", R"((("a" < "b") >= "c"))"},
        // ordering below bit operators below + - below * / % below ||
        {"a < b || c", R"(("a" < ("b" || "c")))"},
        {"a & b + c", R"(("a" & ("b" + "c")))"},
        {"a << b | c >> d", R"(((("a" << "b") | "c") >> "d"))"},
        {"a + b * c - d", R"((("a" + ("b" * "c")) - "d"))"},
        {"a - b - c", R"((("a" - "b") - "c"))"},
        {"a / b % c * d", R"(((("a" / "b") % "c") * "d"))"},
        {"a * b || c", R"(("a" * ("b" || "c")))"},
        // prefix operators bind tightest, COLLATE just below them
        {"-a * b", R"(((-"a") * "b"))"},
        {"- - a", R"((-(-"a")))"},
        {"-a || b", R"(((-"a") || "b"))"},
        {"~a + 1", R"(((~"a") + 1))"},
        {"+a - -1", R"(((+"a") - (-1)))"},
        {"- NOT a = b", R"((-(NOT ("a" = "b"))))"},
        {"a COLLATE NOCASE = b", R"((("a" COLLATE "NOCASE") = "b"))"},
        {"a = b COLLATE NOCASE", R"(("a" = ("b" COLLATE "NOCASE")))"},
        {"a || b COLLATE NOCASE", R"(("a" || ("b" COLLATE "NOCASE")))"},
        {"-a COLLATE BINARY", R"(((-"a") COLLATE "BINARY"))"},
        // IS, IS NULL and their NOT forms
        {"a IS NULL", R"(("a" IS NULL))"},
        {"a IS NOT NULL OR b ISNULL", R"((("a" IS NOT NULL) OR ("b" IS NULL)))"},
        {"a NOTNULL AND b NOT NULL", R"((("a" IS NOT NULL) AND ("b" IS NOT NULL)))"},
        {"a = b IS NULL", R"((("a" = "b") IS NULL))"},
        {"a IS NULL + 1", R"(("a" IS (NULL + 1)))"},
        {"a IS b = c", R"((("a" IS "b") = "c"))"},
        {"a IS NOT b + 1", R"(("a" IS NOT ("b" + 1)))"},
        {"NOT a IS NULL", R"((NOT ("a" IS NULL)))"},
        // IN with a list or a query
        {"a IN (1, b + 1) AND c", R"((("a" IN (1, ("b" + 1))) AND "c"))"},
        {"a NOT IN (SELECT b FROM t) = 0", R"((("a" NOT IN (SELECT "b" FROM "t")) = 0))"},
        {"a IN ()", R"(("a" IN ()))"},
        {"a IN ((SELECT b FROM t), 2)", R"(("a" IN ((SELECT "b" FROM "t"), 2)))"},
        {"a + 1 IN (2)", R"((("a" + 1) IN (2)))"},
        // LIKE: pattern and escape bind as a comparison's right side
        {"a LIKE 'x%' ESCAPE '\\'", R"(("a" LIKE 'x%' ESCAPE '\'))"},
        {"a NOT LIKE b || '%'", R"(("a" NOT LIKE ("b" || '%')))"},
        {"a LIKE b = c", R"((("a" LIKE "b") = "c"))"},
        {"a LIKE b < c ESCAPE '!'", R"(("a" LIKE ("b" < "c") ESCAPE '!'))"},
        // CASE, CAST, functions, subqueries
        {"CASE WHEN a THEN 1 WHEN b THEN 2 ELSE 3 END",
         R"((CASE WHEN "a" THEN 1 WHEN "b" THEN 2 ELSE 3 END))"},
        {"CASE a + 1 WHEN b THEN 'x' END || c",
         R"(((CASE ("a" + 1) WHEN "b" THEN 'x' END) || "c"))"},
        {"CAST(a AS real) / 2", R"((CAST("a" AS REAL) / 2))"},
        {"COUNT(DISTINCT a) + Count(*) - sum(ALL b)",
         R"(((count(DISTINCT "a") + count(*)) - sum("b")))"},
        {"EXISTS (SELECT 1 FROM t) AND NOT EXISTS (SELECT 2)",
         R"(((EXISTS (SELECT 1 FROM "t")) AND (NOT (EXISTS (SELECT 2)))))"},
        {"(SELECT max(a) FROM t) * 2", R"(((SELECT max("a") FROM "t") * 2))"},
        // names, literals, parameters
        {"t.a + \"t\".\"b\"", R"(("t"."a" + "t"."b"))"},
        {"t.rowid", R"("t"."rowid")"},
        {"'it''s' || \"a\"", R"(('it''s' || "a"))"},
        {"@p + @__l0 * @__rowcount", R"((@p + (@__l0 * @__rowcount)))"},
        {"1.5e3 + .5 + 10 + 2.", R"((((1.5e3 + .5) + 10) + 2.))"},
        {"((a))", R"("a")"},
        {"\tnull\r\n", "NULL"},
    };
    // One database serves all cases, since the queries only read t.
    Sqlite sqlite;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // The string is compared exactly, so any difference in grouping, quoting or keyword case
        // fails the case.
        SqlExprPtr e = SqlParser::ParseExpression(c.input);
        EXPECT_EQ(PrintOrNull(e), c.tree);
        // Running both texts over every row of t checks that the expected tree is itself SQLite's
        // reading, not just what the parser happens to produce.
        EXPECT_EQ(sqlite.Rows(std::string("SELECT ") + c.tree + " FROM t"),
                  sqlite.Rows(std::string("SELECT ") + c.input + " FROM t"));
    }
}

// Statements of every form the runner writes, read and printed back.
TEST(SqlParser, StatementsReadAsTheirParts) {
    // Inputs may differ from their trees where SQLite allows two spellings. LIMIT 2, 5 puts the
    // offset first, so it becomes LIMIT 5 OFFSET 2. ASC, ALL in SELECT ALL, OUTER and INNER are
    // dropped. Window frames keep their bounds.
    const ShapeCase cases[] = {
        {R"(SELECT DISTINCT a, t.* FROM main."t" AS "x", temp."#u" WHERE a GROUP BY a, 2 HAVING count(*) > 1 ORDER BY 1 DESC, a ASC LIMIT 5 OFFSET 2)",
         R"(SELECT DISTINCT "a", "t".* FROM "main"."t" AS "x", "temp"."#u" WHERE "a" GROUP BY "a", 2 HAVING (count(*) > 1) ORDER BY 1 DESC, "a" LIMIT 5 OFFSET 2)"},
        {"select all * from t where a like 'x' order by a collate nocase desc",
         R"(SELECT * FROM "t" WHERE ("a" LIKE 'x') ORDER BY ("a" COLLATE "nocase") DESC)"},
        {"SELECT a, b FROM t ORDER BY a, 1 COLLATE BINARY, 2 COLLATE nocase DESC",
         R"(SELECT "a", "b" FROM "t" ORDER BY "a", (1 COLLATE "BINARY"), (2 COLLATE "nocase") DESC)"},
        {"SELECT 1 UNION SELECT 2 UNION ALL SELECT 3 ORDER BY 1",
         "SELECT 1 UNION SELECT 2 UNION ALL SELECT 3 ORDER BY 1"},
        {"SELECT a FROM t LIMIT 2, 5", R"(SELECT "a" FROM "t" LIMIT 5 OFFSET 2)"},
        {"SELECT a FROM t LIMIT @n", R"(SELECT "a" FROM "t" LIMIT @n)"},
        {"SELECT * FROM a JOIN b ON a.k = b.k LEFT OUTER JOIN c ON 1 CROSS JOIN d RIGHT JOIN e "
         "ON 1 FULL OUTER JOIN f ON 1 INNER JOIN (g LEFT JOIN h ON 2) ON 3, i",
         R"(SELECT * FROM "a" JOIN "b" ON ("a"."k" = "b"."k") LEFT JOIN "c" ON 1 CROSS JOIN "d" RIGHT JOIN "e" ON 1 FULL JOIN "f" ON 1 JOIN ("g" LEFT JOIN "h" ON 2) ON 3, "i")"},
        {R"(SELECT (SELECT CASE WHEN count(*) > 1 THEN t_err(512) ELSE max("__c1") END FROM (SELECT * FROM (SELECT 1 AS "__c1") LIMIT 2)))",
         R"(SELECT (SELECT (CASE WHEN (count(*) > 1) THEN t_err(512) ELSE max("__c1") END) FROM (SELECT * FROM (SELECT 1 AS "__c1") LIMIT 2)))"},
        {R"(SELECT "__r"."__c1" AS "k" FROM (SELECT 1 AS "__c1", 0 AS "__f0" UNION ALL SELECT NULL AS "__c1", 1 AS "__f0") AS "__r" ORDER BY "__f0")",
         R"(SELECT "__r"."__c1" AS "k" FROM (SELECT 1 AS "__c1", 0 AS "__f0" UNION ALL SELECT NULL AS "__c1", 1 AS "__f0") AS "__r" ORDER BY "__f0")"},
        {R"(WITH "__s" AS MATERIALIZED (SELECT 1 AS "__c1" ORDER BY 1) INSERT INTO main."t" ("a", "id") SELECT "__s"."__c1", t_ident('t') FROM "__s")",
         R"(WITH "__s" AS MATERIALIZED (SELECT 1 AS "__c1" ORDER BY 1) INSERT INTO "main"."t" ("a", "id") SELECT "__s"."__c1", t_ident('t') FROM "__s")"},
        {"WITH a AS (SELECT 1), b AS MATERIALIZED (SELECT 2) INSERT INTO t SELECT * FROM a, b",
         R"(WITH "a" AS (SELECT 1), "b" AS MATERIALIZED (SELECT 2) INSERT INTO "t" SELECT * FROM "a", "b")"},
        {R"(INSERT INTO temp."#t" ("a", "b") VALUES (1, 'x'), (NULL, -2.5))",
         R"(INSERT INTO "temp"."#t" ("a", "b") VALUES (1, 'x'), (NULL, (-2.5)))"},
        {R"(INSERT INTO main."t" DEFAULT VALUES)", R"(INSERT INTO "main"."t" DEFAULT VALUES)"},
        {R"(INSERT INTO temp."#c" SELECT "#t"."a" AS "__c1" FROM temp."#t" AS "#t")",
         R"(INSERT INTO "temp"."#c" SELECT "#t"."a" AS "__c1" FROM "temp"."#t" AS "#t")"},
        {R"(UPDATE main."t" AS "__t" SET "a" = "__u"."__v0", "b" = 1 FROM (SELECT "m".rowid AS "__rid", 2 AS "__v0" FROM main."t" AS "m") AS "__u" WHERE "__t".rowid = "__u"."__rid")",
         R"(UPDATE "main"."t" AS "__t" SET "a" = "__u"."__v0", "b" = 1 FROM (SELECT "m"."rowid" AS "__rid", 2 AS "__v0" FROM "main"."t" AS "m") AS "__u" WHERE ("__t"."rowid" = "__u"."__rid"))"},
        {"UPDATE t SET a = NULL", R"(UPDATE "t" SET "a" = NULL)"},
        {"SELECT count(*) OVER (), sum(a) over (partition by k, j order by b collate TSQL desc, c "
         "rows between unbounded preceding and 1 preceding) FROM t",
         R"(SELECT count(*) OVER (), sum("a") OVER (PARTITION BY "k", "j" ORDER BY ("b" COLLATE "TSQL") DESC, "c" ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING) FROM "t")"},
        {"SELECT sum(a) OVER (ROWS UNBOUNDED PRECEDING) FROM t",
         R"(SELECT sum("a") OVER (ROWS UNBOUNDED PRECEDING) FROM "t")"},
        {R"(DELETE FROM temp."#c")", R"(DELETE FROM "temp"."#c")"},
        {R"(DELETE FROM temp."#t" AS "__t" WHERE EXISTS (SELECT 1 FROM temp."#b" AS "#b" WHERE ("#b"."k" = "__t"."k")))",
         R"(DELETE FROM "temp"."#t" AS "__t" WHERE (EXISTS (SELECT 1 FROM "temp"."#b" AS "#b" WHERE ("#b"."k" = "__t"."k"))))"},
        {R"(DELETE FROM main."t" WHERE rowid IN (SELECT "x".rowid FROM main."t" AS "x"))",
         R"(DELETE FROM "main"."t" WHERE ("rowid" IN (SELECT "x"."rowid" FROM "main"."t" AS "x")))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Parse returns a shared pointer that is null on refusal; ASSERT stops this case before
        // dereferencing it.
        auto statement = SqlParser::Parse(c.input);
        ASSERT_TRUE(statement);
        // The statement keeps its input exactly as given, with lower-case keywords and original
        // spacing, apart from the printed form.
        EXPECT_EQ(statement->text, c.input);
        EXPECT_EQ(SqlPrinter::Print(*statement), c.tree);
        // Reading the printed text again must print it unchanged. For each case the printer's
        // output is therefore accepted by the parser and reaches a fixed point after one print.
        EXPECT_EQ(PrintOrNull(SqlParser::Parse(c.tree)), c.tree);
        // Spans are checked against the statement's own stored text. That is why this overload
        // takes no input string.
        EXPECT_EQ(Join(SqlSpanCheck::Mismatches(*statement)), "");
    }
}

// What the printed text cannot show: literal kinds, text with its quotes undone, names.
TEST(SqlParser, LiteralsAndNamesKeepTheirText) {
    // Fields the printer rewrites or requotes are checked directly on the root node.
    struct Case {
        const char* input;
        SqlExprKind kind;
        // Empty for unqualified names and for every non-column kind in these cases.
        const char* table;
        const char* text;
    };
    // Text is stored with its quotes undone: 'it''s' holds it's and "a""b" holds a"b. UTF-8 bytes
    // pass through unchanged. An integer too large for 64 bits stays as its digits rather than
    // being converted, and a real keeps its spelling, such as 2. or .5. Function names are
    // lowered, and CAST types are upper-cased.
    const Case cases[] = {
        {"'it''s'", SqlExprKind::String, "", "it's"},
        {"''''", SqlExprKind::String, "", "'"},
        {"'a\nb'", SqlExprKind::String, "", "a\nb"},
        {"'名称'", SqlExprKind::String, "", "名称"},
        {R"("a""b"."c d")", SqlExprKind::Column, "a\"b", "c d"},
        {R"("#t"."名")", SqlExprKind::Column, "#t", "名"},
        {"x.rowid", SqlExprKind::Column, "x", "rowid"},
        {"rowid", SqlExprKind::Column, "", "rowid"},
        {"42", SqlExprKind::Integer, "", "42"},
        {"99999999999999999999", SqlExprKind::Integer, "", "99999999999999999999"},
        {"1.5", SqlExprKind::Real, "", "1.5"},
        {".5", SqlExprKind::Real, "", ".5"},
        {"1e3", SqlExprKind::Real, "", "1e3"},
        {"2.", SqlExprKind::Real, "", "2."},
        {"@__l0", SqlExprKind::Param, "", "@__l0"},
        {"@Qty$1", SqlExprKind::Param, "", "@Qty$1"},
        {"MAX(a)", SqlExprKind::Function, "", "max"},
        {"CAST(a AS integer)", SqlExprKind::Cast, "", "INTEGER"},
        {"a COLLATE TSQL", SqlExprKind::Collate, "", "TSQL"},
        {"NULL", SqlExprKind::Null, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        SqlExprPtr e = SqlParser::ParseExpression(c.input);
        ASSERT_TRUE(e);
        // Kind separates what the text alone cannot: 42 is Integer while 1e3 and 2. are Real, and
        // rowid is an ordinary Column.
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->table, c.table);
        EXPECT_EQ(e->text, c.text);
    }
}

// Spans hold the node's own text: parentheses around an expression belong to it, the
// parentheses of a call or an IN list do not, blanks around do not.
TEST(SqlParser, ExpressionSpansHoldTheirText) {
    struct Case {
        const char* input;
        // Each index selects args[i] from the node before. For example, {0, 1} in "(a + b) * c"
        // takes the parenthesised sum, then its right operand b.
        std::vector<size_t> path; // argument indexes from the root
        const char* text;
    };
    // The argument order appears here: IN keeps its left operand as args[0] and the list items
    // after it, LIKE keeps ESCAPE as args[2], and a CASE without a base puts WHEN and THEN
    // alternately from args[0].
    const Case cases[] = {
        {"  a + b  ", {}, "a + b"},
        {"(a + b) * c", {0}, "(a + b)"},
        {"(a + b) * c", {0, 1}, "b"},
        {"f( a , (b) )", {}, "f( a , (b) )"},
        {"f( a , (b) )", {1}, "(b)"},
        {"a IN ( 1 , 2 )", {}, "a IN ( 1 , 2 )"},
        {"a IN ( 1 , 2 )", {1}, "1"},
        {"x IS NOT NULL", {}, "x IS NOT NULL"},
        {"x NOTNULL", {}, "x NOTNULL"},
        {"- x COLLATE nocase", {}, "- x COLLATE nocase"},
        {"- x COLLATE nocase", {0}, "- x"},
        {"NOT (a)", {0}, "(a)"},
        {"CASE WHEN a THEN 'x' END", {1}, "'x'"},
        {"\"t\".\"c\" = 'it''s'", {0}, "\"t\".\"c\""},
        {"\"t\".\"c\" = 'it''s'", {1}, "'it''s'"},
        {"a NOT LIKE b ESCAPE '!'", {2}, "'!'"},
        {"CAST( a AS REAL )", {}, "CAST( a AS REAL )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        SqlExprPtr e = SqlParser::ParseExpression(c.input);
        ASSERT_TRUE(e);
        const SqlExpr* node = e.get();
        for (size_t i : c.path) {
            // Stops this case before indexing past the node's arguments if the tree is shaped
            // differently than the path expects.
            ASSERT_LT(i, node->args.size());
            node = node->args[i].get();
        }
        const std::string input = c.input;
        // Spans are byte offsets into the input, half-open. For "(a + b) * c" the sum spans [0,
        // 7), covering "(a + b)", and b spans [5, 6).
        EXPECT_EQ(input.substr(node->span.begin, node->span.end - node->span.begin), c.text);
        // Beyond the one node checked above, every node in the tree must match its span in the
        // input.
        EXPECT_EQ(Join(SqlSpanCheck::Mismatches(*e, input)), "");
    }
}

TEST(SqlParser, StatementSpansHoldTheirText) {
    struct Case {
        const char* input;
        // Selects one node's span from the parsed statement. A lambda per case reaches into
        // selects, cores, FROM items, joins and SET values, which have no common path type.
        std::function<Span(const SqlStatement&)> node;
        const char* text;
    };
    const char* select = R"(SELECT a AS x, t.* FROM main."t" AS t WHERE a = 1)";
    const char* compound = "INSERT INTO t (a) SELECT b FROM u UNION ALL SELECT c FROM v LIMIT 3";
    const char* joins = "SELECT * FROM a LEFT JOIN (b JOIN c ON x) ON y, (SELECT 1) AS s";
    // A compound select's span runs from its first SELECT through its LIMIT, but each core covers
    // only its own SELECT. A FROM item includes its alias, and a subquery's span excludes its
    // parentheses.
    const Case cases[] = {
        {select, [](const SqlStatement& s) { return s.select->span; }, select},
        {select, [](const SqlStatement& s) { return s.select->cores[0].span; }, select},
        {select, [](const SqlStatement& s) { return s.select->cores[0].columns[0].span; },
         "a AS x"},
        {select, [](const SqlStatement& s) { return s.select->cores[0].columns[1].span; }, "t.*"},
        {select, [](const SqlStatement& s) { return s.select->cores[0].from[0]->span; },
         R"(main."t" AS t)"},
        {compound, [](const SqlStatement& s) { return s.select->span; },
         "SELECT b FROM u UNION ALL SELECT c FROM v LIMIT 3"},
        {compound, [](const SqlStatement& s) { return s.select->cores[1].span; },
         "SELECT c FROM v"},
        {joins, [](const SqlStatement& s) { return s.select->cores[0].from[0]->span; },
         "a LEFT JOIN (b JOIN c ON x) ON y"},
        {joins, [](const SqlStatement& s) { return s.select->cores[0].from[0]->right->span; },
         "(b JOIN c ON x)"},
        {joins, [](const SqlStatement& s) { return s.select->cores[0].from[1]->span; },
         "(SELECT 1) AS s"},
        {joins, [](const SqlStatement& s) { return s.select->cores[0].from[1]->subquery->span; },
         "SELECT 1"},
        {"UPDATE t AS x SET a = b + 1 WHERE c",
         [](const SqlStatement& s) { return s.sets[0].value->span; }, "b + 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto statement = SqlParser::Parse(c.input);
        ASSERT_TRUE(statement);
        // The lambda may index into vectors directly. Each case only reaches members its input is
        // known to have.
        const Span span = c.node(*statement);
        EXPECT_EQ(std::string(c.input).substr(span.begin, span.end - span.begin), c.text);
        EXPECT_EQ(Join(SqlSpanCheck::Mismatches(*statement)), "");
    }
}

// Text outside what the parser knows gives no tree at all.
TEST(SqlParser, RefusesWhatItDoesNotKnow) {
    // Grouped by the reason for refusal: other statement kinds, trailing or missing text, SQLite
    // clauses that have no place in the tree, ORDER BY and GROUP BY terms that SQLite might take
    // as column positions, and unsupported spellings of names and aliases.
    const char* statements[] = {
        // other statement kinds
        "",
        "CREATE TABLE t (a)",
        "DROP TABLE t",
        "SAVEPOINT tsql_statement",
        "RELEASE tsql_statement",
        "PRAGMA table_info(t)",
        "ALTER TABLE t ADD COLUMN b",
        "EXPLAIN SELECT 1",
        "VALUES (1)",
        "REPLACE INTO t VALUES (1)",
        "WITH x AS (SELECT 1) SELECT * FROM x",
        "WITH x AS (SELECT 1) DELETE FROM t",
        // more than one statement, trailing text, unbalanced parentheses
        "SELECT 1;",
        "SELECT 1; SELECT 2",
        "SELECT 1 SELECT 2",
        "SELECT a FROM t garbage",
        "SELECT (1",
        "SELECT 1)",
        "SELECT f(1",
        "SELECT * FROM (SELECT 1",
        "DELETE FROM t WHERE",
        "SELECT",
        "SELECT 1 UNION",
        "SELECT a FROM",
        "SELECT 1 LIMIT",
        // clauses and operators the tree has no place for
        "SELECT a FROM t WINDOW w AS (ORDER BY a)",
        "SELECT count(*) OVER w FROM t",
        "SELECT sum(a) OVER (ORDER BY a ROWS BETWEEN 'x' PRECEDING AND CURRENT ROW) FROM t",
        "SELECT sum(a) OVER (ORDER BY a ROWS 1.5 PRECEDING) FROM t",
        "SELECT sum(a) OVER (ORDER BY a GROUPS CURRENT ROW) FROM t",
        "SELECT count(*) FILTER (WHERE a) FROM t",
        "INSERT INTO t (a) VALUES (1) RETURNING a",
        "INSERT INTO t (a) VALUES (1) ON CONFLICT DO NOTHING",
        "INSERT INTO t (a) SELECT 1 ON CONFLICT DO NOTHING",
        "INSERT OR REPLACE INTO t VALUES (1)",
        "INSERT INTO t (a) DEFAULT VALUES",
        "UPDATE OR IGNORE t SET a = 1",
        "UPDATE t SET a = 1 ORDER BY a LIMIT 1",
        "UPDATE t SET (a, b) = (1, 2)",
        "DELETE FROM t LIMIT 1",
        "DELETE FROM t INDEXED BY i",
        "SELECT 1 INTERSECT SELECT 2",
        "SELECT 1 EXCEPT SELECT 2",
        "SELECT * FROM a NATURAL JOIN b",
        "SELECT * FROM a JOIN b USING (k)",
        "SELECT * FROM (a)",
        "SELECT * FROM (a, b)",
        "SELECT * FROM (a JOIN b) AS j",
        "SELECT * FROM f(1)",
        "SELECT * FROM main.t.u",
        "SELECT a FROM t ORDER BY a NULLS FIRST",
        "WITH RECURSIVE x AS (SELECT 1) INSERT INTO t SELECT 1",
        "WITH x AS NOT MATERIALIZED (SELECT 1) INSERT INTO t SELECT 1",
        "WITH x (a) AS (SELECT 1) INSERT INTO t SELECT 1",
        // ORDER BY and GROUP BY terms SQLite takes as positions where the tree would not
        "SELECT a FROM t ORDER BY -1",
        "SELECT a FROM t ORDER BY +1",
        "SELECT a FROM t GROUP BY 1 COLLATE NOCASE",
        "SELECT a FROM t ORDER BY (1 COLLATE NOCASE) COLLATE BINARY",
        "SELECT a FROM t ORDER BY likely(1)",
        "SELECT a FROM t GROUP BY -1",
        "SELECT a FROM t ORDER BY 3000000000",
        // names without AS, other name and parameter forms
        "SELECT a b FROM t",
        "SELECT a FROM t u",
        "SELECT a AS 'x' FROM t",
        "SELECT * FROM 't'",
    };
    // Each input is passed as a C string, and the input is streamed so a failure names the
    // statement.
    for (const char* sql : statements) {
        EXPECT_EQ(PrintOrNull(SqlParser::Parse(sql)), "(refused)") << sql;
    }
    // Held as std::string so the last two inputs keep their embedded NUL. A C string would end at
    // the NUL and leave "a" or "'a", so ParseExpression must refuse text that continues past a NUL
    // byte.
    const std::string expressions[] = {
        "",
        "a +",
        "(a",
        "a)",
        "a b",
        "(a, b)",
        "a = 1;",
        "SELECT 1",
        "NOT",
        "CASE END",
        "CASE a END",
        "CASE WHEN a END",
        "count(DISTINCT)",
        "f(a,)",
        "CAST(a)",
        "CAST(a AS)",
        "CAST(a AS VARCHAR(10))",
        "a.b.c",
        "a.*",
        "\"f\"(a)",
        "[a]",
        "`a`",
        "?",
        "?1",
        ":a",
        "$a",
        "@",
        "@a(1)",
        "@a::b",
        "x'00'",
        "0x10",
        "12abc",
        "1e",
        "1.2.3",
        "'open",
        "\"open",
        "a BETWEEN 1 AND 2",
        "a NOT BETWEEN 1 AND 2",
        "a GLOB 'x'",
        "a REGEXP 'x'",
        "a MATCH 'x'",
        "a NOT GLOB 'x'",
        "a IS NOT NOT b",
        "a IS DISTINCT FROM b",
        "a IS NOT DISTINCT FROM b",
        "a NOT b",
        "a ESCAPE b",
        "a -> 'b'",
        "a ->> 'b'",
        "a ^ b",
        "a -- note",
        "a /* note */",
        "true",
        "FALSE",
        "CURRENT_TIMESTAMP",
        "a IN t",
        "a IN (WITH x AS (SELECT 1) SELECT 1)",
        "a IN (VALUES (1))",
        "EXISTS (VALUES (1))",
        "a COLLATE 'x'",
        "select",
        "a\vb",
        std::string("a\0b", 3),
        std::string("'a\0'", 4),
    };
    // Covers other SQLite operators, literal forms and comments, as well as unbalanced or trailing
    // text.
    for (const std::string& sql : expressions) {
        EXPECT_EQ(PrintOrNull(SqlParser::ParseExpression(sql)), "(refused)") << sql;
    }
}

// Nesting that SQLite itself would refuse is refused without running out of stack; nesting the
// runner writes is read.
TEST(SqlParser, DeepNestingIsRefusedNotFollowed) {
    // Wraps inner in depth copies of open and close. For example, nested("(a + ", "b", ")", 2)
    // gives "(a + (a + b))". An empty close builds prefix chains such as "- - a".
    const auto nested = [](const std::string& open, const std::string& inner,
                           const std::string& close, int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) {
            s += open;
        }
        s += inner;
        for (int i = 0; i < depth; ++i) {
            s += close;
        }
        return s;
    };
    // Three hundred levels of parentheses, or of parenthesised sums that nest on the right, must
    // still parse.
    EXPECT_TRUE(SqlParser::ParseExpression(nested("(", "a", ")", 300)));
    EXPECT_TRUE(SqlParser::ParseExpression(nested("(a + ", "b", ")", 300)));
    // A hundred thousand levels must come back null rather than crash. Parentheses, minus and NOT
    // each nest through a different path, so each is tried separately.
    EXPECT_FALSE(SqlParser::ParseExpression(nested("(", "a", ")", 100000)));
    EXPECT_FALSE(SqlParser::ParseExpression(nested("- ", "a", "", 100000)));
    EXPECT_FALSE(SqlParser::ParseExpression(nested("NOT ", "a", "", 100000)));
    // Nesting inside FROM and in scalar subqueries is covered too. nested("SELECT (", "1", ")", 2)
    // gives "SELECT (SELECT (1))".
    EXPECT_FALSE(SqlParser::Parse("SELECT * FROM " + nested("(", "a JOIN b", ")", 100000)));
    EXPECT_FALSE(SqlParser::Parse(nested("SELECT (", "1", ")", 100000)));
}

// Random expressions written without most of their parentheses: SQLite must get the same
// values from the printed tree as from the text, so the parser reads every operator where
// SQLite does; text SQLite rejects must be refused.
class RandomExpression {
public:
    // The seed fixes the engine's starting state, so a run draws the same sequence of choices.
    explicit RandomExpression(unsigned seed) : m_random(seed) {}

    std::string Next(int depth) {
        // At depth zero, and otherwise with chance 1 in 5, a leaf is returned. The leaves cover
        // NULL, integers, a real, text that LIKE treats as patterns, and the columns a, b and c of
        // t.
        if (depth == 0 || Pick(5) == 0) {
            static const char* leaves[] = {"0",   "1",   "2",   "3",    "NULL", "'a'", "'A'",
                                           "'1'", "1.5", "'%'", "'a%'", "a",    "b",   "c"};
            return leaves[Pick(std::size(leaves))];
        }
        static const char* binary[] = {
            "OR", "AND", "=", "==", "<>", "!=", "<", "<=", ">",  ">=",     "&",    "|",
            "<<", ">>",  "+", "-",  "*",  "/",  "%", "||", "IS", "IS NOT", "LIKE", "NOT LIKE"};
        static const char* prefix[] = {"NOT ", "- ", "+ ", "~ "};
        static const char* postfix[] = {" ISNULL",       " NOTNULL",     " NOT NULL",
                                        " IS NULL",      " IS NOT NULL", " COLLATE NOCASE",
                                        " COLLATE RTRIM"};
        // Every non-leaf calls Next with depth minus one, so Next(5) nests at most five operators
        // deep.
        const int d = depth - 1;
        // Three of the eight choices are binary operators and one is a parenthesised group. The
        // rest are prefix, postfix, IN, and LIKE ESCAPE or CASE. Most operator text therefore
        // appears without parentheses, which forces precedence to decide.
        switch (Pick(8)) {
        case 0:
        case 1:
        case 2:
            return Next(d) + " " + binary[Pick(std::size(binary))] + " " + Next(d);
        case 3:
            return prefix[Pick(std::size(prefix))] + Next(d);
        case 4:
            return Next(d) + postfix[Pick(std::size(postfix))];
        case 5:
            // The IN list always has two items, and each item may itself be an unparenthesised
            // expression.
            return Next(d) + (Pick(2) ? " IN (" : " NOT IN (") + Next(d) + ", " + Next(d) + ")";
        case 6:
            return Pick(2)
                       ? Next(d) + " LIKE " + Next(d) + " ESCAPE " + Next(d)
                       : "CASE WHEN " + Next(d) + " THEN " + Next(d) + " ELSE " + Next(d) + " END";
        // Only this case and the IN list add parentheses of their own.
        default:
            return "(" + Next(d) + ")";
        }
    }

private:
    // Draws uniformly from 0 to n - 1. Every call passes a positive count or an array size, so n -
    // 1 does not wrap.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }
    std::mt19937 m_random;
};

TEST(SqlParser, RandomExpressionsMeanWhatSqliteReads) {
    Sqlite sqlite;
    // With a fixed seed, a failure listed in the report can be rerun.
    RandomExpression random(20240601);
    int compared = 0;
    std::vector<std::string> failures;
    // Stops after 3000 texts or ten failures, whichever comes first, so a broken parser gives a
    // short report.
    for (int i = 0; i < 3000 && failures.size() < 10; ++i) {
        const std::string text = random.Next(5);
        const std::string sql = "SELECT " + text + " FROM t";
        SqlExprPtr e = SqlParser::ParseExpression(text);
        // SQLite's compile result decides validity. Text it rejects must also be refused, because
        // reading it would give a tree for invalid SQL.
        if (!sqlite.Prepares(sql)) {
            if (e) {
                failures.push_back("SQLite rejects, the parser reads: " + text);
            }
            continue;
        }
        // Each text SQLite compiles must parse, apart from the exception below.
        if (!e) {
            // The one form SQLite reads that the parser refuses on purpose.
            if (text.find("IS NOT NOT") == std::string::npos) {
                failures.push_back("refused: " + text);
            }
            continue;
        }
        // Round trip, span check and value comparison all run on the same tree.
        const std::string printed = SqlPrinter::Print(*e);
        if (PrintOrNull(SqlParser::ParseExpression(printed)) != printed) {
            failures.push_back("printed text does not read back: " + printed);
        }
        // Each span mismatch is reported together with the text it came from.
        for (const auto& mismatch : SqlSpanCheck::Mismatches(*e, text)) {
            failures.push_back(mismatch + " in " + text);
        }
        // The printed tree is fully parenthesised, so equal rows mean SQLite groups the original
        // text the same way as the parser.
        const std::string expected = sqlite.Rows(sql);
        const std::string actual = sqlite.Rows("SELECT " + printed + " FROM t");
        if (actual != expected) {
            failures.push_back(text + "\n  read as " + printed + "\n  gives\n" + actual +
                               "  instead of\n" + expected);
        }
        ++compared;
    }
    EXPECT_EQ(Join(failures), "");
    // Requires that most texts were actually compared. This fails if SQLite rejects or the parser
    // refuses too many, or if the loop ended early on ten failures.
    EXPECT_GT(compared, 2500);
}

} // namespace
