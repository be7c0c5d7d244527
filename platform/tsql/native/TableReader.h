#pragma once
// Reads a large table of the database file on several connections at once, each a stretch of
// rowids, so that a statement run in memory does not wait on one scan of hundreds of
// thousands of rows. The rows come in the order one read on the session's connection gives
// them: the stretches are put together in turn; where that read would go through an index,
// they are then sorted into the index's order, or, when it would look up few rows, the table
// is left to the session's connection. So are tables the session has changed in a
// transaction not yet committed (the other connections would not see the changes) and
// databases held in memory.
#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tsql/SqlValue.h"
#include "platform/tsql/native/Relation.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tsql::native {

class TableReader {
public:
    using ParamResolver = std::function<SqlValue(const std::string& name)>;

    struct Request {
        std::string table;      // the table's name in the main database, unquoted
        std::string alias;      // the name the columns and conditions use, unquoted
        std::string columns;    // the select list
        std::string conditions; // "" or a WHERE clause's condition
    };

    // `db` is the session's connection.
    explicit TableReader(sqlite3* db);
    // Tells whether the session has changed the file's own tables in its open write
    // transaction. Without it, every write transaction counts as a change: other connections
    // then read nothing for the session while one is open.
    void SetMainChanged(std::function<bool()> changed) { m_mainChanged = std::move(changed); }
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // Tables with fewer rowids than this are read on the session's connection.
    static constexpr int64_t kMinimumRows = 50000;

    // The rows of "SELECT columns FROM main.table AS alias WHERE conditions", or nullptr when
    // they must be read on the session's connection.
    std::unique_ptr<Relation> Read(const Request& request, const ParamResolver& params,
                                   const std::shared_ptr<TextDictionary>& dictionary);

    // The rows of "SELECT columns FROM main.table AS alias WHERE conditions" whose column
    // `keyColumn` (of integer affinity) is one of `keys`, read through an index on that column
    // (on the session's connection, or shared out among the readers when the keys are many),
    // in the order a scan of the table gives them: the rows
    // the whole read gives that have those keys. nullptr when the whole read is to be done
    // instead: a small table, keys not few against its rows, no scan in rowid order for the
    // whole read, or no index that serves the keys.
    std::unique_ptr<Relation> ReadKeyed(const Request& request, const std::string& keyColumn,
                                        const std::vector<int64_t>& keys,
                                        const ParamResolver& params,
                                        const std::shared_ptr<TextDictionary>& dictionary);
    // A keyed read is tried while the keys are at most this share of the table's rows.
    static constexpr int64_t kKeyedShare = 8;
    // Tables with fewer rowids than this are read whole rather than by keys.
    static constexpr int64_t kKeyedMinimumRows = 10000;
    // At most how many keys a keyed read of the table takes (0: none is tried).
    int64_t KeyedLimit(const std::string& table);

    // The connections that read at once.
    static size_t Threads();

    // Runs each of `queries` (each a scan of the table `table`, of at least
    // kMinimumRows rowids) on its own reader, all on the state the session reads, and hands
    // each prepared and stepped once to `first` (on a reader's thread; SQLITE_ROW or not).
    // False, with nothing run, when they must run on the session's connection.
    bool FirstRows(const std::string& table, const std::vector<std::string>& queries,
                   const std::function<void(size_t query, sqlite3_stmt* st, int rc)>& first);

    // A keyed read of at least this many keys is shared out among several connections (ten
    // thousand keys of a report's orders find some tens of thousands of rows: tens of
    // milliseconds on one connection).
    static constexpr size_t kParallelKeys = 8192;

    // A read through an index is done in stretches while at least this share of the
    // table's rows would be looked up through it (one lookup costs about as much as
    // scanning that many rows).
    static constexpr int64_t kIndexedShare = 64;

private:
    struct Stretch;
    struct IndexKey {
        std::string column;
        Collation collation = Collation::Binary;
        bool desc = false;
    };

    // The key columns of the index a plan's first line "search ... using index" names, in
    // their order; false for any other plan, a read with an IN list, or keys that are not
    // plain columns under the binary or TSQL collation.
    static bool IndexOrder(sqlite3* db, const Request& request, const std::string& plan,
                           std::vector<IndexKey>& keys);
    // Whether `select` gives fewer than `limit` rows (true when it cannot be asked).
    static bool FewRows(sqlite3* db, const std::string& select,
                        const std::vector<std::pair<std::string, SqlValue>>& params,
                        int64_t limit);

    // The rowid range of a main table of rowids (no column named like the rowid), read on
    // `db`; false when it has none.
    static bool RowidRange(sqlite3* db, const std::string& table, int64_t& low, int64_t& high);
    // The first line of SQLite's plan for `sql` on `db`, lower-case, and how many lines;
    // the names and values of its parameters into `values`. False when it does not prepare.
    static bool Plan(sqlite3* db, const std::string& sql, const ParamResolver& params,
                     std::string& first, int& steps,
                     std::vector<std::pair<std::string, SqlValue>>& values);
    // The relation of stretches read (in their order) for the columns of `select`.
    static std::unique_ptr<Relation> Assemble(sqlite3* db, const std::string& select,
                                              std::vector<Stretch>& stretches,
                                              const std::shared_ptr<TextDictionary>& dictionary);

    // The readers whose read transactions BeginSnapshot began: ended when it goes.
    struct Snapshot {
        std::vector<sqlite3*>& readers;
        size_t begun = 0;
        ~Snapshot();
    };
    // Opens `count` readers and begins a read on each, all on one state of the file; false
    // when they cannot read (the session changed the file in a transaction not committed).
    bool BeginSnapshot(size_t count, Snapshot& snapshot);
    // Whether the session's open transaction has changed what other connections would read.
    bool SessionChanged() const;
    bool Open(size_t count);
    // Texts the dictionary holds get their numbers there and then (it is only read while
    // the stretches are read); the others are numbered afterwards.
    static void ReadStretch(sqlite3* db, const std::string& sql,
                            const std::vector<std::pair<std::string, SqlValue>>& params,
                            const TextDictionary& dictionary, Stretch& stretch);

    std::function<bool()> m_mainChanged;
    sqlite3* m_db;
    std::vector<sqlite3*> m_readers;
    bool m_broken = false; // a reader could not be opened: no further try
    // The file the session opened (device and inode). Readers open the file by its name: when
    // another file has taken that name since (a database rebuilt beside and renamed over it),
    // they would read that one, so the session's own connection reads instead.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool SameFile() const;
};

} // namespace tsql::native
