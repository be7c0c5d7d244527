#include "platform/tsql/native/TableReader.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/stat.h>

#include "platform/tsql/BusyWait.h"
#include "platform/tsql/Catalog.h"
#include "platform/tsql/StoredValueCheck.h"
#include "platform/tsql/TextCollation.h"
#include "platform/tsql/native/ParallelRows.h"
#include "platform/tsql/native/SortOrder.h"
#include "platform/tsql/native/SqliteBinding.h"

namespace tsql::native {

namespace {

// At most this many connections read at once.
constexpr size_t kMaxReaders = 8;

// The parameter of a keyed read's keys; "$" begins no name of the statements' own parameters.
const std::string kKeysParam = "$norv_keys";

struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

bool Bind(sqlite3_stmt* st, const std::vector<std::pair<std::string, SqlValue>>& params) {
    for (const auto& [name, v] : params) {
        const int i = sqlite3_bind_parameter_index(st, name.c_str());
        if (i == 0) {
            return false;
        }
        SqliteBinding::Bind(st, i, v, true);
    }
    return true;
}

// Bytes for the texts of a stretch, which are numbered once the stretches are put together.
class TextArena {
public:
    std::string_view Add(const char* text, size_t size) {
        if (size > m_left) {
            const size_t block = std::max(size, size_t{1} << 16);
            m_blocks.push_back(std::make_unique<char[]>(block));
            m_free = m_blocks.back().get();
            m_left = block;
        }
        if (size > 0) {
            std::memcpy(m_free, text, size);
        }
        const std::string_view view(m_free, size);
        m_free += size;
        m_left -= size;
        return view;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    size_t m_left = 0;
};

} // namespace

// A text the dictionary does not hold yet, as a stretch keeps it: its number in `texts`.
constexpr uint8_t kNewText = 0xFF;

struct TableReader::Stretch {
    int64_t first = 0, last = 0; // rowids
    std::vector<RawPoolVector<uint8_t>> kinds;
    std::vector<RawPoolVector<uint64_t>> bits; // a text: its number in the dictionary
                                            // (kNewText: in `texts`)
    std::vector<std::string_view> texts;
    TextArena arena;
    std::vector<TextArena> arenas; // those of the reads a keyed read put together
    bool ok = false;
};

namespace {

bool FileIdentity(const char* path, dev_t& device, ino_t& inode) {
    struct stat st {};
    if (!path || !*path || ::stat(path, &st) != 0) {
        return false;
    }
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

} // namespace

TableReader::TableReader(sqlite3* db) : m_db(db) {
    if (!FileIdentity(sqlite3_db_filename(m_db, "main"), m_device, m_inode)) {
        m_broken = true;
    }
}

bool TableReader::SameFile() const {
    dev_t device = 0;
    ino_t inode = 0;
    return FileIdentity(sqlite3_db_filename(m_db, "main"), device, inode) &&
           device == m_device && inode == m_inode;
}

TableReader::~TableReader() {
    for (sqlite3* r : m_readers) {
        sqlite3_close_v2(r);
    }
}

bool TableReader::Open(size_t count) {
    const char* path = sqlite3_db_filename(m_db, "main");
    if (m_broken || !path || !*path) {
        return false;
    }
    while (m_readers.size() < count) {
        sqlite3* r = nullptr;
        if (sqlite3_open_v2(path, &r, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            sqlite3_close_v2(r);
            m_broken = true;
            return false;
        }
        if (!SameFile()) { // the name may have passed to another file while it was opened
            sqlite3_close_v2(r);
            m_broken = true;
            return false;
        }
        // Conditions read here compare texts as the session's connection does, and read the
        // file's columns through t_vw as it does.
        TextCollation::Register(r);
        StoredValueCheck::Register(r);
        BusyWait::Install(r);
        m_readers.push_back(r);
    }
    return true;
}

size_t TableReader::Threads() {
    return std::clamp<size_t>(ParallelRows::Processors(), 2, kMaxReaders);
}

TableReader::Snapshot::~Snapshot() {
    for (size_t i = 0; i < begun; ++i) {
        sqlite3_exec(readers[i], "COMMIT", nullptr, nullptr, nullptr);
    }
}

bool TableReader::SessionChanged() const {
    return sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE &&
           (!m_mainChanged || m_mainChanged());
}

bool TableReader::BeginSnapshot(size_t count, Snapshot& snapshot) {
    // Changes of the session not yet committed are seen on its own connection only. A write
    // transaction that has changed nothing yet holds the file's write lock: no other program
    // can commit meanwhile, and the other connections read the state the session reads.
    if (SessionChanged() || !Open(count)) {
        return false;
    }
    // All connections read one state of the file: each holds its read lock from before the
    // next one takes its own until all are done, so no change can be committed in between.
    for (sqlite3* r : m_readers) {
        if (sqlite3_exec(r, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
        ++snapshot.begun;
        if (sqlite3_exec(r, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            return false;
        }
    }
    return true;
}

void TableReader::ReadStretch(sqlite3* db, const std::string& sql,
                              const std::vector<std::pair<std::string, SqlValue>>& params,
                              const TextDictionary& dictionary, Stretch& stretch) {
    Statement s(db, sql);
    if (!s.st || !Bind(s.st, params)) {
        return;
    }
    const int n = sqlite3_column_count(s.st);
    stretch.kinds.resize(static_cast<size_t>(n));
    stretch.bits.resize(static_cast<size_t>(n));
    // Room for a row per rowid, so that the columns do not move as they grow.
    const auto span = static_cast<size_t>(std::max<int64_t>(stretch.last - stretch.first + 1, 0));
    for (int c = 0; c < n; ++c) {
        stretch.kinds[static_cast<size_t>(c)].reserve(span);
        stretch.bits[static_cast<size_t>(c)].reserve(span);
    }
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            const size_t column = static_cast<size_t>(c);
            uint64_t bits = 0;
            const int type = sqlite3_column_type(s.st, c);
            SqlValue::Kind kind = SqlValue::Kind::Null;
            switch (type) {
            case SQLITE_INTEGER:
                kind = SqlValue::Kind::Integer;
                bits = static_cast<uint64_t>(sqlite3_column_int64(s.st, c));
                break;
            case SQLITE_FLOAT: {
                kind = SqlValue::Kind::Real;
                const double r = sqlite3_column_double(s.st, c);
                std::memcpy(&bits, &r, sizeof r);
                break;
            }
            case SQLITE_NULL:
                break;
            case SQLITE_BLOB:
                // A blob would be read here as a text: the table is left to the session's
                // connection, which gives the statement to SQLite.
                return;
            default: {
                const unsigned char* t = sqlite3_column_text(s.st, c);
                const size_t size = static_cast<size_t>(sqlite3_column_bytes(s.st, c));
                const std::string_view text(reinterpret_cast<const char*>(t), size);
                const uint32_t id = dictionary.Find(text);
                if (id != TextDictionary::kUnknown) {
                    kind = SqlValue::Kind::Text;
                    bits = id;
                    break;
                }
                bits = stretch.texts.size();
                stretch.texts.push_back(stretch.arena.Add(text.data(), size));
                stretch.kinds[column].push_back(kNewText);
                stretch.bits[column].push_back(bits);
                continue;
            }
            }
            stretch.kinds[column].push_back(static_cast<uint8_t>(kind));
            stretch.bits[column].push_back(bits);
        }
    }
    stretch.ok = rc == SQLITE_DONE;
}

bool TableReader::FirstRows(
    const std::string& table, const std::vector<std::string>& queries,
    const std::function<void(size_t query, sqlite3_stmt* st, int rc)>& first) {
    int64_t low = 0, high = 0;
    if (queries.size() < 2 || SessionChanged() || !RowidRange(m_db, table, low, high) ||
        high - low < kMinimumRows) {
        return false;
    }
    const size_t threads = std::min(Threads(), queries.size());
    Snapshot snapshot{m_readers};
    if (!BeginSnapshot(threads, snapshot)) {
        return false;
    }
    std::atomic<size_t> next{0};
    ParallelRows::RunTasks(threads, [&](size_t t) {
        for (size_t i = next++; i < queries.size(); i = next++) {
            Statement s(m_readers[t], queries[i]);
            first(i, s.st, s.st ? sqlite3_step(s.st) : SQLITE_ERROR);
        }
    });
    return true;
}

std::unique_ptr<Relation> TableReader::Read(const Request& request, const ParamResolver& params,
                                            const std::shared_ptr<TextDictionary>& dictionary) {
    // Changes of the session not yet committed are seen on its own connection only.
    if (SessionChanged()) {
        return nullptr;
    }
    // Whether the read goes in stretches is asked on the session's connection, before the
    // readers are opened (each would read the file's schema first): not for a small table,
    // nor for a read SQLite would do otherwise than by one scan or through an index for many
    // of its rows.
    const std::string table = "main." + Catalog::Quote(request.table);
    const std::string alias = Catalog::Quote(request.alias);
    int64_t low = 0, high = 0;
    if (!RowidRange(m_db, request.table, low, high) || high - low < kMinimumRows) {
        return nullptr;
    }
    std::string select = "SELECT " + request.columns + " FROM " + table + " AS " + alias;
    std::vector<std::pair<std::string, SqlValue>> values;
    // The key columns of the index one read would go through; none when it scans the table.
    std::vector<IndexKey> order;
    {
        // Read stretch by stretch where one read scans the table in rowid order, or goes
        // through an index for many of its rows: the rows are then put in the index's order.
        const std::string where =
            request.conditions.empty() ? "" : " WHERE " + request.conditions;
        std::string plan;
        int steps = 0;
        if (!Plan(m_db, select + where, params, plan, steps, values) || steps != 1) {
            return nullptr;
        }
        if (plan != "scan " + Catalog::Lower(request.alias)) {
            if (!IndexOrder(m_db, request, plan, order) ||
                FewRows(m_db, "SELECT 1 FROM " + table + " AS " + alias + where, values,
                        (high - low + 1) / kIndexedShare)) {
                return nullptr;
            }
            std::string keys;
            for (const IndexKey& key : order) {
                keys += ", " + alias + "." + Catalog::Quote(key.column);
            }
            select = "SELECT " + request.columns + keys + " FROM " + table + " AS " + alias;
        }
    }
    const size_t threads = Threads();
    Snapshot snapshot{m_readers};
    if (!BeginSnapshot(threads, snapshot)) {
        return nullptr;
    }
    sqlite3* first = m_readers[0];
    // The rowids of the state the readers see.
    if (!RowidRange(first, request.table, low, high) || high - low < kMinimumRows) {
        return nullptr;
    }
    // More stretches than connections, so that one slow stretch does not hold the others up.
    const size_t count = threads * 4;
    std::vector<Stretch> stretches(count);
    const int64_t span = high - low + 1;
    for (size_t i = 0; i < count; ++i) {
        stretches[i].first = low + static_cast<int64_t>(static_cast<__int128>(span) * i / count);
        stretches[i].last =
            low + static_cast<int64_t>(static_cast<__int128>(span) * (i + 1) / count) - 1;
    }
    std::atomic<size_t> next{0};
    auto work = [&](sqlite3* db) {
        for (size_t i = next++; i < count; i = next++) {
            Stretch& s = stretches[i];
            const std::string sql =
                select + " NOT INDEXED WHERE " + alias + ".rowid BETWEEN " +
                std::to_string(s.first) + " AND " + std::to_string(s.last) +
                (request.conditions.empty() ? "" : " AND (" + request.conditions + ")");
            ReadStretch(db, sql, values, *dictionary, s);
        }
    };
    // One connection to each of the runner's waiting threads: a thread of its own per read
    // would cost more to start than many reads take.
    ParallelRows::RunTasks(threads, [&](size_t t) { work(m_readers[t]); });
    std::unique_ptr<Relation> read = Assemble(first, select, stretches, dictionary);
    if (!read || order.empty()) {
        return read;
    }
    // The index's order: its keys, equal keys in rowid order (the stretches' order, which a
    // stable sort keeps).
    const size_t asked = read->ColumnCount() - order.size();
    std::vector<SortKey> keys(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        keys[k].collation = order[k].collation;
        keys[k].desc = order[k].desc;
        keys[k].values.resize(read->RowCount());
        for (size_t r = 0; r < read->RowCount(); ++r) {
            keys[k].values[r] = read->Get(asked + k, r);
        }
    }
    const PoolVector<uint32_t> rows = SortOrder::Of(keys, read->RowCount(), *dictionary);
    keys.clear();
    std::vector<size_t> columns(asked);
    std::vector<ColumnDesc> descs(asked);
    for (size_t c = 0; c < asked; ++c) {
        columns[c] = c;
        descs[c] = read->Column(c);
    }
    std::unique_ptr<Relation> kept = read->TakeColumns(columns, std::move(descs));
    read.reset();
    return kept->Gather(rows.data(), rows.size());
}

bool TableReader::IndexOrder(sqlite3* db, const Request& request, const std::string& plan,
                             std::vector<IndexKey>& keys) {
    // "search ALIAS using [covering] index NAME (terms)", lower-case.
    const std::string alias = Catalog::Lower(request.alias);
    std::string rest;
    for (const char* using_ : {" using index ", " using covering index "}) {
        const std::string head = "search " + alias + using_;
        if (plan.compare(0, head.size(), head) == 0) {
            rest = plan.substr(head.size());
            break;
        }
    }
    // An IN list walks the index once per value, in an order of SQLite's choosing.
    const std::string conditions = Catalog::Lower(request.conditions);
    if (rest.empty() || conditions.find(" in ") != std::string::npos ||
        conditions.find(" in(") != std::string::npos) {
        return false;
    }
    const std::string index = rest.substr(0, rest.find(" ("));
    Statement info(db, "SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(" +
                           Catalog::Quote(index) + ", 'main') WHERE key = 1 ORDER BY seqno");
    if (!info.st) {
        return false;
    }
    keys.clear();
    while (sqlite3_step(info.st) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(info.st, 1);
        const unsigned char* coll = sqlite3_column_text(info.st, 3);
        if (sqlite3_column_int(info.st, 0) < 0 || !name || !coll) {
            return false; // an expression or the rowid
        }
        IndexKey key;
        key.column = reinterpret_cast<const char*>(name);
        key.desc = sqlite3_column_int(info.st, 2) != 0;
        const std::string collation = Catalog::Lower(reinterpret_cast<const char*>(coll));
        if (collation == "binary") {
            key.collation = Collation::Binary;
        } else if (collation == "tsql") {
            key.collation = Collation::Tsql;
        } else {
            return false;
        }
        keys.push_back(std::move(key));
    }
    return !keys.empty();
}

bool TableReader::FewRows(sqlite3* db, const std::string& select,
                          const std::vector<std::pair<std::string, SqlValue>>& params,
                          int64_t limit) {
    Statement count(db, "SELECT count(*) FROM (" + select + " LIMIT " + std::to_string(limit) +
                            ")");
    if (!count.st || !Bind(count.st, params) || sqlite3_step(count.st) != SQLITE_ROW) {
        return true;
    }
    return sqlite3_column_int64(count.st, 0) < limit;
}

bool TableReader::RowidRange(sqlite3* db, const std::string& table, int64_t& low,
                             int64_t& high) {
    // A column of the table named like the rowid would take its place.
    {
        Statement info(db, "SELECT count(*) FROM pragma_table_info(" + Catalog::Quote(table) +
                               ", 'main') WHERE lower(name) IN ('rowid', '_rowid_', 'oid')");
        if (!info.st || sqlite3_step(info.st) != SQLITE_ROW ||
            sqlite3_column_int(info.st, 0) != 0) {
            return false;
        }
    }
    // No result for a view or a table without rowids.
    // Each bound by itself: SQLite takes one of them from the end of the b-tree, both
    // together by scanning the table.
    const std::string name = "main." + Catalog::Quote(table);
    Statement range(db, "SELECT (SELECT min(rowid) FROM " + name + "), (SELECT max(rowid) FROM " +
                            name + ")");
    if (!range.st || sqlite3_step(range.st) != SQLITE_ROW ||
        sqlite3_column_type(range.st, 0) != SQLITE_INTEGER) {
        return false;
    }
    low = sqlite3_column_int64(range.st, 0);
    high = sqlite3_column_int64(range.st, 1);
    return true;
}

bool TableReader::Plan(sqlite3* db, const std::string& sql, const ParamResolver& params,
                       std::string& first, int& steps,
                       std::vector<std::pair<std::string, SqlValue>>& values) {
    Statement plan(db, "EXPLAIN QUERY PLAN " + sql);
    if (!plan.st) {
        return false;
    }
    steps = 0;
    while (sqlite3_step(plan.st) == SQLITE_ROW) {
        if (++steps == 1) {
            const unsigned char* detail = sqlite3_column_text(plan.st, 3);
            first = detail ? Catalog::Lower(reinterpret_cast<const char*>(detail)) : "";
        }
    }
    // Parameters take their values here, once for all reads of the statement.
    values.clear();
    for (int i = 1; i <= sqlite3_bind_parameter_count(plan.st); ++i) {
        const char* name = sqlite3_bind_parameter_name(plan.st, i);
        if (!name) {
            return false;
        }
        values.emplace_back(name, params(name));
    }
    return true;
}

std::unique_ptr<Relation> TableReader::Assemble(
    sqlite3* db, const std::string& select, std::vector<Stretch>& stretches,
    const std::shared_ptr<TextDictionary>& dictionary) {
    // Put together in order; texts get their numbers here, one thread at a time.
    size_t rows = 0;
    for (const Stretch& s : stretches) {
        if (!s.ok) {
            return nullptr;
        }
        rows += s.kinds.empty() ? 0 : s.kinds[0].size();
    }
    auto out = std::make_unique<Relation>(dictionary);
    {
        Statement columns(db, select);
        if (!columns.st) {
            return nullptr;
        }
        for (int c = 0; c < sqlite3_column_count(columns.st); ++c) {
            const char* name = sqlite3_column_name(columns.st, c);
            ColumnDesc d;
            d.name = name ? name : "";
            out->AddColumn(d);
        }
    }
    // Several stretches are copied into room made for all; one is taken over as it is.
    if (stretches.size() > 1) {
        out->Reserve(rows);
    }
    const uint8_t text = static_cast<uint8_t>(SqlValue::Kind::Text);
    for (Stretch& s : stretches) {
        if (s.kinds.size() != out->ColumnCount()) {
            return nullptr;
        }
        if (!s.texts.empty()) {
            for (size_t c = 0; c < s.kinds.size(); ++c) {
                for (size_t r = 0; r < s.kinds[c].size(); ++r) {
                    if (s.kinds[c][r] == kNewText) {
                        s.kinds[c][r] = text;
                        s.bits[c][r] = dictionary->Intern(s.texts[s.bits[c][r]]);
                    }
                }
            }
        }
        out->AppendColumnData(s.kinds, s.bits);
        s = Stretch();
    }
    return out;
}

int64_t TableReader::KeyedLimit(const std::string& table) {
    int64_t low = 0, high = 0;
    if (!RowidRange(m_db, table, low, high) || high - low < kKeyedMinimumRows) {
        return 0;
    }
    return (high - low + 1) / kKeyedShare;
}

std::unique_ptr<Relation> TableReader::ReadKeyed(
    const Request& request, const std::string& keyColumn, const std::vector<int64_t>& keys,
    const ParamResolver& params, const std::shared_ptr<TextDictionary>& dictionary) {
    int64_t low = 0, high = 0;
    if (!RowidRange(m_db, request.table, low, high) || high - low < kKeyedMinimumRows ||
        static_cast<int64_t>(keys.size()) > (high - low + 1) / kKeyedShare) {
        return nullptr;
    }
    const std::string alias = Catalog::Quote(request.alias);
    const std::string select = "SELECT " + request.columns + " FROM main." +
                               Catalog::Quote(request.table) + " AS " + alias;
    const std::string where = request.conditions.empty() ? "" : " AND (" + request.conditions + ")";
    std::vector<std::pair<std::string, SqlValue>> values;
    std::string plan;
    int steps = 0;
    // The whole read scans in rowid order: the keyed rows in rowid order come as it gives them.
    if (!Plan(m_db,
              select + (request.conditions.empty() ? "" : " WHERE " + request.conditions),
              params, plan, steps, values) ||
        steps != 1 || plan != "scan " + Catalog::Lower(request.alias)) {
        return nullptr;
    }
    // The keys go in as one parameter, a JSON array of whole numbers: as thousands of literals
    // the statement would be parsed twice over (for its plan, then for the read).
    auto listOf = [&](size_t begin, size_t end) {
        std::string list = "[";
        list.reserve((end - begin) * 8 + 2);
        for (size_t i = begin; i < end; ++i) {
            if (i > begin) {
                list += ',';
            }
            list += std::to_string(keys[i]);
        }
        return list + "]";
    };
    // The rowid first, to put the rows in rowid order here: asked to order them, SQLite
    // would rather scan the table.
    const std::string sql = "SELECT " + alias + ".rowid, " + request.columns + " FROM main." +
                            Catalog::Quote(request.table) + " AS " + alias + " WHERE " + alias +
                            "." + Catalog::Quote(keyColumn) + " IN (SELECT value FROM json_each(" +
                            kKeysParam + "))" + where;
    // The keys are looked up in an index (or by rowid), not found by a scan. The plan does
    // not depend on the keys' values, which each read binds below.
    const ParamResolver noKeys = [&](const std::string& name) {
        return name == kKeysParam ? SqlValue() : params(name);
    };
    if (!Plan(m_db, sql, noKeys, plan, steps, values) ||
        (!keys.empty() &&
         plan.rfind("search " + Catalog::Lower(request.alias) + " using ", 0) != 0)) {
        return nullptr;
    }
    // Many keys are looked up on several connections at once, each a run of them (the keys
    // are distinct, so no row comes twice); few on the session's connection.
    const size_t threads = Threads();
    Snapshot snapshot{m_readers};
    const bool parallel = keys.size() >= kParallelKeys && BeginSnapshot(threads, snapshot);
    std::vector<Stretch> reads(parallel ? threads * 4 : 1);
    // Each read's run of keys (the parameter's text is read where it lies).
    std::vector<std::string> lists(reads.size());
    for (size_t i = 0; i < reads.size(); ++i) {
        lists[i] = listOf(keys.size() * i / reads.size(), keys.size() * (i + 1) / reads.size());
    }
    auto valuesOf = [&](size_t i) {
        std::vector<std::pair<std::string, SqlValue>> own = values;
        for (auto& [name, value] : own) {
            if (name == kKeysParam) {
                value = SqlValue::Text(lists[i]);
            }
        }
        return own;
    };
    for (Stretch& read : reads) {
        read.first = 0;
        read.last = -1; // no room reserved ahead: the rows are few
    }
    if (parallel) {
        std::atomic<size_t> next{0};
        auto work = [&](sqlite3* db) {
            for (size_t i = next++; i < reads.size(); i = next++) {
                ReadStretch(db, sql, valuesOf(i), *dictionary, reads[i]);
            }
        };
        ParallelRows::RunTasks(threads, [&](size_t t) { work(m_readers[t]); });
    } else {
        ReadStretch(m_db, sql, valuesOf(0), *dictionary, reads[0]);
    }
    // The reads' rows as one run in rowid order; texts new to the dictionary keep their
    // read's number, shifted past those of the reads before it.
    size_t rows = 0;
    size_t width = 0;
    for (const Stretch& read : reads) {
        if (!read.ok || read.kinds.empty()) {
            return nullptr;
        }
        rows += read.kinds[0].size();
        width = read.kinds.size();
    }
    std::vector<std::pair<uint32_t, uint32_t>> order; // read, row
    order.reserve(rows);
    for (size_t i = 0; i < reads.size(); ++i) {
        for (size_t r = 0; r < reads[i].kinds[0].size(); ++r) {
            order.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(r));
        }
    }
    auto rowidOf = [&](const std::pair<uint32_t, uint32_t>& at) {
        return static_cast<int64_t>(reads[at.first].bits[0][at.second]);
    };
    std::sort(order.begin(), order.end(),
              [&](const auto& a, const auto& b) { return rowidOf(a) < rowidOf(b); });
    for (Stretch& read : reads) {
        read.kinds[0] = {};
        read.bits[0] = {};
    }
    std::vector<size_t> textBase(reads.size(), 0);
    for (size_t i = 1; i < reads.size(); ++i) {
        textBase[i] = textBase[i - 1] + reads[i - 1].texts.size();
    }
    std::vector<Stretch> sorted(1);
    Stretch& out = sorted[0];
    out.ok = true;
    out.kinds.resize(width - 1);
    out.bits.resize(width - 1);
    for (size_t c = 1; c < width; ++c) {
        auto& kinds = out.kinds[c - 1];
        auto& bits = out.bits[c - 1];
        kinds.resize(rows);
        bits.resize(rows);
        for (size_t r = 0; r < rows; ++r) {
            const Stretch& read = reads[order[r].first];
            kinds[r] = read.kinds[c][order[r].second];
            bits[r] = read.bits[c][order[r].second] +
                      (kinds[r] == kNewText ? textBase[order[r].first] : 0);
        }
        // The reads' column is done with: its room serves the next column.
        for (Stretch& read : reads) {
            read.kinds[c] = {};
            read.bits[c] = {};
        }
    }
    for (Stretch& read : reads) {
        out.texts.insert(out.texts.end(), read.texts.begin(), read.texts.end());
        out.arenas.push_back(std::move(read.arena));
    }
    return Assemble(m_db, select, sorted, dictionary);
}

} // namespace tsql::native
