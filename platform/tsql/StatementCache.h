#pragma once
// Prepared SQLite statements kept for the next statement of the same text: a loop body runs the
// same emitted SQL again and again, and preparing it is most of what a small statement costs.
// A statement is taken out while it runs (so the same text may run twice at once, e.g. from
// an EXEC inside a loop) and given back reset, without its bindings. SQLite prepares a kept
// statement again by itself when the schema has changed since (sqlite3_prepare_v2), so a
// statement naming a temp table dropped and created again reads the new table.
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tsql {

class StatementCache {
public:
    explicit StatementCache(size_t capacity = 256) : m_capacity(capacity) {}
    ~StatementCache() { Clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The kept statement of this text, now the caller's; nullptr when none is kept.
    sqlite3_stmt* Take(const std::string& sql);
    // Gives a statement of this text back: reset, its bindings cleared, kept as the most
    // recently used; the least recently used one goes when more than the capacity are kept.
    // A second statement of a text already kept is finalized.
    void Give(std::string sql, sqlite3_stmt* stmt);
    // Finalizes every kept statement (before the connection closes).
    void Clear();
    size_t Size() const { return m_entries.size(); }

private:
    using Order = std::list<const std::string*>; // the kept texts, most recently used first
    struct Entry {
        sqlite3_stmt* stmt;
        Order::iterator order;
    };
    size_t m_capacity;
    Order m_order;
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace tsql
