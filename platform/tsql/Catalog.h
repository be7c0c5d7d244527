#pragma once
// What the runner knows about the tables of its connection: columns and their declared
// types (from PRAGMA table_info), temp or permanent, whether text columns compare with the
// SQL Server collation. Looked up without regard to case; cached until DDL runs.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/tsql/SqlType.h"

struct sqlite3;

namespace tsql {

struct ColumnInfo {
    std::string name;
    SqlType type;
    bool notNull = false;
    bool hasDefault = false;
};

struct TableInfo {
    std::string name; // as stored
    bool temp = false;
    bool view = false;
    bool collated = false; // text columns were declared COLLATE TSQL
    int64_t id = 0;
    std::vector<ColumnInfo> columns;
    int identityColumn = -1;

    std::string SqlName() const; // schema-qualified, quoted
    int FindColumn(const std::string& name) const;
};

class Catalog {
public:
    explicit Catalog(sqlite3* db) : m_db(db) {}

    // The table or view named `name` (a "#x" name is a temp table), or nullptr.
    const TableInfo* Find(const std::string& name);
    const TableInfo* FindById(int64_t id);
    void Invalidate() { m_cache.clear(); }

    static std::string Quote(const std::string& identifier);
    static std::string Lower(const std::string& text);

private:
    std::shared_ptr<TableInfo> Load(const std::string& name, bool temp);

    sqlite3* m_db;
    std::map<std::string, std::shared_ptr<TableInfo>> m_cache; // lower-case name; null = missing
};

} // namespace tsql
