#pragma once
// Runs a parsed SELECT over the temp tables held in memory and the tables SQLite holds: the
// latter are read through SQLite (joined and filtered there as far as the query allows),
// the rest is joined, grouped, ordered and projected here, with SQLite's semantics. A query
// that reads no table held in memory is handed to SQLite as written.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tsql/native/Binder.h"
#include "platform/tsql/native/ExprEvaluator.h"
#include "platform/tsql/native/Relation.h"
#include "platform/tsql/native/SqlSyntax.h"
#include "platform/tsql/native/TableReader.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tsql::native {

// Where the tables of a statement are.
class TableResolver {
public:
    virtual ~TableResolver() = default;
    // A temp table held in memory, or nullptr.
    virtual Relation* NativeTable(const std::string& schema, const std::string& name) = 0;
    // The columns (affinity, collation) of a table SQLite holds, or nullptr when there is no
    // such table.
    virtual const Relation* SqliteTable(const std::string& schema, const std::string& name) = 0;
};

// What a statement runs with: the connection, its text, the tables, the dictionary of texts,
// the functions' context and the parameters.
class QueryContext {
public:
    using ParamResolver = std::function<SqlValue(const std::string& name)>;

    QueryContext(sqlite3* db, const std::string& text, TableResolver& tables,
                 std::shared_ptr<TextDictionary> dictionary, FunctionContext& functions,
                 ParamResolver params)
        : db(db), text(text), tables(tables), dictionary(std::move(dictionary)),
          functions(functions), m_resolve(std::move(params)) {}

    sqlite3* db;
    const std::string& text;
    TableResolver& tables;
    std::shared_ptr<TextDictionary> dictionary;
    FunctionContext& functions;
    ParamList params;
    const std::vector<SqlCte>* ctes = nullptr;
    // Reads large tables of the database file on several connections, when set.
    TableReader* reader = nullptr;
    // The columns a result must have before its rows go to a consumer (0: any).
    size_t resultColumns = 0;
    // Takes all rows of a result at once, column by column, in place of the row consumer
    // when every result column is a column of a source: (columns, rows).
    const std::function<void(const std::vector<GatheredColumn>&, size_t)>* gathered = nullptr;
    // Tables nothing reads after this statement: gathered, their cells may be freed as they
    // are taken, and they are left empty.
    std::vector<Relation*> lastRead;

    // The values of the parameters named so far, by their index in `params`.
    const SqlValue* ParamValues();
    SqlValue ParamValue(const std::string& name);
    // The text of a span of the statement.
    std::string Text(const Span& span) const {
        return text.substr(span.begin, span.end - span.begin);
    }

private:
    ParamResolver m_resolve;
    std::vector<SqlValue> m_values;
};

class QueryExecutor;
struct Key;

// A row failed while a JoinPlan joined its sources: the statement is SQLite's to answer, where
// nothing has been given out yet; `error` is what failed, for where the statement cannot go
// to SQLite.
class JoinFailed : public Unsupported {
public:
    explicit JoinFailed(std::exception_ptr error)
        : Unsupported("an error while joining"), error(std::move(error)) {}
    std::exception_ptr error;
};

// The sources of a FROM list (and those put in front of it, such as the target of an
// UPDATE) and its conditions, joined into tuples: a row number per source slot.
class JoinPlan {
public:
    struct Input {
        std::vector<SqlTableRefPtr> from;
        const SqlExpr* where = nullptr;
        std::vector<std::pair<std::string, Relation*>> leading; // alias, relation
    };

    JoinPlan(QueryExecutor& executor, const Input& input);
    ~JoinPlan();

    // Binds the caller's expressions over the sources; Track them so that they read the
    // columns Execute loads.
    Binder& GetBinder() { return *m_binder; }
    void Track(BoundExpr& e) { m_tracked.push_back(&e); }
    void Execute();
    // The relation a derived table of the plan made (null for a table): its ownership.
    std::unique_ptr<Relation> TakeDerived(size_t slot);
    // Puts the tuples in the order of the keys' values (whole numbers, NULL first), the
    // first key deciding: the order SQLite's t_ordsum adds its values in. Keys are tracked
    // expressions of the sources, such as their rowids.
    void OrderTuples(const std::vector<const BoundExpr*>& keys, ExprEvaluator& eval,
                     const SqlValue* params);

    using ConditionRef = const BoundExpr*;

    size_t SlotCount() const { return m_slots.size(); }
    const Relation* const* Slots() const { return m_slots.data(); }
    size_t TupleCount() const { return m_count; }
    // The row of a slot in a tuple (kNoRow: the null side of a left join).
    uint32_t RowOf(size_t slot, size_t tuple) const { return m_tuples[slot][tuple]; }
    void RowsOf(size_t tuple, uint32_t* rows) const {
        for (size_t s = 0; s < m_tuples.size(); ++s) {
            rows[s] = m_tuples[s][tuple];
        }
    }

private:
    struct Source;
    struct Condition;
    struct Unit;

    // Execute's work: the units joined and the conditions applied.
    void Join();
    void CollectSources(const SqlTableRefPtr& ref, SqlJoinKind kind, const SqlExpr* on);
    void FormUnits();
    void LoadUnit(Unit& unit);
    // Loads a unit of tables SQLite holds and points the expressions at its columns.
    void LoadExternal(Unit& unit);
    // The column of a main table, alone in its unit, that an equality to other sources joins
    // on (integer affinity, compared as numbers); -1 when none.
    static bool NumericKeyOf(const Condition& c, const Unit& unit, size_t slot);
    int KeyColumnOf(const Unit& unit) const;
    // A deferred unit's keys from the tuples joined so far, for a keyed read.
    void KeysForRead(Unit& unit);
    void JoinUnit(Unit& unit, bool first);
    // Whether the unit holds a derived table, whose rows SQLite may read through an index.
    bool HoldsDerived(const Unit& unit) const;
    // Whether the condition is an equality between a column of the unit's sources and a side
    // free of them that may raise: the key SQLite looks such an index up by.
    bool LookupMayRaise(const BoundExpr& condition, const std::vector<bool>& unitSlots) const;
    // Whether every condition holds on the row (stopping at the first that does not).
    static bool Hold(ExprEvaluator& eval, const std::vector<Condition*>& conditions,
                     const EvalRow& row);
    // The join keys of `n` rows (each placed by `place` into the slots' rows): `width` keys
    // per row, and whether none of its parts is NULL.
    void Keys(const std::vector<const BoundExpr*>& side,
              const std::vector<const BoundExpr*>& comparisons, size_t n,
              const std::function<void(size_t i, uint32_t* rows)>& place, bool parallel,
              RawPoolVector<Key>& out, RawPoolVector<uint8_t>& ok);
    // The unit that holds all of the slots and all of their tables' rows; null when none.
    const Unit* UnitHolding(const std::vector<bool>& slots) const;
    // Evaluates a join key that may raise on every row of the unit that holds its tables;
    // throws Unsupported where one fails, for SQLite may reach that row in its own order.
    void KeyRaisesNowhere(const BoundExpr& key, const BoundExpr& comparison,
                          const std::vector<bool>& keySlots);
    // The same for a condition the join skips: on every row of the unit holding its tables,
    // or for an equality between tables, each side that may raise on its own unit's rows.
    void TryOnAllRows(const Condition& c);
    void ApplyConditions(bool final);

    QueryExecutor& m_executor;
    std::vector<Source> m_sources;
    std::vector<Condition> m_conditions;
    std::vector<Unit> m_units;
    std::unique_ptr<Binder> m_binder;
    std::vector<BoundExpr*> m_tracked;
    std::vector<const Relation*> m_slots;
    std::vector<RawPoolVector<uint32_t>> m_tuples;
    std::vector<bool> m_joined;
    size_t m_count = 0; // tuples (a query without sources has one, empty)
};

class QueryExecutor {
public:
    // Takes the rows of a result one by one: a value per column.
    using RowConsumer = std::function<void(const SqlValue* values)>;

    explicit QueryExecutor(QueryContext& context) : m_ctx(context) {}

    QueryContext& Context() { return m_ctx; }
    // Whether selects that read only SQLite's tables are run here too (rows read in bulk).
    void SetBulk(bool bulk) { m_bulk = bulk; }
    bool Bulk() const { return m_bulk; }
    // The rows of a select, with its result columns (name, affinity, collation). With a
    // consumer, the rows go to it as they are made and the relation returned holds the
    // columns only.
    std::unique_ptr<Relation> Run(const SqlSelect& select, const RowConsumer* consumer = nullptr);
    // Whether the select or a subquery of it reads a temp table held in memory.
    bool ReadsNative(const SqlSelect& select) const;
    bool ReadsNative(const SqlExpr& e) const;
    bool ReadsNative(const SqlTableRef& ref) const;
    // The rows a select gives when SQLite runs it as written (at most `limit` of them).
    std::unique_ptr<Relation> RunInSqlite(const SqlSelect& select, size_t limit = SIZE_MAX);
    // The rows of an SQL text SQLite runs, with the statement's parameters bound: the first
    // `limit` of them, SQLite going no further.
    std::unique_ptr<Relation> StepSqlite(const std::string& sql, size_t limit = SIZE_MAX);
    // The rows of an uncorrelated subquery (a value, EXISTS or IN), run once; where SQLite runs
    // it, only its first `limit` rows (a value or EXISTS needs one, and SQLite then meets no
    // later row's error).
    std::unique_ptr<Relation> SubqueryRows(const SqlSelect& select, size_t limit);
    // The binder's hook for subqueries.
    Binder::Subquery SubqueryHook() {
        return [this](const SqlSelect& s, size_t limit) { return SubqueryRows(s, limit); };
    }
    // The result columns of a select SQLite will run (affinity and collation as SQLite gives
    // them), without running it.
    void Describe(const SqlSelect& select, Relation& columns);
    void BindParameters(sqlite3_stmt* st);

private:
    std::unique_ptr<Relation> RunCore(const SqlSelectCore& core, const SqlSelect& select,
                                      const RowConsumer* consumer);
    std::unique_ptr<Relation> RunCompound(const SqlSelect& select);
    // A select with a window function (one running sum or count), or Unsupported.
    std::unique_ptr<Relation> RunWindowed(const SqlSelectCore& core, const SqlSelect& select,
                                          const RowConsumer* consumer, JoinPlan& plan);

    QueryContext& m_ctx;
    bool m_bulk = false;
};

} // namespace tsql::native
