#include "platform/tsql/ResultSink.h"

#include "platform/tsql/ResultValue.h"
#include "platform/tsql/native/Relation.h"

namespace tsql {

void ResultSink::Gathered(const std::vector<native::GatheredColumn>& cells, size_t count,
                          const std::vector<ResultColumn>& columns) {
    std::vector<SqlValue> values(columns.size());
    for (size_t r = 0; r < count; ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            values[c] = cells[c].Get(r);
        }
        Values(values.data(), columns);
    }
}

void ResultSink::Values(const SqlValue* values, const std::vector<ResultColumn>& columns) {
    std::vector<Variant> row;
    row.reserve(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        row.push_back(ResultValue::ToVariant(values[c], columns[c].type));
    }
    Row(std::move(row));
}

} // namespace tsql
