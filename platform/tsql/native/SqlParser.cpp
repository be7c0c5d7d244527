/*
 * A recursive-descent parser for a restricted SQLite dialect. Tokenize first turns the whole text
 * into a token vector closed by a sentinel. ParseStatement or ParseExpr then walks that vector
 * with Peek and Next, building SqlStatement, SqlSelect, SqlTableRef and SqlExpr trees whose spans
 * are byte offsets into the text. Any construct outside the accepted subset, or one that SQLite
 * would read differently from the tree, throws Refused through Refuse, and the static entry points
 * turn that into nullptr. Binary operators use precedence climbing over level constants, while
 * m_depth, counted through DepthGuard, bounds the recursion.
 */
#include "platform/tsql/native/SqlParser.h"

#include <set>
#include <sstream>
#include <string_view>

namespace tsql::native {

namespace {

// SQLite's keywords: a bare word among them is never read as a name (SQLite would take some
// of them as names in some places; the runner quotes every name it writes, so nothing is lost).
const std::set<std::string>& Keywords() {
    // Built once on first use; a function-local static is initialized only once, even with several
    // threads.
    static const std::set<std::string> words = [] {
        std::istringstream list(
            "ABORT ACTION ADD AFTER ALL ALTER ALWAYS ANALYZE AND AS ASC ATTACH AUTOINCREMENT "
            "BEFORE BEGIN BETWEEN BY CASCADE CASE CAST CHECK COLLATE COLUMN COMMIT CONFLICT "
            "CONSTRAINT CREATE CROSS CURRENT CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP "
            "DATABASE DEFAULT DEFERRED DEFERRABLE DELETE DESC DETACH DISTINCT DO DROP END EACH "
            "ELSE ESCAPE EXCEPT EXCLUSIVE EXCLUDE EXISTS EXPLAIN FAIL FILTER FIRST FOLLOWING FOR "
            "FOREIGN FROM FULL GENERATED GLOB GROUP GROUPS HAVING IF IGNORE IMMEDIATE IN INDEX "
            "INDEXED INITIALLY INNER INSERT INSTEAD INTERSECT INTO IS ISNULL JOIN KEY LAST LEFT "
            "LIKE LIMIT MATCH MATERIALIZED NATURAL NO NOT NOTHING NOTNULL NULL NULLS OF OFFSET "
            "ON OR ORDER OTHERS OUTER OVER PARTITION PLAN PRAGMA PRECEDING PRIMARY QUERY RAISE "
            "RANGE RECURSIVE REFERENCES REGEXP REINDEX RELEASE RENAME REPLACE RESTRICT RETURNING "
            "RIGHT ROLLBACK ROW ROWS SAVEPOINT SELECT SET TABLE TEMP TEMPORARY THEN TIES TO "
            "TRANSACTION TRIGGER UNBOUNDED UNION UNIQUE UPDATE USING VACUUM VALUES VIEW VIRTUAL "
            "WHEN WHERE WINDOW WITH WITHOUT");
        std::set<std::string> set;
        // The stream splits the list on whitespace, so each word becomes one set entry in upper
        // case, matching the Token::upper used for lookup.
        for (std::string word; list >> word;) {
            set.insert(word);
        }
        return set;
    }();
    return words;
}

// Operator levels, lowest first, as in SQLite's grammar. ESCAPE (between comparison and the
// bit operators) belongs to LIKE only; prefix - + ~ bind tighter than every level here.
constexpr int kOr = 1;
// ParseExpr parses a right operand at level + 1, so operators on the same level group to the left;
// levels 3 and 6 are never given to any operator.
constexpr int kAnd = 2;
constexpr int kEquality = 4; // = == <> != IS IN LIKE ISNULL NOTNULL; NOT binds just below
constexpr int kComparison = 5;
constexpr int kBitwise = 7;
constexpr int kAdditive = 8;
constexpr int kMultiplicative = 9;
constexpr int kConcat = 10;
constexpr int kCollate = 11;

// Nesting deeper than this is refused; SQLite itself stops at an expression depth of 1000.
constexpr int kMaxDepth = 2000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// SQLite's identifier characters: letters, digits, '_', '$' and every byte of a UTF-8
// sequence.
bool IsIdChar(char c) {
    // Any byte of 0x80 or above counts, so a multi-byte UTF-8 character stays inside one word; the
    // bytes are not checked as valid UTF-8.
    return IsAlpha(c) || IsDigit(c) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsIdStart(char c) {
    return IsAlpha(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsSpace(char c) {
    // Vertical tab is not whitespace here; it reaches the symbol switch and is refused.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Only ASCII letters change; other bytes are kept, so keyword lookup and the name comparisons
// below match exact bytes beyond ASCII.
std::string AsciiUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return r;
}

std::string AsciiLower(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return r;
}

// Whether the digits are a value SQLite keeps as a 32-bit integer (what makes an ORDER BY or
// GROUP BY term a column position).
bool FitsInt32(const std::string& digits) {
    // Leading zeros are dropped first, and an all-zero string counts as fitting. For example,
    // "0002147483647" leaves ten digits equal to the limit and fits, while "2147483648" compares
    // greater and does not. A plain string comparison is valid only because both sides then have
    // ten digits.
    size_t i = digits.find_first_not_of('0');
    if (i == std::string::npos) {
        return true;
    }
    std::string_view significant(digits.c_str() + i);
    return significant.size() < 10 || (significant.size() == 10 && significant <= "2147483647");
}

// Callers that know the end only after parsing more pass 0 as end and fill it in later from
// LastEnd.
SqlExprPtr MakeExpr(SqlExprKind kind, size_t begin, size_t end) {
    auto e = std::make_shared<SqlExpr>();
    e->kind = kind;
    e->span = {begin, end};
    return e;
}

SqlExprPtr MakeBinary(const std::string& op, SqlExprPtr left, SqlExprPtr right) {
    // The span runs from the left operand's first byte to the right operand's last byte, including
    // any parentheses that ParsePrimary folded into either operand's span.
    auto e = MakeExpr(SqlExprKind::Binary, left->span.begin, right->span.end);
    e->op = op;
    e->args = {std::move(left), std::move(right)};
    return e;
}

// Counts nesting while a parse function runs.
class DepthGuard {
public:
    // The destructor also runs while a Refused exception unwinds, so m_depth returns to its
    // earlier value on both success and refusal.
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    // This is checked after the increment, so the 2001st nested guard refuses. ParseExpr,
    // ParsePrefix, ParseSelect and ParseTablePrimary each take a guard, so one level of SQL
    // nesting costs several counts.
    bool TooDeep() const { return m_depth > kMaxDepth; }

private:
    int& m_depth;
};

} // namespace

// Each call builds a fresh parser. Only Refused is caught; any other exception, such as an
// allocation failure, propagates.
std::shared_ptr<SqlStatement> SqlParser::Parse(const std::string& sql) {
    try {
        SqlParser parser(sql);
        return parser.ParseStatement();
    } catch (const Refused&) {
        return nullptr;
    }
}

SqlExprPtr SqlParser::ParseExpression(const std::string& sql) {
    try {
        SqlParser parser(sql);
        // Parses exactly one expression at the lowest level; ExpectEnd then refuses anything left
        // after it.
        SqlExprPtr e = parser.ParseExpr(kOr);
        parser.ExpectEnd();
        return e;
    } catch (const Refused&) {
        return nullptr;
    }
}

// Tokenize runs in the initializer list, so a refused token throws from the constructor, inside
// the try of Parse or ParseExpression.
SqlParser::SqlParser(const std::string& sql) : m_sql(sql), m_tokens(Tokenize(sql)) {}

void SqlParser::Refuse() {
    // Refused carries no message, so callers learn only that the input was not accepted.
    throw Refused{};
}

// ---------------------------------------------------------------- tokens

std::vector<SqlParser::Token> SqlParser::Tokenize(const std::string& sql) {
    std::vector<Token> tokens;
    const size_t n = sql.size();
    // About one token in five or six bytes: a long list of literals grows the vector once or
    // twice, not a dozen times.
    tokens.reserve(n / 6 + 16);
    // Reading past the end yields '\0', so two- and three-byte lookahead never goes out of range.
    auto at = [&](size_t i) { return i < n ? sql[i] : '\0'; };
    size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        Token t;
        t.begin = i;
        // A leading dot followed by a digit starts a number, as in ".5". A dot followed by
        // anything else becomes the "." symbol.
        if (IsDigit(c) || (c == '.' && IsDigit(at(i + 1)))) {
            // Digits [. digits] [e [+-] digits], or . digits ...; hexadecimal is not read.
            if (c == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
                // "0x1F" is refused rather than read as 0 followed by the word x1F.
                Refuse();
            }
            t.kind = TokenKind::Integer;
            while (IsDigit(at(i))) {
                ++i;
            }
            // "1." becomes a Real with text "1.", and "1.5" also becomes a Real.
            if (at(i) == '.') {
                t.kind = TokenKind::Real;
                ++i;
                while (IsDigit(at(i))) {
                    ++i;
                }
            }
            // The exponent is taken only when a digit follows e or its sign. In "1.5e-3", i += 2
            // skips "e-" and the loop reads "3". In "1ex", e is not taken, and the IdChar check
            // below then refuses the whole token.
            if ((at(i) == 'e' || at(i) == 'E') &&
                (IsDigit(at(i + 1)) ||
                 ((at(i + 1) == '+' || at(i + 1) == '-') && IsDigit(at(i + 2))))) {
                t.kind = TokenKind::Real;
                i += 2;
                while (IsDigit(at(i))) {
                    ++i;
                }
            }
            if (IsIdChar(at(i))) {
                Refuse(); // SQLite reads "12abc" as one illegal token
            }
            // The text keeps the number exactly as written, with leading zeros and exponent; no
            // value is computed.
            t.text = sql.substr(t.begin, i - t.begin);
        } else if (c == '\'' || c == '"') {
            // A string, or a quoted name; the quote doubled stands for itself.
            t.kind = c == '\'' ? TokenKind::String : TokenKind::Quoted;
            ++i;
            for (;;) {
                // An unterminated string or an embedded NUL byte is refused.
                if (i >= n || sql[i] == '\0') {
                    Refuse();
                }
                // A doubled quote adds one quote character to the text. "'it''s'" yields text
                // it's, without the outer quotes. A quoted name keeps its content the same way,
                // and only its kind tells it apart from a string.
                if (sql[i] == c) {
                    if (at(i + 1) != c) {
                        ++i;
                        break;
                    }
                    ++i;
                }
                // The quote being written out is appended here. For a doubled quote, i was
                // advanced over its first character just above.
                t.text += sql[i++];
            }
        } else if (c == '@') {
            t.kind = TokenKind::Param;
            ++i;
            while (IsIdChar(at(i))) {
                ++i;
            }
            // SQLite would take "@a(..)" and "@a::b" as one parameter name.
            if (i == t.begin + 1 || at(i) == '(' || (at(i) == ':' && at(i + 1) == ':')) {
                Refuse();
            }
            // The text keeps the leading '@'.
            t.text = sql.substr(t.begin, i - t.begin);
        } else if (IsIdStart(c)) {
            t.kind = TokenKind::Word;
            while (IsIdChar(at(i))) {
                ++i;
            }
            t.text = sql.substr(t.begin, i - t.begin);
            // Keyword tests below compare upper, while names keep text in its original case.
            t.upper = AsciiUpper(t.text);
            t.keyword = Keywords().count(t.upper) > 0;
        } else {
            t.kind = TokenKind::Symbol;
            const char d = at(i + 1);
            size_t length = 1;
            switch (c) {
            case '(':
            case ')':
            case ',':
            case '.':
            case '*':
            case '%':
            case '+':
            case '~':
            case '&':
                break;
            case '-':
                // A "-" followed by '-' or '>' is refused; any other "-" is a one-byte operator.
                if (d == '-' || d == '>') {
                    Refuse(); // a comment, or the JSON operators
                }
                break;
            case '/':
                if (d == '*') {
                    Refuse(); // a comment
                }
                break;
            case '|':
                length = d == '|' ? 2 : 1;
                break;
            case '<':
                // This gives the two-byte operators <=, <> and <<; "<" followed by anything else
                // stays one byte.
                length = (d == '=' || d == '>' || d == '<') ? 2 : 1;
                break;
            case '>':
                length = (d == '=' || d == '>') ? 2 : 1;
                break;
            case '=':
                length = d == '=' ? 2 : 1;
                break;
            case '!':
                // A lone '!' is refused; only "!=" is accepted.
                if (d != '=') {
                    Refuse();
                }
                length = 2;
                break;
            default:
                Refuse(); // ';' (a second statement), other parameter forms, [names], ...
            }
            i += length;
            t.text = sql.substr(t.begin, length);
        }
        t.end = i;
        tokens.push_back(std::move(t));
    }
    // A sentinel token at offset n, with empty text and Token's default kind, closes the vector.
    // Because Peek and Next never step past it, lookahead at the end always sees this token.
    Token end;
    end.begin = end.end = n;
    tokens.push_back(end);
    return tokens;
}

const SqlParser::Token& SqlParser::Peek(size_t ahead) const {
    size_t i = m_pos + ahead;
    // Any lookahead beyond the vector answers with the sentinel.
    return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
}

const SqlParser::Token& SqlParser::Next() {
    const Token& t = Peek();
    // m_pos stops on the last token, so calling Next at the end keeps returning the sentinel and
    // never runs out of bounds.
    if (m_pos < m_tokens.size() - 1) {
        ++m_pos;
    }
    return t;
}

size_t SqlParser::LastEnd() const {
    // This is the end offset of the most recently consumed token, used to close spans; before
    // anything is consumed it is 0.
    return m_pos > 0 ? m_tokens[m_pos - 1].end : 0;
}

bool SqlParser::IsKeyword(const char* word, size_t ahead) const {
    const Token& t = Peek(ahead);
    // Matching is case-insensitive through upper. A quoted "SELECT" has the Quoted kind and is
    // never a keyword.
    return t.kind == TokenKind::Word && t.keyword && t.upper == word;
}

bool SqlParser::AcceptKeyword(const char* word) {
    if (IsKeyword(word)) {
        Next();
        return true;
    }
    return false;
}

void SqlParser::ExpectKeyword(const char* word) {
    if (!AcceptKeyword(word)) {
        Refuse();
    }
}

bool SqlParser::IsSymbol(const char* symbol, size_t ahead) const {
    const Token& t = Peek(ahead);
    // The comparison is on exact text, so "||" and "|" are different symbols.
    return t.kind == TokenKind::Symbol && t.text == symbol;
}

bool SqlParser::AcceptSymbol(const char* symbol) {
    if (IsSymbol(symbol)) {
        Next();
        return true;
    }
    return false;
}

void SqlParser::ExpectSymbol(const char* symbol) {
    if (!AcceptSymbol(symbol)) {
        Refuse();
    }
}

void SqlParser::ExpectEnd() const {
    if (Peek().kind != TokenKind::End) {
        Refuse();
    }
}

bool SqlParser::IsName(size_t ahead) const {
    const Token& t = Peek(ahead);
    // An unquoted keyword is never a name; a table called key must be written quoted.
    return t.kind == TokenKind::Quoted || (t.kind == TokenKind::Word && !t.keyword);
}

std::string SqlParser::ParseName() {
    if (!IsName()) {
        Refuse();
    }
    // For a quoted name this returns the content without its quotes; for a word, the spelling as
    // written.
    return Next().text;
}

std::string SqlParser::ParseAlias() {
    // An alias is read only after AS. A bare alias word is left unconsumed, so the next
    // expectation refuses it.
    return AcceptKeyword("AS") ? ParseName() : std::string();
}

// "t" sets only table and leaves schema as the caller had it. "main.t" moves "main" into schema
// and then reads "t". For "temp.t", schema takes TEMP's text as written, even though TEMP is a
// keyword.
void SqlParser::ParseTarget(std::string& schema, std::string& table) {
    // The schema "temp" is a keyword that SQLite takes as a name before a dot.
    if (IsKeyword("TEMP") && IsSymbol(".", 1)) {
        schema = Next().text;
        // Skips the dot that the lookahead already confirmed.
        Next();
    } else {
        table = ParseName();
        if (!AcceptSymbol(".")) {
            return;
        }
        schema = table;
    }
    table = ParseName();
}

// ---------------------------------------------------------------- statements

std::shared_ptr<SqlStatement> SqlParser::ParseStatement() {
    auto statement = std::make_shared<SqlStatement>();
    // The statement keeps the whole input text; spans in its trees index into it.
    statement->text = m_sql;
    // Only a look, not an accept: ParseCore consumes SELECT itself, so that its span begins at
    // that keyword.
    if (IsKeyword("SELECT")) {
        statement->kind = SqlStatementKind::Select;
        statement->select = ParseSelect();
    } else if (AcceptKeyword("WITH")) {
        // Common table expressions, only before an INSERT or an UPDATE (as the runner writes
        // them).
        do {
            // Each CTE must be name AS [MATERIALIZED] ( SELECT ... ). A column list after the
            // name, or NOT MATERIALIZED, is refused.
            SqlCte cte;
            cte.name = ParseName();
            ExpectKeyword("AS");
            cte.materialized = AcceptKeyword("MATERIALIZED");
            ExpectSymbol("(");
            if (!IsKeyword("SELECT")) {
                Refuse();
            }
            cte.select = ParseSelect();
            ExpectSymbol(")");
            statement->with.push_back(std::move(cte));
        } while (AcceptSymbol(","));
        if (IsKeyword("UPDATE")) {
            ParseUpdate(*statement);
        } else if (IsKeyword("INSERT")) {
            ParseInsert(*statement);
        } else {
            Refuse();
        }
    } else if (IsKeyword("INSERT")) {
        ParseInsert(*statement);
    } else if (IsKeyword("UPDATE")) {
        ParseUpdate(*statement);
    } else if (IsKeyword("DELETE")) {
        ParseDelete(*statement);
    } else {
        Refuse();
    }
    // Any trailing token is refused; a ';' never gets here, because Tokenize already refuses it.
    ExpectEnd();
    return statement;
}

void SqlParser::ParseInsert(SqlStatement& statement) {
    statement.kind = SqlStatementKind::Insert;
    ExpectKeyword("INSERT");
    ExpectKeyword("INTO");
    ParseTarget(statement.schema, statement.table);
    // The optional column list is stored as names without their quotes.
    if (AcceptSymbol("(")) {
        do {
            statement.columns.push_back(ParseName());
        } while (AcceptSymbol(","));
        ExpectSymbol(")");
    }
    if (IsKeyword("SELECT")) {
        statement.select = ParseSelect();
    } else if (AcceptKeyword("VALUES")) {
        // Each VALUES row becomes one expression list; row lengths are not compared with each
        // other or with the columns here.
        do {
            ExpectSymbol("(");
            statement.values.push_back(ParseExpressionList());
            ExpectSymbol(")");
        } while (AcceptSymbol(","));
    } else if (AcceptKeyword("DEFAULT")) {
        ExpectKeyword("VALUES");
        // DEFAULT VALUES is refused when a column list was given, as in "INSERT INTO t (a) DEFAULT
        // VALUES".
        if (!statement.columns.empty()) {
            Refuse();
        }
        statement.defaultValues = true;
    } else {
        Refuse();
    }
}

void SqlParser::ParseUpdate(SqlStatement& statement) {
    statement.kind = SqlStatementKind::Update;
    ExpectKeyword("UPDATE");
    ParseTarget(statement.schema, statement.table);
    statement.alias = ParseAlias();
    ExpectKeyword("SET");
    // At least one assignment is required. Each takes a single column name; a parenthesized list
    // of columns is refused at the name.
    do {
        SqlStatement::Assignment a;
        a.column = ParseName();
        ExpectSymbol("=");
        a.value = ParseExpr(kOr);
        statement.sets.push_back(std::move(a));
    } while (AcceptSymbol(","));
    // UPDATE ... FROM reuses the same from-list parser as SELECT.
    if (AcceptKeyword("FROM")) {
        statement.from = ParseFromList();
    }
    if (AcceptKeyword("WHERE")) {
        statement.where = ParseExpr(kOr);
    }
}

void SqlParser::ParseDelete(SqlStatement& statement) {
    statement.kind = SqlStatementKind::Delete;
    ExpectKeyword("DELETE");
    // Only DELETE FROM target [AS alias] [WHERE expr] is read. Any other clause is left for
    // ExpectEnd to refuse.
    ExpectKeyword("FROM");
    ParseTarget(statement.schema, statement.table);
    statement.alias = ParseAlias();
    if (AcceptKeyword("WHERE")) {
        statement.where = ParseExpr(kOr);
    }
}

// ---------------------------------------------------------------- queries

SqlSelectPtr SqlParser::ParseSelect() {
    // SELECT nesting counts toward the same depth limit as expressions, since subqueries recurse
    // through here.
    DepthGuard guard(m_depth);
    if (guard.TooDeep()) {
        Refuse();
    }
    auto select = std::make_shared<SqlSelect>();
    const size_t begin = Peek().begin;
    select->cores.push_back(ParseCore());
    // Only UNION and UNION ALL combine cores. unionAll[i] says how cores[i + 1] joins what
    // precedes it. INTERSECT or EXCEPT are left unconsumed, so the caller's next expectation
    // refuses them.
    while (AcceptKeyword("UNION")) {
        select->unionAll.push_back(AcceptKeyword("ALL"));
        select->cores.push_back(ParseCore());
    }
    if (AcceptKeyword("ORDER")) {
        ExpectKeyword("BY");
        select->orderBy = ParseOrderTerms();
    }
    if (AcceptKeyword("LIMIT")) {
        select->limit = ParseExpr(kOr);
        if (AcceptKeyword("OFFSET")) {
            select->offset = ParseExpr(kOr);
        } else if (AcceptSymbol(",")) {
            // LIMIT offset, count
            select->offset = select->limit;
            // The first expression was already stored in limit and has just been moved to offset.
            // So "LIMIT 5, 10" ends with offset 5 and limit 10.
            select->limit = ParseExpr(kOr);
        }
    }
    // The span covers the first core through LIMIT or OFFSET; the parentheses around a subquery
    // are outside it, because callers consume them.
    select->span = {begin, LastEnd()};
    return select;
}

SqlSelectCore SqlParser::ParseCore() {
    SqlSelectCore core;
    core.span.begin = Peek().begin;
    ExpectKeyword("SELECT");
    // ALL is accepted but leaves no trace, because it means the same as saying nothing.
    core.distinct = AcceptKeyword("DISTINCT");
    if (!core.distinct) {
        AcceptKeyword("ALL");
    }
    do {
        core.columns.push_back(ParseResultColumn());
    } while (AcceptSymbol(","));
    if (AcceptKeyword("FROM")) {
        core.from = ParseFromList();
    }
    if (AcceptKeyword("WHERE")) {
        core.where = ParseExpr(kOr);
    }
    if (AcceptKeyword("GROUP")) {
        ExpectKeyword("BY");
        do {
            // GROUP BY terms go through ParseTerm without collatedPosition, so "1 COLLATE x" is
            // refused here but kept in ORDER BY.
            core.groupBy.push_back(ParseTerm());
        } while (AcceptSymbol(","));
    }
    if (AcceptKeyword("HAVING")) {
        core.having = ParseExpr(kOr);
    }
    core.span.end = LastEnd();
    return core;
}

SqlResultColumn SqlParser::ParseResultColumn() {
    SqlResultColumn column;
    column.span.begin = Peek().begin;
    if (AcceptSymbol("*")) {
        column.star = true;
    } else if (IsName() && IsSymbol(".", 1) && IsSymbol("*", 2)) {
        column.star = true;
        column.starTable = Next().text;
        Next();
        Next();
    } else {
        column.expr = ParseExpr(kOr);
        column.alias = ParseAlias();
    }
    column.span.end = LastEnd();
    return column;
}

SqlExprPtr SqlParser::ParseTerm(bool collatedPosition) {
    SqlExprPtr e = ParseExpr(kOr);
    // A bare integer is kept as a column position. "ORDER BY 2" returns Integer "2", while "ORDER
    // BY 3000000000" is refused.
    if (e->kind == SqlExprKind::Integer) {
        if (!FitsInt32(e->text)) {
            Refuse(); // SQLite takes a wider integer as a constant, not as a position
        }
        return e;
    }
    // An ORDER BY position under a collation of its own (1 COLLATE BINARY), which its reader
    // takes as that position.
    if (collatedPosition && e->kind == SqlExprKind::Collate && e->args.size() == 1 &&
        e->args[0]->kind == SqlExprKind::Integer && FitsInt32(e->args[0]->text)) {
        return e;
    }
    // SQLite also takes +1, -1, 1 COLLATE x and likely(1) as positions, which the tree would
    // not say: such terms are refused.
    const SqlExpr* inner = e.get();
    // Wrappers that SQLite would see through are unwrapped to find the term's core. "-(1)" is a
    // Unary over an Integer, because parentheses make no node, and is refused. "likely(1)", and "1
    // COLLATE x" in GROUP BY, are refused as well. "x + 1" is a Binary and stops the loop, so it
    // is kept. Function names were lowered by ParseFunction, so the lower-case comparisons match
    // any spelling.
    for (;;) {
        if (inner->kind == SqlExprKind::Collate ||
            (inner->kind == SqlExprKind::Unary && (inner->op == "+" || inner->op == "-")) ||
            (inner->kind == SqlExprKind::Function && !inner->args.empty() &&
             (inner->text == "likely" || inner->text == "unlikely" ||
              inner->text == "likelihood"))) {
            // Unary and Collate nodes always have one argument here, and the Function case checked
            // that args is not empty.
            inner = inner->args[0].get();
        } else {
            break;
        }
    }
    if (inner->kind == SqlExprKind::Integer) {
        Refuse();
    }
    return e;
}

std::vector<SqlTableRefPtr> SqlParser::ParseFromList() {
    std::vector<SqlTableRefPtr> items;
    do {
        items.push_back(ParseJoinChain());
    } while (AcceptSymbol(","));
    return items;
}

SqlTableRefPtr SqlParser::ParseJoinChain() {
    // Joins build a left-deep tree: "a JOIN b JOIN c" becomes Join(Join(a, b), c).
    SqlTableRefPtr left = ParseTablePrimary();
    for (;;) {
        SqlJoinKind kind;
        if (AcceptKeyword("JOIN")) {
            kind = SqlJoinKind::Inner;
        } else if (AcceptKeyword("INNER")) {
            kind = SqlJoinKind::Inner;
            ExpectKeyword("JOIN");
        } else if (AcceptKeyword("CROSS")) {
            kind = SqlJoinKind::Cross;
            ExpectKeyword("JOIN");
        } else if (IsKeyword("LEFT") || IsKeyword("RIGHT") || IsKeyword("FULL")) {
            const std::string& word = Next().upper;
            kind = word == "LEFT"    ? SqlJoinKind::Left
                   : word == "RIGHT" ? SqlJoinKind::Right
                                     : SqlJoinKind::Full;
            // OUTER is optional. NATURAL is not read, so after a table it is left for a later
            // expectation to refuse.
            AcceptKeyword("OUTER");
            ExpectKeyword("JOIN");
        } else {
            break;
        }
        auto join = std::make_shared<SqlTableRef>();
        join->kind = SqlTableRef::Kind::Join;
        join->join = kind;
        join->left = left;
        join->right = ParseTablePrimary();
        // ON is optional, and USING is not read. A join without ON keeps on null.
        if (AcceptKeyword("ON")) {
            join->on = ParseExpr(kOr);
        }
        // The join's span starts at the leftmost table, so it grows with each link in the chain.
        join->span = {left->span.begin, LastEnd()};
        left = join;
    }
    return left;
}

SqlTableRefPtr SqlParser::ParseTablePrimary() {
    DepthGuard guard(m_depth);
    if (guard.TooDeep()) {
        Refuse();
    }
    const size_t begin = Peek().begin;
    // A parenthesis here opens either a subquery or a parenthesized join.
    if (AcceptSymbol("(")) {
        if (IsKeyword("SELECT")) {
            auto ref = std::make_shared<SqlTableRef>();
            ref->kind = SqlTableRef::Kind::Subquery;
            ref->subquery = ParseSelect();
            ExpectSymbol(")");
            ref->alias = ParseAlias();
            ref->span = {begin, LastEnd()};
            return ref;
        }
        // A join in parentheses (the runner writes the right side of a join so); a single
        // table or a comma list in parentheses is not read.
        SqlTableRefPtr inner = ParseJoinChain();
        // "(t)" and "(a, b)" are refused; "(a JOIN b)" is accepted.
        if (inner->kind != SqlTableRef::Kind::Join) {
            Refuse();
        }
        ExpectSymbol(")");
        // No wrapper node is made: the inner join is returned with its span widened over the
        // parentheses. No alias is read after it.
        inner->span = {begin, LastEnd()};
        return inner;
    }
    auto ref = std::make_shared<SqlTableRef>();
    ref->kind = SqlTableRef::Kind::Table;
    // For an unqualified table, schema stays empty, because ref is freshly made.
    ParseTarget(ref->schema, ref->name);
    ref->alias = ParseAlias();
    ref->span = {begin, LastEnd()};
    return ref;
}

// ---------------------------------------------------------------- expressions

std::vector<SqlOrderTerm> SqlParser::ParseOrderTerms() {
    std::vector<SqlOrderTerm> terms;
    do {
        SqlOrderTerm term;
        // ORDER BY passes collatedPosition, so "1 COLLATE BINARY" stays a position. DESC or ASC is
        // optional; NULLS FIRST or LAST is not read.
        term.expr = ParseTerm(true);
        term.desc = AcceptKeyword("DESC");
        if (!term.desc) {
            AcceptKeyword("ASC");
        }
        terms.push_back(std::move(term));
    } while (AcceptSymbol(","));
    return terms;
}

std::vector<SqlExprPtr> SqlParser::ParseExpressionList() {
    std::vector<SqlExprPtr> list;
    do {
        list.push_back(ParseExpr(kOr));
    } while (AcceptSymbol(","));
    return list;
}

// Precedence climbing: parse one prefix operand, then keep taking operators whose level is at
// least minLevel. For "a - b - c", the right side of the first '-' is parsed at level 9, which
// stops before the second '-', giving (a - b) - c. For "a OR b AND c", the right side of OR is
// parsed at level 2, giving a OR (b AND c).
SqlExprPtr SqlParser::ParseExpr(int minLevel) {
    DepthGuard guard(m_depth);
    if (guard.TooDeep()) {
        Refuse();
    }
    SqlExprPtr left = ParsePrefix();
    for (;;) {
        const Token& t = Peek();
        int level = 0;
        if (t.kind == TokenKind::Word && t.keyword) {
            const std::string& w = t.upper;
            if (w == "OR") {
                level = kOr;
            } else if (w == "AND") {
                level = kAnd;
            } else if (w == "IS" || w == "IN" || w == "LIKE" || w == "ISNULL" || w == "NOTNULL" ||
                       w == "NOT") {
                level = kEquality;
            } else if (w == "COLLATE") {
                level = kCollate;
            } else if (w == "BETWEEN" || w == "GLOB" || w == "REGEXP" || w == "MATCH") {
                // These operators are refused outright rather than parsed.
                Refuse();
            }
        } else if (t.kind == TokenKind::Symbol) {
            const std::string& s = t.text;
            if (s == "=" || s == "==" || s == "<>" || s == "!=") {
                level = kEquality;
            } else if (s == "<" || s == "<=" || s == ">" || s == ">=") {
                level = kComparison;
            } else if (s == "&" || s == "|" || s == "<<" || s == ">>") {
                level = kBitwise;
            } else if (s == "+" || s == "-") {
                level = kAdditive;
            } else if (s == "*" || s == "/" || s == "%") {
                level = kMultiplicative;
            } else if (s == "||") {
                level = kConcat;
            }
        }
        // Level 0 means the token is not an operator, such as ')', ',' or a clause keyword, and
        // this expression ends there.
        if (level == 0 || level < minLevel) {
            break;
        }
        const Token& op = Next();
        if (op.kind == TokenKind::Symbol) {
            // Symbol operators keep their spelling, so "==" and "=", or "!=" and "<>", stay
            // distinct in op.
            left = MakeBinary(op.text, left, ParseExpr(level + 1));
            continue;
        }
        const std::string& w = op.upper;
        if (w == "OR" || w == "AND") {
            // OR and AND are stored upper-case, whatever case the source used.
            left = MakeBinary(w, left, ParseExpr(level + 1));
        } else if (w == "COLLATE") {
            // COLLATE is a postfix at the highest level. In "a || b COLLATE x", the right side of
            // || is parsed at level 11, so only b is collated. The collation name is stored in
            // text.
            auto e = MakeExpr(SqlExprKind::Collate, left->span.begin, 0);
            e->text = ParseName();
            e->args = {left};
            e->span.end = LastEnd();
            left = e;
        } else if (w == "IS") {
            left = ParseIsRight(left);
        } else if (w == "IN") {
            left = ParseInRight(left, false);
        } else if (w == "LIKE") {
            left = ParseLikeRight(left, false);
        } else if (w == "ISNULL" || w == "NOTNULL" || (w == "NOT" && IsKeyword("NULL"))) {
            if (w == "NOT") {
                Next();
            }
            auto e = MakeExpr(SqlExprKind::IsNull, left->span.begin, LastEnd());
            e->negated = w != "ISNULL";
            e->args = {left};
            left = e;
        } else if (w == "NOT" && AcceptKeyword("IN")) {
            left = ParseInRight(left, true);
        } else if (w == "NOT" && AcceptKeyword("LIKE")) {
            left = ParseLikeRight(left, true);
        } else {
            Refuse(); // NOT BETWEEN, NOT GLOB, ...
        }
    }
    return left;
}

SqlExprPtr SqlParser::ParseIsRight(SqlExprPtr left) {
    // IS NOT is one operator here, and it keeps its negation in the result.
    const bool negated = AcceptKeyword("NOT");
    if (IsKeyword("NOT")) {
        // Only the second NOT is refused; a single NOT was just taken as part of IS NOT.
        Refuse(); // "IS NOT NOT x" reads two ways
    }
    // The right side is parsed at level 5, so "a IS b = c" groups as (a IS b) = c. A right side of
    // NULL, including "(NULL)", since parentheses make no node, becomes an IsNull node, the same
    // shape that ISNULL produces.
    SqlExprPtr right = ParseExpr(kComparison);
    if (right->kind == SqlExprKind::Null) {
        auto e = MakeExpr(SqlExprKind::IsNull, left->span.begin, right->span.end);
        e->negated = negated;
        e->args = {left};
        return e;
    }
    return MakeBinary(negated ? "IS NOT" : "IS", left, right);
}

SqlExprPtr SqlParser::ParseInRight(SqlExprPtr left, bool negated) {
    // The right side of IN must be parenthesized; "x IN t" is refused.
    ExpectSymbol("(");
    SqlExprPtr e;
    if (IsKeyword("SELECT")) {
        e = MakeExpr(SqlExprKind::InSelect, left->span.begin, 0);
        e->select = ParseSelect();
        e->args = {left};
    } else {
        // args[0] is the tested value and the rest are the list items. "x IN ()" is allowed and
        // leaves only args[0].
        e = MakeExpr(SqlExprKind::InList, left->span.begin, 0);
        e->args = {left};
        if (!IsSymbol(")")) {
            for (auto& item : ParseExpressionList()) {
                e->args.push_back(std::move(item));
            }
        }
    }
    ExpectSymbol(")");
    e->negated = negated;
    e->span.end = LastEnd();
    return e;
}

SqlExprPtr SqlParser::ParseLikeRight(SqlExprPtr left, bool negated) {
    // The pattern and the escape bind as tightly as a comparison's right side.
    auto e = MakeExpr(SqlExprKind::Like, left->span.begin, 0);
    e->negated = negated;
    e->args = {left, ParseExpr(kComparison)};
    if (AcceptKeyword("ESCAPE")) {
        e->args.push_back(ParseExpr(kComparison));
    }
    e->span.end = LastEnd();
    return e;
}

// Handles operators that precede an operand, then falls through to a primary.
SqlExprPtr SqlParser::ParsePrefix() {
    DepthGuard guard(m_depth);
    if (guard.TooDeep()) {
        Refuse();
    }
    const Token& t = Peek();
    const size_t begin = t.begin;
    // The operand of NOT is parsed at the equality level. "NOT a = b" becomes NOT (a = b), while
    // in "NOT a AND b", AND stops the operand, giving (NOT a) AND b.
    if (IsKeyword("NOT")) {
        // NOT takes everything that binds tighter than itself: NOT a = b is NOT (a = b).
        Next();
        auto e = MakeExpr(SqlExprKind::Unary, begin, 0);
        e->op = "NOT";
        e->args = {ParseExpr(kEquality)};
        e->span.end = LastEnd();
        return e;
    }
    if (IsSymbol("-") || IsSymbol("+") || IsSymbol("~")) {
        auto e = MakeExpr(SqlExprKind::Unary, begin, 0);
        e->op = Next().text;
        // The operand is parsed by recursion into ParsePrefix, not ParseExpr, so the sign applies
        // to one primary: "-a * b" is (-a) * b.
        e->args = {ParsePrefix()};
        e->span.end = LastEnd();
        return e;
    }
    return ParsePrimary();
}

SqlExprPtr SqlParser::ParsePrimary() {
    const Token& t = Peek();
    const size_t begin = t.begin;
    switch (t.kind) {
    case TokenKind::Integer:
    case TokenKind::Real:
    case TokenKind::String:
    case TokenKind::Param: {
        // Literal text is kept as the tokenizer produced it: numbers as written, strings without
        // their quotes, and parameters with their '@'.
        const SqlExprKind kind = t.kind == TokenKind::Integer  ? SqlExprKind::Integer
                                 : t.kind == TokenKind::Real   ? SqlExprKind::Real
                                 : t.kind == TokenKind::String ? SqlExprKind::String
                                                               : SqlExprKind::Param;
        auto e = MakeExpr(kind, begin, t.end);
        e->text = Next().text;
        return e;
    }
    case TokenKind::Symbol:
        // Among symbols, only "(" can begin an operand; "*" or "," here are refused.
        if (!IsSymbol("(")) {
            Refuse();
        }
        Next();
        if (IsKeyword("SELECT")) {
            auto e = MakeExpr(SqlExprKind::Subquery, begin, 0);
            e->select = ParseSelect();
            ExpectSymbol(")");
            e->span.end = LastEnd();
            return e;
        } else {
            // Parentheses make no node; the expression's span takes them in.
            SqlExprPtr e = ParseExpr(kOr);
            ExpectSymbol(")");
            e->span = {begin, LastEnd()};
            return e;
        }
    case TokenKind::Word:
        // Only NULL, CASE, CAST and EXISTS may start an operand as keywords. Any other keyword,
        // such as CURRENT_TIMESTAMP, is refused. NOT EXISTS arrives as a Unary NOT over Exists.
        if (t.keyword) {
            if (t.upper == "NULL") {
                Next();
                return MakeExpr(SqlExprKind::Null, begin, t.end);
            }
            if (t.upper == "CASE") {
                return ParseCase();
            }
            if (t.upper == "CAST") {
                return ParseCast();
            }
            if (t.upper == "EXISTS") {
                Next();
                ExpectSymbol("(");
                if (!IsKeyword("SELECT")) {
                    Refuse();
                }
                auto e = MakeExpr(SqlExprKind::Exists, begin, 0);
                e->select = ParseSelect();
                ExpectSymbol(")");
                e->span.end = LastEnd();
                return e;
            }
            Refuse();
        }
        // A non-keyword word followed by "(" is a function call.
        if (IsSymbol("(", 1)) {
            return ParseFunction();
        }
        // SQLite reads a bare true or false that names no column as a truth value.
        if (t.upper == "TRUE" || t.upper == "FALSE") {
            Refuse();
        }
        [[fallthrough]];
    case TokenKind::Quoted: {
        if (IsSymbol("(", 1)) {
            Refuse(); // a function name in quotes
        }
        // The column keeps its name without quotes in text; "t.c" moves t into table. A third part
        // is refused below.
        auto e = MakeExpr(SqlExprKind::Column, begin, 0);
        e->text = Next().text;
        if (AcceptSymbol(".")) {
            e->table = e->text;
            e->text = ParseName();
            if (IsSymbol(".")) {
                Refuse(); // schema.table.column
            }
        }
        e->span.end = LastEnd();
        return e;
    }
    default:
        Refuse();
    }
}

SqlExprPtr SqlParser::ParseFunction() {
    // The function name is lowered to ASCII lower case. "f(*)" sets star, and "f()" leaves args
    // empty. FILTER after the call is not read.
    auto e = MakeExpr(SqlExprKind::Function, Peek().begin, 0);
    e->text = AsciiLower(Next().text);
    ExpectSymbol("(");
    if (AcceptSymbol("*")) {
        e->star = true;
    } else if (!IsSymbol(")")) {
        e->distinct = AcceptKeyword("DISTINCT");
        if (!e->distinct) {
            AcceptKeyword("ALL");
        }
        e->args = ParseExpressionList();
    }
    ExpectSymbol(")");
    // Only an inline window in parentheses is read; a named window such as "OVER w" fails at
    // ExpectSymbol.
    if (AcceptKeyword("OVER")) {
        ExpectSymbol("(");
        auto w = std::make_shared<SqlWindow>();
        if (AcceptKeyword("PARTITION")) {
            ExpectKeyword("BY");
            w->partitionBy = ParseExpressionList();
        }
        if (AcceptKeyword("ORDER")) {
            ExpectKeyword("BY");
            w->orderBy = ParseOrderTerms();
        }
        if (IsKeyword("ROWS") || IsKeyword("RANGE")) {
            // The frame's words as written: its bounds and whole numbers.
            while (!IsSymbol(")")) {
                const Token& t = Peek();
                if (t.kind == TokenKind::Word && t.keyword) {
                    // The first word has no leading space. Integers always get one, which is sound
                    // because the frame starts with ROWS or RANGE.
                    w->frame += (w->frame.empty() ? "" : " ") + t.upper;
                } else if (t.kind == TokenKind::Integer &&
                           t.text.find_first_not_of("0123456789") == std::string::npos) {
                    w->frame += " " + t.text;
                } else {
                    Refuse();
                }
                Next();
            }
        }
        ExpectSymbol(")");
        e->over = std::move(w);
    }
    e->span.end = LastEnd();
    return e;
}

// args is laid out as [operand] followed by WHEN/THEN pairs and then [else], with hasOperand and
// hasElse marking the optional ends. "CASE x WHEN 1 THEN 'a' ELSE 'b' END" gives args [x, 1, 'a',
// 'b'] with both flags set.
SqlExprPtr SqlParser::ParseCase() {
    auto e = MakeExpr(SqlExprKind::Case, Peek().begin, 0);
    ExpectKeyword("CASE");
    if (!IsKeyword("WHEN")) {
        e->hasOperand = true;
        e->args.push_back(ParseExpr(kOr));
    }
    // At least one WHEN is required, with or without an operand.
    if (!IsKeyword("WHEN")) {
        Refuse();
    }
    while (AcceptKeyword("WHEN")) {
        e->args.push_back(ParseExpr(kOr));
        ExpectKeyword("THEN");
        e->args.push_back(ParseExpr(kOr));
    }
    if (AcceptKeyword("ELSE")) {
        e->hasElse = true;
        e->args.push_back(ParseExpr(kOr));
    }
    ExpectKeyword("END");
    e->span.end = LastEnd();
    return e;
}

SqlExprPtr SqlParser::ParseCast() {
    // The type is stored as non-keyword words in upper case, one space apart: "DOUBLE PRECISION".
    // "VARCHAR(10)" meets "(" after the first word and is refused, as is a missing ")", because
    // the sentinel is not a word.
    auto e = MakeExpr(SqlExprKind::Cast, Peek().begin, 0);
    ExpectKeyword("CAST");
    ExpectSymbol("(");
    e->args = {ParseExpr(kOr)};
    ExpectKeyword("AS");
    // The type: bare words (REAL, INTEGER, ...); a size in parentheses is not read.
    do {
        const Token& word = Peek();
        if (word.kind != TokenKind::Word || word.keyword) {
            Refuse();
        }
        e->text += (e->text.empty() ? "" : " ") + word.upper;
        Next();
    } while (!IsSymbol(")"));
    ExpectSymbol(")");
    e->span.end = LastEnd();
    return e;
}

} // namespace tsql::native
