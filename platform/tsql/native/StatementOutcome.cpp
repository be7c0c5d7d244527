#include "platform/tsql/native/StatementOutcome.h"

#include <algorithm>
#include <cstdio>

#include "platform/tsql/native/Relation.h"

namespace tsql::native {

std::string StatementOutcome::ValueText(const SqlValue& v) {
    switch (v.kind) {
    case SqlValue::Kind::Null:
        return "NULL";
    case SqlValue::Kind::Integer:
        return "integer " + std::to_string(v.i);
    case SqlValue::Kind::Real: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", v.r);
        return std::string("real ") + buffer;
    }
    default:
        return "text '" + std::string(v.s) + "'";
    }
}

void StatementOutcome::AddRow(const SqlValue* values, size_t count) {
    std::string row = "(";
    for (size_t c = 0; c < count; ++c) {
        row += (c ? ", " : "") + ValueText(values[c]);
    }
    m_rows.push_back(row + ")");
}

void StatementOutcome::AddRows(const Relation& rows) {
    std::vector<SqlValue> values(rows.ColumnCount());
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        for (size_t c = 0; c < values.size(); ++c) {
            values[c] = rows.Get(c, r);
        }
        AddRow(values.data(), values.size());
    }
}

void StatementOutcome::SetError(long number, const std::string& description) {
    m_failed = true;
    m_number = number;
    m_description = description;
}

std::string StatementOutcome::Difference(const std::string& mine, StatementOutcome& other,
                                         const std::string& others) {
    auto error = [](const StatementOutcome& o) {
        return "error " + std::to_string(o.m_number) + " \"" + o.m_description + "\"";
    };
    if (m_failed || other.m_failed) {
        if (m_failed && other.m_failed) {
            if (m_number == other.m_number && m_description == other.m_description) {
                return "";
            }
            return mine + " raised " + error(*this) + ", " + others + " " + error(other);
        }
        const StatementOutcome& failed = m_failed ? *this : other;
        return (m_failed ? mine : others) + " raised " + error(failed) + ", " +
               (m_failed ? others : mine) + " succeeded";
    }
    if (m_changes != other.m_changes) {
        return mine + " changed " + std::to_string(m_changes) + " rows, " + others + " " +
               std::to_string(other.m_changes);
    }
    // Where no ORDER BY fixes it, the order of the rows may differ.
    if (!m_ordered || !other.m_ordered) {
        std::sort(m_rows.begin(), m_rows.end());
        std::sort(other.m_rows.begin(), other.m_rows.end());
    }
    if (m_rows.size() != other.m_rows.size()) {
        return mine + " gave " + std::to_string(m_rows.size()) + " rows, " + others + " " +
               std::to_string(other.m_rows.size());
    }
    const auto at = std::mismatch(m_rows.begin(), m_rows.end(), other.m_rows.begin());
    if (at.first != m_rows.end()) {
        return mine + " gave the row " + *at.first + " where " + others + " gave " + *at.second;
    }
    return "";
}

} // namespace tsql::native
