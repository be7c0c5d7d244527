#pragma once
// Receiver of the result sets of a batch, and the named, typed columns they have.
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

} // namespace tsql
