#pragma once
// The middle tier's named query GetICMOPicking behind the task-order issue detail: per task
// order the planned quantity, the stocked-in quantity, the sets planned for issue, the sets
// picked, and the pick and deduction percentages. Written as a T-SQL batch, like the other
// named queries, so that the demo database runs it through the T-SQL runner.
//
// Figures, per task order and over its ordinary plan lines (material type 371) with a usage:
//   a set of a line is its usage per product (FQtyScrap) plus its loss rate (FScrap %);
//   FQtyMust  sets planned for issue: the least of the lines' planned issue / a set;
//   FQtyPick  sets picked: the least of the lines' issued quantity / a set, where issued is
//             the sum of the order's production requisitions (blue less red, cancelled bills
//             left out) for that line, not below 0;
//   FPickQtyPer    FQtyPick / FQtyMust x 100;
//   FDeductQtyPer  sets deducted / FQtyMust x 100, the sets deducted being the least of the
//             lines' consumed quantity (consumption records) / usage per product;
//   percentages to two decimals, 0 when FQtyMust is 0; an order without such lines has 0 sets.
//   FQty is the order's quantity, FStockQty its stocked-in quantity; with "UnitMode" 1 these
//   four quantities are in the product's production unit, else in its base unit.
// Criteria, all optional: "BBeginDate"/"EBeginDate" (planned start) and "BFinishDate"/
// "EFinishDate" (planned finish) dates; "BCustNumber"/"ECustNumber" task-order numbers;
// "BPItemNumber"/"EPItemNumber" product codes (short codes when "LongNumber" is False);
// "BDeptNumber"/"EDeptNumber" workshop codes, or in "SUBC" "BSuplyNumber"/"ESuplyNumber"
// processing-unit codes; "BPick"/"EPick" and "BDeduct"/"EDeduct" percentage ranges;
// "CheckState" (0 all, 1 released, 2 closed), "SuspendState" (0 all, 1 suspended, 2 not),
// "UnitMode", "cboSum" (1 orders rows by department, else by product) and "SUBID" (the
// module: its task-order types). A text enters the batch only as a quoted literal with its
// quotes doubled, a date checked and rewritten as 'YYYY-MM-DD', a percentage only as digits
// with at most one point, a choice only as a checked whole number; anything else fails the
// query with the database's conversion error.
#include "platform/automation/DispatchObject.h"

#include <functional>
#include <memory>
#include <string>

class NamedValues;
class Recordset;

class IcmoPickingQuery {
public:
    using BatchRunner = std::function<std::shared_ptr<Recordset>(const std::string& batch)>;

    // The batch for these criteria.
    static std::string BuildBatch(const NamedValues& criteria);
    // The middle tier's call: the context string and the criteria (by reference, left as
    // given; a missing criteria object counts as empty criteria).
    static Variant Call(VariantArgs& args, const BatchRunner& run);
    // Adds GetICMOPicking to the middle tier's later objects.
    static void Register();
};
