#include "demo/DemoReconciliation.h"

#include "platform/tsql/TextCollation.h"

#include <sqlite3.h>

#include <stdexcept>

const std::vector<DemoRule>& DemoReconciliationRules() {
    static const std::vector<DemoRule> rules = {
        {"issued = blue minus red requisitions of the task-order plan line",
         "SELECT count(*) FROM PPBOMEntry p WHERE p.FOrderEntryID = 0 AND abs(p.FStockQty - "
         "coalesce((SELECT "
         "sum(e.FQty) FROM ICStockBillEntry e JOIN ICStockBill b ON b.FInterID = e.FInterID WHERE "
         "b.FTranType = 24 "
         "AND e.FICMOInterID = p.FICMOInterID AND e.FPPBomEntryID = p.FEntryID), 0)) > 1e-6"},
        {"issued = subcontract issues of the subcontract plan line",
         "SELECT count(*) FROM PPBOMEntry p WHERE p.FOrderEntryID > 0 AND abs(p.FStockQty - "
         "coalesce((SELECT "
         "sum(e.FQty) FROM ICStockBillEntry e JOIN ICStockBill b ON b.FInterID = e.FInterID WHERE "
         "b.FTranType = 28 "
         "AND e.FOrderInterID = p.FICMOInterID AND e.FOrderEntryID = p.FOrderEntryID AND "
         "e.FPPBomEntryID = "
         "p.FEntryID), 0)) > 1e-6"},
        // Scrap and consumption are summed per plan line first: neither table has an index on
        // the plan line, and a correlated sum would read it once per line.
        {"scrapped = scrap bills of the plan line",
         "SELECT count(*) FROM PPBOMEntry p LEFT JOIN (SELECT FPPBOMInterID AS FInterID, "
         "FPPBomEntryID AS FEntryID, sum(FQty) AS FQty FROM ICItemScrapEntry GROUP BY "
         "FPPBOMInterID, FPPBomEntryID) s ON s.FInterID = p.FInterID AND s.FEntryID = p.FEntryID "
         "WHERE abs(p.FDiscardQty - coalesce(s.FQty, 0)) > 1e-6"},
        {"consumed = consumption records of the plan line",
         "SELECT count(*) FROM PPBOMEntry p LEFT JOIN (SELECT c.FPPBOMInterID AS FInterID, "
         "e.FPPBomEntryID AS FEntryID, sum(e.FQtyConsume) AS FQty FROM ICShop_ItemConsumeEntry e "
         "JOIN ICShop_ItemConsume c ON c.FInterID = e.FInterID WHERE c.FCancellation = 0 GROUP BY "
         "c.FPPBOMInterID, e.FPPBomEntryID) s ON s.FInterID = p.FInterID AND s.FEntryID = "
         "p.FEntryID WHERE abs(p.FQtyConsume - coalesce(s.FQty, 0)) > 1e-6"},
        {"in process = issued - scrapped - consumed, never negative",
         "SELECT count(*) FROM PPBOMEntry WHERE abs(FWIPQty - (FStockQty - FDiscardQty - "
         "FQtyConsume)) > 1e-6 OR "
         "FWIPQty < 0"},
        {"supplementary issue = issued beyond the plan",
         "SELECT count(*) FROM PPBOMEntry WHERE abs(FQtySupply - max(0, FStockQty - FQtyMust)) > "
         "1e-6"},
        {"order finished, passed, scrapped, lost = its approved completion reports",
         "SELECT count(*) FROM ICMO m WHERE abs(m.FQtyFinish - coalesce((SELECT sum(e.FQtyFinish) "
         "FROM ICMORptEntry "
         "e JOIN ICMORpt r ON r.FInterID = e.FInterID WHERE r.FStatus > 0 AND e.FSourceInterID = "
         "m.FInterID AND "
         "e.FSourceTranType = m.FTranType), 0)) > 1e-6 OR abs(m.FQtyPass - coalesce((SELECT "
         "sum(e.FQtyPass) "
         "FROM "
         "ICMORptEntry e JOIN ICMORpt r ON r.FInterID = e.FInterID WHERE r.FStatus > 0 AND "
         "e.FSourceInterID = "
         "m.FInterID), 0)) > 1e-6 OR abs(m.FQtyScrap - coalesce((SELECT sum(e.FQtyScrap) FROM "
         "ICMORptEntry e JOIN "
         "ICMORpt r ON r.FInterID = e.FInterID WHERE r.FStatus > 0 AND e.FSourceInterID = "
         "m.FInterID), 0)) > 1e-6 "
         "OR abs(m.FQtyLost - coalesce((SELECT sum(e.FQtyLoss) FROM ICMORptEntry e JOIN ICMORpt r "
         "ON r.FInterID = "
         "e.FInterID WHERE r.FStatus > 0 AND e.FSourceInterID = m.FInterID), 0)) > 1e-6"},
        {"passed = finished - scrapped (work and material)",
         "SELECT count(*) FROM ICMORptEntry WHERE abs(FQtyPass - (FQtyFinish - FQtyScrap - "
         "FQtyForItem)) > 1e-6"},
        {"order received = its product receipts, never above passed",
         "SELECT count(*) FROM ICMO m WHERE abs(m.FStockQty - coalesce((SELECT sum(e.FQty) FROM "
         "ICStockBillEntry e "
         "JOIN ICStockBill b ON b.FInterID = e.FInterID WHERE b.FTranType = 2 AND e.FSourceInterID "
         "= m.FInterID AND e.FSourceTranType = m.FTranType), "
         "0)) > 1e-6 OR m.FStockQty > m.FQtyPass + 1e-6"},
        {"subcontract line received = its subcontract receipts",
         "SELECT count(*) FROM ICSubContractEntry s WHERE abs(s.FStockQty - coalesce((SELECT "
         "sum(e.FQty) FROM "
         "ICStockBillEntry e JOIN ICStockBill b ON b.FInterID = e.FInterID WHERE b.FTranType = 5 "
         "AND "
         "e.FOrderInterID = s.FInterID AND e.FOrderEntryID = s.FEntryID), 0)) > 1e-6"},
        {"planned orders have no activity: nothing issued, reported or received",
         "SELECT count(*) FROM ICMO WHERE FStatus = 0 AND (FQtyFinish <> 0 OR FStockQty <> 0 OR "
         "FInterID IN (SELECT "
         "FICMOInterID FROM PPBOMEntry WHERE FStockQty <> 0))"},
        {"common-unit figures = base figures / production-unit coefficient",
         "SELECT count(*) FROM PPBOMEntry p JOIN t_ICItem i ON i.FItemID = p.FItemID JOIN "
         "t_MeasureUnit u ON "
         "u.FMeasureUnitID = i.FProductUnitID WHERE abs(p.FAuxQtyMust - p.FQtyMust / "
         "u.FCoefficient) > 1e-6 OR "
         "abs(p.FAuxWIPQty - p.FWIPQty / u.FCoefficient) > 1e-6"},
        {"every bill points at rows that exist",
         "SELECT (SELECT count(*) FROM PPBOM p WHERE p.FOrderEntryID = 0 AND p.FICMOInterID NOT IN "
         "(SELECT FInterID "
         "FROM ICMO)) + (SELECT count(*) FROM ICMO WHERE FItemID NOT IN (SELECT FItemID FROM "
         "t_ICItem) OR FWorkShop "
         "NOT IN (SELECT FItemID FROM t_Department) OR FType NOT IN (SELECT FInterID FROM "
         "t_SubMessage WHERE "
         "FTypeID = 243)) + (SELECT count(*) FROM t_ICItem i WHERE NOT EXISTS (SELECT 1 FROM "
         "t_MeasureUnit u WHERE "
         "u.FMeasureUnitID = i.FProductUnitID AND u.FUnitGroupID = i.FUnitGroupID))"},
        {"item codes are dotted paths of their categories",
         "SELECT count(*) FROM t_Item i WHERE i.FItemClassID = 4 AND i.FLevel > 1 AND NOT EXISTS "
         "(SELECT 1 FROM "
         "t_Item c WHERE c.FItemClassID = 4 AND c.FDetail = 0 AND c.FItemID = i.FParentID AND "
         "i.FNumber LIKE "
         "c.FNumber || '.%')"},
    };
    return rules;
}

std::vector<std::string> CheckDemoFigures(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("demo database " + path + ": " + message);
    }
    tsql::TextCollation::Register(db); // its text columns compare under the TSQL collation
    std::vector<std::string> broken;
    for (const DemoRule& rule : DemoReconciliationRules()) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, rule.sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_ROW) {
            const std::string message = sqlite3_errmsg(db);
            sqlite3_finalize(stmt);
            sqlite3_close(db);
            throw std::runtime_error(std::string("demo check \"") + rule.what + "\": " + message);
        }
        const sqlite3_int64 rows = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        if (rows != 0) {
            broken.push_back(std::string(rule.what) + ": " + std::to_string(rows) + " rows");
        }
    }
    sqlite3_close(db);
    return broken;
}
