#pragma once
// Writes the demo database straight through SQLite: the schema's tables first, rows through
// one prepared statement per table inside one transaction, the indexes last.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One value of a row: NULL, a whole number, a real number or a text.
using DemoValue = std::variant<std::monostate, int64_t, double, std::string>;

class DemoSqlWriter {
public:
    // Creates the schema's tables in a new or empty file (the caller's temporary file).
    DemoSqlWriter(const std::string& path, const std::string& schemaSql);
    ~DemoSqlWriter();
    DemoSqlWriter(const DemoSqlWriter&) = delete;
    DemoSqlWriter& operator=(const DemoSqlWriter&) = delete;

    // A handle for inserting rows into `table` with the given columns.
    int Prepare(const std::string& table, const std::vector<std::string>& columns);
    void Insert(int handle, std::initializer_list<DemoValue> values);
    void Insert(int handle, const std::vector<DemoValue>& values);
    // The rows of a query over what was written so far, each value as a whole number, a real
    // number, a text or NULL (generators that add to earlier data read it this way).
    std::vector<std::vector<DemoValue>> Select(const std::string& sql);
    // Creates the indexes, commits and closes the file.
    void Finish();
    int64_t RowsWritten() const { return m_lRows; }

private:
    void Start(const std::string& schemaSql);
    void Close();
    template <class Values> void InsertRow(int handle, const Values& values);
    void Exec(const std::string& sql);
    void Bind(sqlite3_stmt* stmt, int index, const DemoValue& value);
    void Step(int handle);
    [[noreturn]] void Fail(const std::string& what);

    sqlite3* m_db = nullptr;
    std::string m_sPath;
    std::vector<std::string> m_indexStatements;
    struct Prepared {
        sqlite3_stmt* stmt;
        size_t columns;
        std::string table;
    };
    std::vector<Prepared> m_statements;
    int64_t m_lRows = 0;
    bool m_bFinished = false;
};
