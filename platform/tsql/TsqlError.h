#pragma once
// Raising SQL Server's errors from the runner as AutomationError.
#include <string>

#include "platform/automation/AutomationError.h"

namespace tsql {

[[noreturn]] void RaiseSql(long number, const std::string& description);
[[noreturn]] void RaiseSyntax(const std::string& nearText);

} // namespace tsql
