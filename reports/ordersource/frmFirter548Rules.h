#pragma once
// The rules of the issue-detail filter dialog that need no widgets: the percentage check of
// OK, the suspension list after a status choice, the unit list's entries, and what the
// task-order picker is given (bill types and the condition on its rows) for a status, a
// suspension choice and a module.
#include <string>
#include <vector>

namespace frmFirter548Rules {

// True for an empty text and for digits with at most one point and at least one digit (a
// lone point is no number).
bool IsNonNegativeNumber(const std::string& text);

// The suspension list is enabled unless the status is "结案" (2).
bool SuspendEnabled(int statusIndex);

// The unit list's entries: the base unit, and the common unit whenever the unit display mode
// is not 0.
std::vector<std::string> UnitModeEntries(long doubleUnit);

// The picker's bill types for a status index ("" for an index outside the list).
std::string DestBillTransType(int statusIndex);
// The picker's condition on its rows (alias v1): status, suspension and the module's
// task-order types, joined without separators.
std::string TaskOrderFilter(int statusIndex, int suspendIndex, const std::string& subId);

} // namespace frmFirter548Rules
