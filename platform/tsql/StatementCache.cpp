#include "platform/tsql/StatementCache.h"

#include <sqlite3.h>

namespace tsql {

sqlite3_stmt* StatementCache::Take(const std::string& sql) {
    auto it = m_entries.find(sql);
    if (it == m_entries.end()) {
        return nullptr;
    }
    sqlite3_stmt* stmt = it->second.stmt;
    m_order.erase(it->second.order);
    m_entries.erase(it);
    return stmt;
}

void StatementCache::Give(std::string sql, sqlite3_stmt* stmt) {
    if (!stmt) {
        return;
    }
    if (m_capacity == 0 || m_entries.count(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto kept = m_entries.emplace(std::move(sql), Entry{stmt, {}}).first;
    m_order.push_front(&kept->first);
    kept->second.order = m_order.begin();
    while (m_entries.size() > m_capacity) {
        auto last = m_entries.find(*m_order.back());
        sqlite3_finalize(last->second.stmt);
        m_entries.erase(last);
        m_order.pop_back();
    }
}

void StatementCache::Clear() {
    for (auto& [sql, entry] : m_entries) {
        sqlite3_finalize(entry.stmt);
    }
    m_entries.clear();
    m_order.clear();
}

} // namespace tsql
