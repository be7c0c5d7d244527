#pragma once
// What one run of a statement gave, in a form two runs of it can be compared by: its rows (each
// value with its kind, in order where the statement fixes one), the number of rows it changed and the error
// it raised. The runner's check mode runs a statement both in memory and in SQLite and holds
// the two outcomes side by side.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tsql/SqlValue.h"

namespace tsql::native {

class Relation;

class StatementOutcome {
public:
    void AddRow(const SqlValue* values, size_t count);
    void AddRows(const Relation& rows);
    void SetChanges(int64_t changes) { m_changes = changes; }
    void SetError(long number, const std::string& description);
    // The statement fixes its rows' order (ORDER BY): the rows are compared in order.
    void SetOrdered() { m_ordered = true; }
    bool Failed() const { return m_failed; }

    // How this outcome (`mine`) and `other` differ, in words; "" when they agree.
    std::string Difference(const std::string& mine, StatementOutcome& other,
                           const std::string& others);

private:
    static std::string ValueText(const SqlValue& v);

    std::vector<std::string> m_rows;
    int64_t m_changes = -1; // -1: a query
    bool m_failed = false;
    bool m_ordered = false;
    long m_number = 0;
    std::string m_description;
};

} // namespace tsql::native
