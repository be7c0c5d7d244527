#pragma once
// Rows of one result set as the runner hands them on: named, typed columns and the values.
#include <string>
#include <vector>

#include "platform/automation/Variant.h"
#include "platform/tsql/SqlType.h"

namespace tsql {

struct ResultColumn {
    std::string name;
    SqlType type;
};

// Receives the result sets of a batch; each Begin starts a new set that replaces the last.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void Begin(const std::vector<ResultColumn>& columns) = 0;
    virtual void Row(std::vector<Variant>&& values) = 0;
};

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
