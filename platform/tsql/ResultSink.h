#pragma once
// Receiver of the result sets of a batch, and the named, typed columns they have.
#include <string>
#include <vector>

#include "platform/automation/Variant.h"
#include "platform/tsql/SqlType.h"
#include "platform/tsql/SqlValue.h"

namespace tsql {

namespace native {
class Relation;
struct GatheredColumn;
}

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
    // Many rows at once, held in memory column by column (after Begin): `count` rows, column
    // c's cells gathered as `cells[c]` says; row by row through Values() unless the sink takes
    // them faster.
    virtual void Gathered(const std::vector<native::GatheredColumn>& cells, size_t count,
                          const std::vector<ResultColumn>& columns);
    // One row of values held in memory (after Begin); through Row() unless the sink takes
    // them faster.
    virtual void Values(const SqlValue* values, const std::vector<ResultColumn>& columns);
};

} // namespace tsql
