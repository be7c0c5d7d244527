#include "platform/tsql/TsqlError.h"

namespace tsql {

void RaiseSql(long number, const std::string& description) {
    throw AutomationError(number, description, "tsql");
}

void RaiseSyntax(const std::string& nearText) {
    RaiseSql(102, "Incorrect syntax near '" + nearText + "'.");
}

} // namespace tsql
