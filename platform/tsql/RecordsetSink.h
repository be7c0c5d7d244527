#pragma once
// Builds a Recordset from the runner's result sets: fields typed after the declared column
// types, rows through the bulk AppendRow path. Only the last result set is kept.
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/Recordset.h"
#include "platform/tsql/ResultSink.h"

namespace tsql {

class RecordsetSink : public ResultSink {
public:
    void Begin(const std::vector<ResultColumn>& columns) override;
    void Row(std::vector<Variant>&& values) override;
    void Values(const SqlValue* values, const std::vector<ResultColumn>& columns) override;
    // Cells written on several threads for many rows.
    void Gathered(const std::vector<native::GatheredColumn>& cells, size_t count,
                  const std::vector<ResultColumn>& columns) override;
    // The last result set, or an open recordset without fields or rows when there was none.
    std::shared_ptr<Recordset> Result();

private:
    std::shared_ptr<Recordset> m_recordset;
    std::vector<RecordsetCell> m_cells;
    std::vector<std::string> m_scratch;
};

} // namespace tsql
