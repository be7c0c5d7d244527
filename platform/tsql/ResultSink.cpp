#include "platform/tsql/ResultSink.h"

#include "platform/tsql/ResultValue.h"
#include "platform/tsql/native/Relation.h"

namespace tsql {

void ResultSink::Rows(const native::Relation& rows, const std::vector<ResultColumn>& columns) {
    for (size_t r = 0; r < rows.RowCount(); ++r) {
        std::vector<Variant> row;
        row.reserve(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            row.push_back(ResultValue::ToVariant(rows.Get(c, r), columns[c].type));
        }
        Row(std::move(row));
    }
}

} // namespace tsql
