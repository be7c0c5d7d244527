#pragma once
// The named queries of the shop-floor middle tier (`NorvMShopRpt.data`) behind the task-order
// reports, written as T-SQL batches so that the same text serves the demo database through
// the T-SQL runner and a production database later:
//   PPBOMMaterialNeed   material requirement summary: per open order and material the need,
//                       the current stock, what was issued from which stock, what is still to
//                       issue and a suggested order quantity;
//   GetICMODataDiff     issue variance per task order and material;
//   GetWWOrderDataDiff  the same per subcontract order line and material;
//   GetICMOExec         execution figures per task order.
// Each takes the host context string and a criteria NamedValues (by reference) and returns
// the recordset of the batch's last select. A criterion enters the batch only as a quoted
// literal with its quotes doubled, a date checked and rewritten as 'YYYY-MM-DD', or a checked
// number; a value that is not what its key needs fails the query with the database's error.
//
// Figures (base unit; the "Cu" fields are the same quantities in the item's production unit,
// the unit the suite shows as the common unit):
//   variance: FStandardQty = order quantity x usage per unit (the bill's standard input);
//     FRequestQty = planned issue, plus the scrapped quantity when "PlusScrap" is True
//     (scrapped material is issued again and is then no variance); FTrueQty = issued;
//     FScrapQty = scrapped; FQtyDiff = FRequestQty - FStandardQty;
//     FStockQtyDiff = FTrueQty - FRequestQty; FDiffPer = FQtyDiff / FStandardQty x 100 and
//     FPer = FStockQtyDiff / FRequestQty x 100 (0 when the divisor is 0), two decimals;
//     "BPer"/"EPer" bound FPer.
//   execution: FDiffQty = made - planned; FPlanPer = made / planned; FPassPer, FScrapPer,
//     FLostPer and FInStockPer = passed, scrapped, lost and stocked / made; all x 100, two
//     decimals, 0 when the divisor is 0.
//   requirement: FQty = planned issue; FQtyInv = stock on hand over all stocks; FQtyOut =
//     issued (the plan line's issue stock in FStock*); FQtyPro = FQty - FQtyOut, not below
//     0; FQtyLack = the part of FQtyPro that the stock does not cover when the stock serves
//     the open orders in the order of their numbers (so the lacks of one material add up to
//     its total still to issue less its stock, not below 0). Criteria it reads, all
//     optional: "BDate"/"EDate" (release date, subcontract orders their check date),
//     "BItemNumber"/"EItemNumber" (material), "BProc"/"EProc" (product), "BBill"/"EBill"
//     (order number) and "bLongNumber" (False: the code ranges are short codes).
#include "platform/automation/DispatchObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NamedValues;
class Recordset;

namespace ShopNamedQueries {

// Runs a T-SQL batch and gives the recordset of its last select.
using BatchRunner = std::function<std::shared_ptr<Recordset>(const std::string& batch)>;

// The member names, as the middle tier exposes them.
const std::vector<std::string>& Names();
// Whether `member` is one of them (any case).
bool IsNamedQuery(const std::string& member);

// The batch of a named query for these criteria. Raises 438 for an unknown name and the
// database's conversion errors (241 dates, 8114 numbers) for a criterion of the wrong form.
std::string BuildBatch(const std::string& member, const NamedValues& criteria);

// The middle tier's call: args are the context string and the criteria object (by
// reference; left as given). A missing criteria object counts as empty criteria.
Variant Call(const std::string& member, VariantArgs& args, const BatchRunner& run);

// Adds the four queries to the middle tier (ShopData) as members of its later objects.
void Register();

} // namespace ShopNamedQueries
