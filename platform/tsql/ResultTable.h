#pragma once
// The last result set of a batch held in memory: named, typed columns and the values.
#include <vector>

#include "platform/tsql/ResultSink.h"

namespace tsql {

class ResultTable : public ResultSink {
public:
    void Begin(const std::vector<ResultColumn>& cols) override {
        columns = cols;
        rows.clear();
        hasResult = true;
    }
    void Row(std::vector<Variant>&& values) override { rows.push_back(std::move(values)); }

    bool hasResult = false;
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Variant>> rows;
};

} // namespace tsql
