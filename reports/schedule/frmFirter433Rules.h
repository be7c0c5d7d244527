#pragma once
// The rules of the consumption summary's filter dialog that need no widgets: the entries of
// its lists, which list choices switch other criteria off, the production types' query and the
// task-order picker's transaction types and filter.
#include <cstdint>
#include <string>
#include <vector>

namespace frmFirter433Rules {

// List entries in their order (texts as written; the dialog localises them).
const std::vector<std::string>& ScopeEntries();   // cboStock
const std::vector<std::string>& StatusEntries();  // cboIcmo
const std::vector<std::string>& SuspendEntries(); // cboSuspend

// Scope 2 (requisitions not drawn from a task order) switches off the product, task-order,
// status, production-type and suspend criteria.
bool ScopeIsUntied(int scope);
// Status 2 (closed) switches off the suspend flag.
bool StatusIsClosed(int status);

// The production types: id and name, in the order of their ids.
std::string WorkTypeQuery();
// The number of the task order with that id.
std::string TaskOrderNumberQuery(int32_t interId);
// The picker's transaction types and filter by the status and suspend positions.
std::string PickerBillTransType(int status);
std::string PickerFilter(int status, int suspend);

} // namespace frmFirter433Rules
