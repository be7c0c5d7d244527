// Every built report case run end to end through the host (`norvshop run ... --format csv
// --output FILE`, a child process from start to exit) beside one hand-written SQLite query of
// the same figures (a child process too), on demo databases.
//
// Agreement: the report's detail rows (all rows, or those whose marker column holds the
// marker value, e.g. FSumSort=0) must equal the query's rows in number, and the sums of the
// named figure columns must equal the sums of the query's last columns (relative difference at
// most 1e-9). Subtotal and total rows are not compared. A case with a key (the kitting report)
// is also compared row by row: the key column's text with the query's first column and every
// figure with the query's, in the rows' order.
//
// Per case it prints min and median time of each way, the median CPU time (user and system),
// their ratio (median times) and peak memory (ru_maxrss of the child). Each child runs under an
// address-space cap (RLIMIT_AS, 8 GiB by default); a child that runs out of it is reported
// "over the cap".
//
//   report_bench [--data DIR] [--db PATH | --orders N] [--runs N] [--case TEXT]
//                [--cap-gib N] [--no-startup] [--keep-csv DIR]
//   report_bench --scale [--orders N,N,...] [--data DIR] [--runs N] [--case TEXT]
//   report_bench --kitting [--planned N,N,...] [--orders N] [--data DIR] [--runs N]
//
// --kitting runs the kitting report on the first N planned orders (by internal id; default
// 1,000, 2,000, 5,000 and 10,000) of one demo database (--orders, default 120,000 orders, which
// hold about 11,500 planned ones), beside the kitting query, and prints how time, CPU and
// memory grow from each N to the next.
//
// The first run of a case writes the CSV that is checked (kept in DIR as <case name>.csv with
// --keep-csv, to compare one build's output with another's), the others write to /dev/null. Unless
// --no-startup, every case is then timed from start to exit on a 300-order database, beside
// `norvshop list` and a program that only shows one Qt Widgets dialog (qt_dialog_floor).
// Demo databases are made once with `norvshop demo create DIR/demo-N.db --orders N` and reused
// (DIR defaults to norv_report_bench in the temporary folder). The host's data folder (criteria it remembers) is DIR/home, so that a user's own files play no
// part. The runner's environment (NORV_TSQL_NATIVE, NORV_TSQL_TRACE) passes to the host as it is.
// Times vary with the machine's load: compare the ratios of one run.
// Reports that take a list of orders get it from the database (a case's list query); a report
// that writes a permanent table (the kitting report's result table) runs on the bench's own copy
// of the database, DIR/demo-N.writable.db, and what each run added is taken out after it.
#include "platform/tsql/TextCollation.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- The cases ------------------------------------------------------------------------------

struct Case {
    std::string name;
    const char* progId;
    std::vector<std::string> options; // after --db, --format and --output
    const char* marker;               // "FIELD=VALUE" selecting detail rows; "" for every row
    std::vector<std::string> figures; // report columns summed ("F#": every column named "F" and
                                      // a number, as one figure); the query's last columns
    std::string query;
    // For reports that take a list of orders: a query on the database whose values, joined by
    // commas, replace "{list}" in the options.
    std::string listQuery = {};
    // A permanent table the report writes rows into (with a run-id column FRunID): after each
    // run the bench takes out what the run added (the whole table when the run made it), so
    // that every run starts from the same database.
    const char* writes = nullptr;
    // When set, the rows are also compared one by one, in their order: this report column's
    // text with the query's first column, and each figure with the query's figure.
    const char* key = nullptr;
};

// Task orders of the report's default scope, under their workshop and under their processing
// unit, with their ordinary material-plan lines rounded to the material's decimals.
#define RPT409_CJ_SIDE(SIDE, TABLE, DEPT)                                                          \
    "SELECT " SIDE " AS side, dp.FItemID AS deptId, dp.FName AS dept, m.FBillNo AS bill, "         \
    "c.FItemID AS child, "                                                                         \
    "c.FNumber AS childNumber, round(e.FQtyMust,c.FQtyDecimal) AS need, "                        \
    "round(e.FStockQty,c.FQtyDecimal) AS issued, round(e.FDiscardQty,c.FQtyDecimal) AS scrap, "   \
    "round(e.FWIPQty,c.FQtyDecimal) AS wip "                                                       \
    "FROM ICMO m JOIN t_ICItem p ON p.FItemID=m.FItemID "                                          \
    "JOIN " TABLE " dp ON dp.FItemID=m." DEPT " "                                                  \
    "JOIN t_WorkType w ON w.FInterID=m.FWorkTypeID "                                               \
    "JOIN t_SubMessage t ON t.FInterID=m.FType AND t.FTypeID=243 "                                 \
    "JOIN PPBOM b ON b.FICMOInterID=m.FInterID "                                                   \
    "JOIN PPBOMEntry e ON e.FInterID=b.FInterID AND e.FMaterielType=371 "                          \
    "JOIN t_ICItem c ON c.FItemID=e.FItemID "                                                      \
    "WHERE m.FStatus IN (1,2,3) AND m.FCancellation=0 AND m.FTranType=85 AND m.FType<>11060 "      \
    "AND t.FID IN ('LX1','LX2','LX4','LX6') "                                                      \
    "AND m.FCheckDate>='2000-01-01' AND m.FCheckDate<'2100-01-01' "

#define RPT409_CJ_LINES                                                                            \
    RPT409_CJ_SIDE("0", "t_Department", "FWorkShop")                                               \
    "UNION ALL " RPT409_CJ_SIDE("1", "t_Supplier", "FSupplyID")

// The open material requirements of task orders and subcontract order lines.
#define RPT404_NEEDS                                                                               \
    "SELECT e.FItemID AS item, m.FBillNo AS bill, 0 AS part, e.FEntryID AS seq, "                  \
    "e.FQtyMust AS qty, e.FStockQty AS qtyOut "                                                    \
    "FROM ICMO m JOIN PPBOMEntry e ON e.FICMOInterID=m.FInterID AND e.FOrderEntryID=0 "            \
    "JOIN t_ICItem p ON p.FItemID=m.FItemID JOIN t_ICItem c ON c.FItemID=e.FItemID "               \
    "WHERE m.FStatus>0 AND m.FStatus<>3 AND m.FCancellation=0 AND m.FTranType IN (85,571) "        \
    "AND e.FMaterielType NOT IN (373,374) "                                                        \
    "AND m.FCommitDate>='2000-01-01' AND m.FCommitDate<'2100-01-01' "                              \
    "UNION ALL "                                                                                   \
    "SELECT e.FItemID, m.FBillNo, 1, e.FEntryID, e.FQtyMust, e.FStockQty "                         \
    "FROM ICSubContract m JOIN ICSubContractEntry l ON l.FInterID=m.FInterID "                     \
    "JOIN PPBOMEntry e ON e.FICMOInterID=m.FInterID AND e.FOrderEntryID=l.FEntryID "               \
    "JOIN t_ICItem p ON p.FItemID=l.FItemID JOIN t_ICItem c ON c.FItemID=e.FItemID "               \
    "WHERE m.FStatus>0 AND m.FStatus<>3 AND m.FCancellation=0 AND l.FMrpClosed=0 "                 \
    "AND m.FClassTypeID=1007105 AND e.FMaterielType NOT IN (373,374) "                             \
    "AND m.FCheckDate>='2000-01-01' AND m.FCheckDate<'2100-01-01' "

// --- Task-order summary, material consumption, scrap, kitting and order-source reports -----

// Every date of the benchmark's criteria: 2000-01-01 to 2099-12-31.
#define WIDE(COLUMN) "date(" COLUMN ") BETWEEN '2000-01-01' AND '2099-12-31' "

// Rpt405: the task orders (not of type LX3) and the subcontract order lines of the planned-start,
// planned-finish and bill-date ranges, each with its kind of work (0 normal: LX1, LX4, LX6;
// 1 rework: LX2; 2 subcontract; 9 another type) and its workshop or supplier.
#define RPT405_WORK                                                                                \
    "SELECT m.FItemID AS item, d.FName AS shop, m.FQty AS plan, "                                  \
    "CASE WHEN t.FID IN ('LX1','LX4','LX6') THEN 0 WHEN t.FID='LX2' THEN 1 ELSE 9 END AS kind, "   \
    "m.FQtyFinish AS fin, m.FStockQty AS stocked, m.FQtyLost AS lost, "                            \
    "coalesce(m.FQtyScrap,0)+coalesce(m.FQtyForItem,0) AS scrap "                                  \
    "FROM ICMO m JOIN t_SubMessage t ON t.FTypeID=243 AND t.FInterID=m.FType "                     \
    "JOIN t_ICItem p ON p.FItemID=m.FItemID LEFT JOIN t_Department d ON d.FItemID=m.FWorkShop "    \
    "WHERE upper(t.FID)<>'LX3' AND m.FCancellation=0 AND m.FTranType IN (85,571) "                 \
    "AND " WIDE("m.FPlanCommitDate") "AND " WIDE("m.FPlanFinishDate")                              \
    "UNION ALL "                                                                                   \
    "SELECT l.FItemID, s.FName, l.FQty, 2, 0, l.FStockQty, 0, 0 "                                  \
    "FROM ICSubContract h JOIN ICSubContractEntry l ON l.FInterID=h.FInterID "                     \
    "JOIN t_ICItem p ON p.FItemID=l.FItemID LEFT JOIN t_Supplier s ON s.FItemID=h.FSupplyID "      \
    "WHERE h.FCancellation=0 AND " WIDE("h.FDate")

// Rpt405's figures per group: the whole planned quantity and the split ones, each rounded to the
// product's decimals.
#define RPT405_SUMS                                                                                \
    "sum(w.plan), "                                                                                \
    "sum(CASE w.kind WHEN 0 THEN round(w.plan,c.FQtyDecimal) ELSE 0 END), "                        \
    "sum(CASE w.kind WHEN 1 THEN round(w.plan,c.FQtyDecimal) ELSE 0 END), "                        \
    "sum(CASE w.kind WHEN 2 THEN round(w.plan,c.FQtyDecimal) ELSE 0 END), "                        \
    "sum(CASE w.kind WHEN 0 THEN round(w.fin,c.FQtyDecimal) ELSE 0 END), "                         \
    "sum(CASE w.kind WHEN 1 THEN round(w.stocked,c.FQtyDecimal) ELSE 0 END), "                     \
    "sum(CASE w.kind WHEN 2 THEN round(w.stocked,c.FQtyDecimal) ELSE 0 END), "                     \
    "sum(CASE w.kind WHEN 0 THEN round(w.scrap,c.FQtyDecimal) ELSE 0 END), "                       \
    "sum(CASE w.kind WHEN 1 THEN round(w.lost,c.FQtyDecimal) ELSE 0 END) "

// Rpt415: the live consumption entries; an entry recorded from a product receipt (source type 2,
// or 5 for a subcontract receipt) that is not yet approved counts 0 when stock moves only on
// approval.
#define RPT415_CONSUMED                                                                            \
    "(SELECT c.FICMOInterID AS mo, c.FICMOEntryID AS moLine, c.FPPBOMInterID AS bom, "             \
    "ce.FPPBomEntryID AS line, c.FSourceTranType AS st, c.FSourceInterID AS si, "                  \
    "c.FSourceEntryID AS se, ce.FQtyConsume AS qty "                                               \
    "FROM ICShop_ItemConsume c JOIN ICShop_ItemConsumeEntry ce ON ce.FInterID=c.FInterID "         \
    "WHERE c.FCancellation=0) "
#define RPT415_UNAPPROVED(TYPE, ORDER)                                                             \
    "(k.st=" TYPE " AND (SELECT FValue FROM t_SystemProfile WHERE FCategory='IC' "                 \
    "AND FKey='UPSTOCKWHENSAVE')='0' AND EXISTS (SELECT 1 FROM ICStockBill a "                     \
    "JOIN ICStockBillEntry be ON be.FInterID=a.FInterID WHERE a.FCancellation=0 "                  \
    "AND coalesce(a.FStatus,0)=0 AND be.FInterID=k.si AND be.FEntryID=k.se AND " ORDER "))"


// Rpt447: the scrap entries of approved scrap bills of the date range for task orders, under the
// workshop they name (kind 0: the scope the dialog fixes in the task-order module), with the scrap
// reason's code and the quantity in the material's production unit, rounded per entry.
#define RPT447_SIDE(KIND, UNIT, TABLE)                                                             \
    "SELECT " KIND " AS kind, e." UNIT " AS unit, m.FBillNo AS bill, e.FItemID AS item, "          \
    "r.FID AS reason, e.FQty AS qty, "                                                             \
    "CASE WHEN u.FCoefficient<>0 THEN round(e.FQty/u.FCoefficient,c.FQtyDecimal) ELSE 0 END AS cu " \
    "FROM ICItemScrapEntry e JOIN ICItemScrap s ON s.FInterID=e.FInterID "                         \
    "JOIN t_ICItem c ON c.FItemID=e.FItemID JOIN ICMO m ON m.FInterID=e.FICMOInterID "             \
    "JOIN t_ICItem p ON p.FItemID=m.FItemID JOIN " TABLE " d ON d.FItemID=e." UNIT " "             \
    "LEFT JOIN t_SubMessage r ON r.FInterID=e.FScrapReason "                                       \
    "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID=c.FProductUnitID "                              \
    "AND u.FUnitGroupID=c.FUnitGroupID "                                                           \
    "WHERE s.FStatus=1 AND " WIDE("s.FDate") "AND m.FStatus>0 AND m.FCancellation=0 "             \
    "AND m.FTranType IN (85,571) "
#define RPT447_ENTRIES RPT447_SIDE("0", "FWorkShop", "t_Department")


// Rpt400's quantity due: the standard input plus the plan line's loss rate (per cent; stored as
// a whole number, hence 100.0), in the material's quantity decimals; scrapped material is not
// due. Not the plan line's FQtyMust: the demo rounds that from a binary product, so it can be a
// last decimal short of the exact figure at a half (470 x 1.41 x 1.05 = 695.835 -> 695.83).
#define RPT400_DUE(ORDER_QTY)                                                                      \
    "round(" ORDER_QTY "*e.FQtyScrap*(1+coalesce(e.FScrap,0)/100.0),c.FQtyDecimal)"


// Rpt542 and Rpt544 take lists of orders: the first orders of the database by internal id.
#define FIRST_ORDERS(N) "SELECT FInterID FROM ICMO ORDER BY FInterID LIMIT " N

// Rpt542: the chosen planned orders in priority order (ord: n numbers them; plan is the planned
// quantity in the base unit, pten ten to the product's decimals), their bills expanded to the
// last level (assemblies with a bill of their own stand for their lines; usages multiplied as
// they are through the levels), the component rows of every order (rw: summed per level,
// usage type and scrap, as the report's rows, to 10 decimals), the free stock of every
// component (on hand outside the reject stores less locked, never below zero), then one
// recursion step per order and phase: phase 0 takes the kit from the free stock left (st, a
// JSON object by item): the least that a component allows (its free stock over its usage in
// the order, cut to the product's decimals; nothing without free stock; the plan when
// unused), never above the plan, cut to the product's decimals; phase 1 hands out each
// component row's usage times the kit, rounded to the component's decimals, never leaving the
// stock below zero. One row per order: its number, its planned quantity in the order's, the
// base and the production unit, and its kit in the order's, the base and the production unit.
// The kits are read in the recursion's order (CROSS JOIN): a join that looked them up by order
// would go through all of the recursion's rows, each holding the whole state.
std::string KittingQuery(const std::string& chosen) {
    return "WITH RECURSIVE ord AS (SELECT row_number() OVER "
           "(ORDER BY m.FQty DESC, m.FPlanCommitDate, m.FInterID) AS n, m.FInterID AS id, "
           "m.FItemID AS item, m.FBomInterID AS bom, m.FBillNo AS bill, m.FQty AS qty, "
           "m.FUnitID AS unit, coalesce((SELECT round(m.FQty*u.FCoefficient, i.FQtyDecimal) "
           "FROM t_MeasureUnit u, t_ICItem i WHERE u.FMeasureUnitID=m.FUnitID "
           "AND i.FItemID=m.FItemID), 0) AS plan, "
           "CAST('1e'||coalesce((SELECT i.FQtyDecimal FROM t_ICItem i WHERE i.FItemID=m.FItemID), "
           "0) AS REAL) AS pten FROM ICMO m WHERE m.FStatus=0 AND m.FInterID IN (" +
           chosen +
           ")), "
           "bom(obj, item, pid, need, lvl, itype, scrap, mtype, bomid) AS ("
           "SELECT o.id, o.item, 0, 1.0, 0, 1, 0, 'COM', CASE WHEN o.bom>0 THEN o.bom ELSE "
           "coalesce((SELECT min(b0.FInterID) FROM ICBOM b0 WHERE b0.FItemID=o.item "
           "AND b0.FUseStatus=1072), 0) END FROM ord o "
           "UNION ALL SELECT p.obj, c.FItemID, p.item, p.need*c.FQty*(1+c.FScrap/100.0)/b.FQty, "
           "p.lvl+1, (SELECT CASE WHEN i.FErpClsID=1 THEN 0 ELSE 1 END FROM t_ICItem i "
           "WHERE i.FItemID=c.FItemID), c.FScrap, coalesce((SELECT sm.FID FROM t_SubMessage sm "
           "WHERE sm.FInterID=c.FMaterielType AND sm.FParentID=173), ''), "
           "coalesce((SELECT min(b0.FInterID) FROM ICBOM b0 WHERE b0.FItemID=c.FItemID "
           "AND b0.FUseStatus=1072), 0) "
           "FROM bom p JOIN ICBOM b ON b.FInterID=p.bomid JOIN ICBOMChild c ON c.FInterID=b.FInterID "
           "WHERE p.bomid>0 AND b.FQty<>0 AND p.lvl<30), "
           "rw AS (SELECT o.n, b.item, round(sum(b.need), 10) AS need FROM bom b JOIN ord o "
           "ON o.id=b.obj WHERE b.pid>0 AND b.bomid=0 AND b.mtype='COM' "
           "GROUP BY o.n, b.item, b.lvl, b.itype, b.scrap), "
           "com AS (SELECT n, item, sum(need) AS needsum, json_group_array(need) AS needs FROM rw "
           "GROUP BY n, item), "
           "inv AS (SELECT it.FItemID AS item, CAST('1e'||it.FQtyDecimal AS REAL) AS ten, "
           "max(coalesce((SELECT sum(v.FQty) FROM ICInventory v JOIN t_Stock s "
           "ON s.FItemID=v.FStockID WHERE v.FItemID=it.FItemID AND s.FProperty<>12), 0) - "
           "coalesce((SELECT sum(l.FQty) FROM t_LockStock l WHERE l.FItemID=it.FItemID), 0), 0) "
           "AS free FROM t_ICItem it WHERE it.FItemID IN (SELECT item FROM com)), "
           "kit(n, phase, st, k) AS (SELECT 1, 0, (SELECT json_group_object(item, free) FROM inv), "
           "NULL UNION ALL SELECT CASE WHEN phase=0 THEN n ELSE n+1 END, 1-phase, "
           "CASE WHEN phase=0 THEN st ELSE json_patch(st, (SELECT json_group_object(c.item, "
           "round(max(json_extract(st, '$.\"'||c.item||'\"') - (SELECT sum(round(j.value*k*i.ten)"
           "/i.ten) FROM json_each(c.needs) j), 0), 10)) FROM com c JOIN inv i ON i.item=c.item "
           "WHERE c.n=kit.n)) END, "
           "CASE WHEN phase=0 THEN (SELECT CAST(round(coalesce((SELECT min(CASE "
           "WHEN c.needsum<=0 THEN o.plan WHEN json_extract(st, '$.\"'||c.item||'\"')>0 THEN "
           "min(o.plan, round(CAST(round((json_extract(st, '$.\"'||c.item||'\"')*1.0/c.needsum"
           "+1e-9)*o.pten, 6) AS INTEGER)/o.pten, 10)) ELSE min(o.plan, 0) END) FROM com c "
           "WHERE c.n=o.n), 0)*o.pten, 6) AS INTEGER)/o.pten FROM ord o WHERE o.n=kit.n) "
           "ELSE k END FROM kit WHERE n <= (SELECT count(*) FROM ord)) "
           "SELECT o.bill, o.qty, o.qty*coalesce(u.FCoefficient,1)/coalesce(b.FCoefficient,1), "
           "CASE WHEN p.FProductUnitID=0 THEN 0 "
           "ELSE o.qty*coalesce(u.FCoefficient,1)/coalesce(cu.FCoefficient,1) END, "
           "k.k*coalesce(b.FCoefficient,1)/coalesce(u.FCoefficient,1), k.k, "
           "CASE WHEN p.FProductUnitID=0 THEN 0 "
           "ELSE k.k*coalesce(b.FCoefficient,1)/coalesce(cu.FCoefficient,1) END "
           "FROM kit k CROSS JOIN ord o ON o.n=k.n JOIN t_ICItem p ON p.FItemID=o.item "
           "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID=o.unit "
           "LEFT JOIN t_MeasureUnit b ON b.FMeasureUnitID=p.FUnitID "
           "LEFT JOIN t_MeasureUnit cu ON cu.FMeasureUnitID=p.FProductUnitID "
           "WHERE k.phase=1 ORDER BY o.n";
}

// Rpt542 on the chosen orders (their bill numbers from `list`, the orders themselves from
// `chosen`), its rows compared one by one with the kitting query's.
Case KittingCase(std::string name, const std::string& list, const std::string& chosen) {
    Case c{std::move(name), "NorvShopRpt.Rpt542", {"--subid", "CJ", "--set", "vaSpreadBills={list}"},
           "",
           {"FPlanQty", "FPlanQtyBase", "FCUPlanQty", "FAuxAvaQty", "FAuxAvaQtyBase", "FCUAuxAvaQty"},
           KittingQuery(chosen), list, "MAResultDetail16394", "FICMONumber"};
    return c;
}

// The first n planned orders of the database by internal id.
std::string FirstPlanned(long n) {
    return "SELECT FInterID FROM ICMO WHERE FStatus=0 ORDER BY FInterID LIMIT " + std::to_string(n);
}

// Rpt544: each listed task order traced back through the planned-order relations, one step per
// level (the orders reached at one level counted once), down to the planned orders without
// relations; a task order made from no planned order but from a sales order line counts once.
#define RPT544_ORIGINS                                                                             \
    "WITH RECURSIVE tr(mo, po, depth) AS ("                                                        \
    "SELECT FInterID, FPlanOrderInterID, 0 FROM ICMO WHERE FInterID IN (" FIRST_ORDERS("10000") ") " \
    "UNION SELECT tr.mo, r.FSrcInterID, tr.depth+1 FROM tr "                                       \
    "JOIN ICPlanOrderRel r ON r.FDstInterID=tr.po "                                                \
    "WHERE tr.depth < (SELECT count(*) FROM ICPlanOrderRel)), "                                    \
    "origin(mo, po, type, src, line) AS ("                                                         \
    "SELECT tr.mo, tr.po, CASE WHEN g.FOrgPPOInterID>0 THEN 110 "                                  \
    "WHEN g.FOrgSaleInterID>0 THEN 120 ELSE 0 END, "                                               \
    "CASE WHEN g.FOrgPPOInterID>0 THEN g.FOrgPPOInterID ELSE g.FOrgSaleInterID END, "              \
    "g.FOrgEntyrID FROM tr JOIN ICMRPResult g ON g.FInterID=tr.po "                                \
    "WHERE NOT EXISTS (SELECT 1 FROM ICPlanOrderRel r WHERE r.FDstInterID=tr.po) "                 \
    "UNION ALL SELECT m.FInterID, m.FPlanOrderInterID, 120, m.FOrderInterID, m.FSourceEntryID "    \
    "FROM ICMO m WHERE m.FInterID IN (" FIRST_ORDERS("10000") ") "                                 \
    "AND m.FPlanOrderInterID=0 AND m.FOrderInterID>0) "

// --- The scheduling and progress reports (Rpt430, Rpt433, Rpt437, Rpt438, Rpt600) ----------
// Dates: the demo database's orders lie in the year before the day it was made and a few months
// after it (made in December 2026 here). Rpt430 takes 90 weekly cycles from Monday 2025-12-01
// to Sunday 2027-08-22; Rpt437 and Rpt600 take the month and the week of Wednesday 2026-11-18.
//
// Rpt430 deletes the schedule rows of task orders deleted, cancelled or changed since they were
// scheduled, on every run: the first run on a database changes it, the later ones do not. Its
// queries leave those rows out the same way, so every run compares the same figures.

// The schedule detail rows the production schedule takes: cycles of the planning-cycle unit that
// meet the dates, task orders still as they were scheduled, the planned quantity of a task order
// shared out evenly over its rows.
#define RPT430_TAKEN(STATUS)                                                                       \
    "WITH cyc AS (SELECT FSeqID FROM t_WoCycle WHERE FCycleName=(SELECT FValue FROM "              \
    "t_SystemProfile WHERE FCategory='IC' AND FKey='PlanCycle') AND FStartDate<'2027-08-23' "      \
    "AND FEndDate>='2025-12-01'), "                                                                \
    "taken AS (SELECT d.FInterID AS ord, d.FDeptID AS dept, m.FItemID AS item, "                   \
    "m.FQty*1.0/count(*) OVER (PARTITION BY d.FInterID) AS share, d.FQtySchedule AS sched "        \
    "FROM t_WoScheduleDetail d JOIN cyc ON cyc.FSeqID=d.FSeqID "                                   \
    "JOIN ICMO m ON m.FInterID=d.FInterID JOIN t_WoSchedule s ON s.FInterID=d.FInterID "           \
    "JOIN t_Item dp ON dp.FItemID=d.FDeptID JOIN t_ICItem p ON p.FItemID=m.FItemID "               \
    "WHERE m.FTranType<>54 AND m.FCancellation=0 AND coalesce(m.FItemID<>s.FItemID,0)=0 "          \
    "AND coalesce(m.FWorkShop<>s.FWorkShop,0)=0 AND coalesce(m.FQty<>s.FQty,0)=0 "                \
    "AND coalesce(m.FPlanFinishDate<>s.FPlanFinishDate,0)=0 " STATUS ") "

// Per product: its name with the model, its planned quantity, that in the production unit of its
// unit group (0 without one) and the scheduled quantity of all its cycles.
#define RPT430_PRODUCT_FIGURES                                                                     \
    "p.FName || CASE WHEN coalesce(p.FModel,'')<>'' THEN ' ('||p.FModel||')' ELSE '' END AS name, " \
    "sum(t.share), CASE WHEN pu.FMeasureUnitID IS NULL THEN 0 "                                    \
    "ELSE round(sum(t.share)/coalesce(pu.FCoefficient,1),p.FQtyDecimal) END, sum(t.sched) "      \
    "FROM taken t JOIN t_ICItem p ON p.FItemID=t.item "                                            \
    "LEFT JOIN t_MeasureUnit pu ON pu.FUnitGroupID=p.FUnitGroupID "                                \
    "AND pu.FMeasureUnitID=p.FProductUnitID "

// Rpt437: task orders that count (not cancelled, not of type 54 or 571, not of production type
// LX4), the month's products (any task order of theirs planned to finish in the month but of type
// LX4), and the first working day of the month.
#define RPT437_LX4                                                                                 \
    "(SELECT FInterID FROM t_SubMessage WHERE FTypeID=243 AND upper(FID)='LX4')"
#define RPT437_SUM(COLUMN, CONDITION)                                                              \
    "round(coalesce(sum(CASE WHEN " CONDITION " THEN m." COLUMN " END),0),dec)"

// Rpt433: the production requisition lines in the range, with their materials' decimals (0 when
// the material's base unit is not found).
#define RPT433_LINES                                                                               \
    "WITH lines AS (SELECT e.FItemID AS mat, e.FQty AS qty, e.FSourceInterID AS src, "             \
    "e.FSourceTranType AS srcType FROM ICStockBill b JOIN ICStockBillEntry e "                     \
    "ON e.FInterID=b.FInterID JOIN t_ICItem c ON c.FItemID=e.FItemID "                             \
    "WHERE b.FTranType=24 AND b.FStatus>0 AND b.FDate>='2000-01-01' AND b.FDate<'2100-01-01'), "   \
    "mat AS (SELECT c.FItemID, c.FNumber, CASE WHEN u.FMeasureUnitID IS NULL THEN 0 "              \
    "ELSE c.FQtyDecimal END AS dec FROM t_ICItem c LEFT JOIN t_MeasureUnit u "                    \
    "ON u.FUnitGroupID=c.FUnitGroupID AND u.FMeasureUnitID=c.FUnitID), "                           \
    "tied AS (SELECT m.FItemID AS prod, m.FInterID AS ord, m.FQtyPass AS pass, l.mat, l.qty "      \
    "FROM lines l JOIN ICMO m ON m.FInterID=l.src AND m.FTranType=l.srcType "                      \
    "WHERE m.FTranType IN (85,571) AND m.FCancellation=0), "                                       \
    "output AS (SELECT prod, sum(pass) AS out FROM (SELECT DISTINCT prod, ord, pass FROM tied) "   \
    "GROUP BY prod) "

std::vector<Case> Cases() {
    const std::vector<std::string> dates = {"--set", "DtpBDate=2000-01-01", "--set",
                                            "DtpEDate=2099-12-31"};
    auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The scope list is fixed by the module (task orders: by workshop) and takes no value.
    const std::vector<std::string> rpt409 = {"--set", "cmbCheckState=0", "--set", "cmbSuspend=0"};
    // Every code box of the scheduling reports' dialogs emptied: the dialog starts from the
    // criteria last used on the database (kept in it per user), which another run may have set.
    auto blanks = [](int boxes) {
        std::vector<std::string> set;
        for (int i = 0; i < boxes; ++i) {
            set.push_back("--set");
            set.push_back("txtItem(" + std::to_string(i) + ")=");
        }
        return set;
    };
    const std::vector<std::string> rpt430 =
        with({"--set", "DtpBDate=2025-12-01", "--set", "DtpEDate=2027-08-22"}, blanks(6));
    const std::vector<std::string> rpt405 = {
        "--set", "DtpBStartDate=2000-01-01", "--set", "DtpEStartDate=2099-12-31",
        "--set", "DtpBFinishDate=2000-01-01", "--set", "DtpEFinishDate=2099-12-31",
        "--set", "cmbCheckState=0", "--set", "cmbSuspend=0"};
    // Rpt400: per order (line) and plan material, the standard input (order quantity times
    // usage), the quantity due (RPT400_DUE) and the quantity issued, each summed over the
    // material's plan lines. Workshop task orders are those of transaction type 85 but not of
    // type 11060.
    return {
        {"Rpt400 CJ", "NorvShopRpt.Rpt400", with({"--subid", "CJ"}, dates), "",
         {"FStandardQty", "FRequestQty", "FTrueQty"},
         "SELECT m.FBillNo, c.FNumber, cu.FName, cc.FName, sum(m.FQty*e.FQtyScrap), "
         "sum(" RPT400_DUE("m.FQty") "), sum(e.FStockQty) "
         "FROM ICMO m JOIN PPBOMEntry e ON e.FICMOInterID=m.FInterID AND e.FOrderEntryID=0 "
         "JOIN t_ICItem p ON p.FItemID=m.FItemID JOIN t_ICItem c ON c.FItemID=e.FItemID "
         "LEFT JOIN t_MeasureUnit cu ON cu.FMeasureUnitID=c.FUnitID "
         "LEFT JOIN t_MeasureUnit cc ON cc.FMeasureUnitID=c.FProductUnitID "
         "WHERE m.FStatus>0 AND m.FCancellation=0 AND m.FTranType=85 AND m.FType<>11060 "
         "AND e.FMaterielType NOT IN (373,374) "
         "AND m.FCommitDate>='2000-01-01' AND m.FCommitDate<'2100-01-01' "
         "GROUP BY m.FInterID, c.FItemID ORDER BY m.FBillNo, c.FNumber"},
        {"Rpt400 SUBC", "NorvShopRpt.Rpt400", with({"--subid", "SUBC"}, dates), "",
         {"FStandardQty", "FRequestQty", "FTrueQty"},
         "SELECT m.FBillNo, l.FEntryID, c.FNumber, cu.FName, cc.FName, sum(l.FQty*e.FQtyScrap), "
         "sum(" RPT400_DUE("l.FQty") "), sum(e.FStockQty) "
         "FROM ICSubContract m JOIN ICSubContractEntry l ON l.FInterID=m.FInterID "
         "JOIN PPBOMEntry e ON e.FICMOInterID=m.FInterID AND e.FOrderEntryID=l.FEntryID "
         "JOIN t_ICItem p ON p.FItemID=l.FItemID JOIN t_ICItem c ON c.FItemID=e.FItemID "
         "LEFT JOIN t_MeasureUnit cu ON cu.FMeasureUnitID=c.FUnitID "
         "LEFT JOIN t_MeasureUnit cc ON cc.FMeasureUnitID=c.FProductUnitID "
         "WHERE m.FStatus>0 AND m.FCancellation=0 AND m.FClassTypeID=1007105 "
         "AND e.FMaterielType NOT IN (373,374) "
         "AND m.FCheckDate>='2000-01-01' AND m.FCheckDate<'2100-01-01' "
         "GROUP BY m.FInterID, l.FEntryID, c.FItemID ORDER BY m.FBillNo, l.FEntryID, c.FNumber"},
        {"Rpt401", "NorvShopRpt.Rpt401",
         with({"--subid", "CJ", "--set", "DtpPlanBDate=2000-01-01", "--set",
               "DtpPlanEDate=2099-12-31", "--set", "DtpFinBDate=2000-01-01", "--set",
               "DtpFinEDate=2099-12-31"},
              dates),
         "",
         {"FPlanQty", "FFinishQty", "FPassQty", "FInStockQty", "FScrapQty"},
         "SELECT coalesce(d.FName,''), coalesce(wt.FName,''), "
         "coalesce(so.FBillNo,m.FOrderBillNo,''), m.FBillNo, p.FNumber, pu.FName, "
         "date(m.FCommitDate), m.FQty, m.FQtyFinish, m.FQtyPass, m.FStockQty, "
         "coalesce(m.FQtyScrap,0)+coalesce(m.FQtyForItem,0) "
         "FROM ICMO m JOIN t_ICItem p ON p.FItemID=m.FItemID "
         "LEFT JOIN t_Department d ON d.FItemID=m.FWorkShop "
         "LEFT JOIN t_WorkType wt ON wt.FInterID=m.FWorkTypeID "
         "LEFT JOIN SEOrder so ON so.FInterID=m.FOrderInterID AND m.FOrderInterID<>0 "
         "LEFT JOIN t_MeasureUnit pu ON pu.FMeasureUnitID=p.FUnitID "
         "WHERE m.FStatus>0 AND m.FCancellation=0 AND m.FTranType IN (85,571) "
         "AND m.FCommitDate>='2000-01-01' AND m.FCommitDate<'2100-01-01' "
         "AND m.FPlanCommitDate>='2000-01-01' AND m.FPlanCommitDate<'2100-01-01' "
         "AND m.FPlanFinishDate>='2000-01-01' AND m.FPlanFinishDate<'2100-01-01' "
         "ORDER BY m.FBillNo"},
        // The stock hands out to the requirements of one material in the order of their bill
        // numbers: each row's share from a running sum over the rows before it.
        {"Rpt404", "NorvShopRpt.Rpt404",
         {"--subid", "CJ", "--filter", "BDate=2000-01-01", "--filter", "EDate=2099-12-31"},
         "",
         {"FQty", "FQtyInv", "FQtyOut", "FQtyPro", "FQtyLack"},
         "SELECT c.FNumber, r.bill, r.qty, r.inv, r.qtyOut, r.pro, "
         "CASE WHEN r.pro<=0 THEN 0 WHEN r.before>=r.inv THEN r.pro "
         "WHEN r.before+r.pro<=r.inv THEN 0 ELSE r.before+r.pro-r.inv END "
         "FROM (SELECT w.*, coalesce(sum(w.pro) OVER (PARTITION BY w.item ORDER BY w.bill, "
         "w.part, w.seq ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING),0) AS before "
         "FROM (SELECT n.*, coalesce(i.qty,0) AS inv, "
         "CASE WHEN n.qty>n.qtyOut THEN n.qty-n.qtyOut ELSE 0 END AS pro "
         "FROM (" RPT404_NEEDS ") n "
         "LEFT JOIN (SELECT FItemID, sum(FQty) AS qty FROM ICInventory GROUP BY FItemID) i "
         "ON i.FItemID=n.item) w) r "
         "JOIN t_ICItem c ON c.FItemID=r.item ORDER BY c.FNumber, r.bill"},
        {"Rpt409 CJ by order", "NorvShopRpt.Rpt409",
         with(with({"--subid", "CJ", "--set", "cobSum=0"}, rpt409), dates), "FSumSort=0",
         {"FChildNeedQty", "FChildOutQty", "FChildDiscardQty", "FChildWIPQty"},
         "SELECT side, dept, bill, childNumber, need, issued, scrap, wip FROM (" RPT409_CJ_LINES
         ") ORDER BY side, dept, bill"},
        {"Rpt409 CJ by material", "NorvShopRpt.Rpt409",
         with(with({"--subid", "CJ", "--set", "cobSum=1"}, rpt409), dates), "FSumSort=0",
         {"FChildNeedQty", "FChildOutQty", "FChildDiscardQty", "FChildWIPQty"},
         "SELECT side, dept, min(childNumber), sum(need), sum(issued), sum(scrap), sum(wip) "
         "FROM (" RPT409_CJ_LINES ") GROUP BY side, deptId, child ORDER BY side, dept"},
        {"Rpt409 SUBC by line", "NorvShopRpt.Rpt409",
         with({"--subid", "SUBC", "--set", "cobSum=2", "--set", "cmbCheckState=0"}, dates),
         "FSumSort=0",
         {"FChildNeedQty", "FChildOutQty", "FChildDiscardQty", "FChildWIPQty"},
         "SELECT s.FName, m.FBillNo, l.FEntryID, c.FNumber, round(e.FQtyMust,c.FQtyDecimal), "
         "round(e.FStockQty,c.FQtyDecimal), round(e.FDiscardQty,c.FQtyDecimal), "
         "round(e.FWIPQty,c.FQtyDecimal) "
         "FROM ICSubContract m JOIN ICSubContractEntry l ON l.FInterID=m.FInterID "
         "JOIN t_ICItem p ON p.FItemID=l.FItemID JOIN t_Supplier s ON s.FItemID=m.FSupplyID "
         "JOIN t_SubMessage t ON t.FInterID=m.FInvStyle AND t.FTypeID=632 "
         "JOIN PPBOM b ON b.FICMOInterID=m.FInterID AND b.FOrderEntryID=l.FEntryID "
         "JOIN PPBOMEntry e ON e.FInterID=b.FInterID AND e.FMaterielType=371 "
         "JOIN t_ICItem c ON c.FItemID=e.FItemID "
         "WHERE m.FStatus IN (1,2,3) AND m.FCancellation=0 AND m.FClassTypeID=1007105 "
         "AND m.FCheckDate>='2000-01-01' AND m.FCheckDate<'2100-01-01' "
         "ORDER BY s.FName, m.FBillNo, l.FEntryID"},
        // Task-order summary, material consumption, scrap, kitting and order-source reports.
        {"Rpt405 by product", "NorvShopRpt.Rpt405", with({"--subid", "CJ", "--set", "chkGroupBy=0"},
                                                         rpt405),
         "",
         {"FPlanQty", "FNormalPlanQty", "FBackPlanQty", "FHelpPlanQty", "FNormalFinishQty",
          "FBackInQty", "FHelpInQty", "FNormalScrapQty", "FBackLostQty"},
         "SELECT c.FNumber, " RPT405_SUMS "FROM (" RPT405_WORK ") w "
         "JOIN t_ICItem c ON c.FItemID=w.item GROUP BY w.item ORDER BY c.FName"},
        {"Rpt405 by workshop", "NorvShopRpt.Rpt405",
         with({"--subid", "CJ", "--set", "chkGroupBy=1", "--set", "cmbGroupBy=生产车间", "--set",
               "chkOnlyShowSum=0"},
              rpt405),
         "FSumSort=0",
         {"FPlanQty", "FNormalPlanQty", "FBackPlanQty", "FHelpPlanQty", "FNormalFinishQty",
          "FBackInQty", "FHelpInQty", "FNormalScrapQty", "FBackLostQty"},
         "SELECT w.shop, c.FNumber, " RPT405_SUMS "FROM (" RPT405_WORK ") w "
         "JOIN t_ICItem c ON c.FItemID=w.item GROUP BY w.shop, w.item ORDER BY w.shop, c.FNumber"},
        // Every plan line of the chosen orders once per live consumption entry of it, or once.
        {"Rpt415 CJ", "NorvShopRpt.Rpt415",
         with({"--subid", "CJ", "--report-id", "415", "--set", "cmbCheckState=0", "--set",
               "cmbSuspend=0"},
              dates),
         "FSumSort=0", {"FPPBOMQtyMust", "FPPBOMStockQty", "FConsumeQty"},
         "SELECT m.FBillNo, e.FEntryID, coalesce(e.FQtyMust,0), coalesce(e.FStockQty,0), "
         "CASE WHEN " RPT415_UNAPPROVED("2", "be.FICMOInterID=m.FInterID") " THEN 0 "
         "ELSE k.qty END "
         "FROM ICMO m JOIN PPBOM b ON b.FICMOInterID=m.FInterID "
         "JOIN PPBOMEntry e ON e.FInterID=b.FInterID AND e.FMaterielType IN (371,375) "
         "LEFT JOIN " RPT415_CONSUMED "k ON k.mo=m.FInterID AND k.bom=b.FInterID "
         "AND k.line=e.FEntryID "
         "WHERE m.FCancellation=0 AND m.FStatus IN (1,2,3) AND m.FType IN (1054,1055,11059,11060) "
         "AND " WIDE("m.FCheckDate") "ORDER BY m.FWorkShop, m.FBillNo"},
        {"Rpt415 SUBC", "NorvShopRpt.Rpt415",
         with({"--subid", "SUBC", "--report-id", "415", "--set", "cmbCheckState=0"}, dates),
         "FSumSort=0", {"FPPBOMQtyMust", "FPPBOMStockQty", "FConsumeQty"},
         "SELECT m.FBillNo, l.FEntryID, e.FEntryID, "
         "CASE WHEN e.FOrderEntryID>0 THEN coalesce(e.FQtyMust,0) ELSE 0 END, "
         "CASE WHEN e.FOrderEntryID>0 THEN coalesce(e.FStockQty,0) ELSE 0 END, "
         "CASE WHEN " RPT415_UNAPPROVED("5", "be.FOrderInterID=m.FInterID AND be.FOrderEntryID=l.FEntryID")
         " THEN 0 ELSE k.qty END "
         "FROM ICSubContract m JOIN ICSubContractEntry l ON l.FInterID=m.FInterID "
         "JOIN PPBOM b ON b.FICMOInterID=m.FInterID AND b.FOrderEntryID=l.FEntryID "
         "JOIN PPBOMEntry e ON e.FInterID=b.FInterID AND e.FMaterielType IN (371,375) "
         "LEFT JOIN " RPT415_CONSUMED "k ON k.st=5 AND k.mo=m.FInterID AND k.moLine=l.FEntryID "
         "AND k.bom=b.FInterID AND k.line=e.FEntryID "
         "WHERE m.FCancellation=0 AND m.FStatus IN (1,2,3) AND " WIDE("m.FDate")
         "ORDER BY m.FSupplyID, m.FBillNo, l.FEntryID"},
        // Scrap per unit, order and material; per material with a column pair per reason.
        {"Rpt447 by unit, order", "NorvShopRpt.Rpt447",
         with({"--subid", "CJ", "--report-id", "447", "--set",
               "chkSumByDept=1", "--set", "chkSumByMO=1", "--set", "chkSumByReason=0", "--set",
               "cmbCheckState=0", "--set", "cmbSuspend=0"},
              dates),
         "FSumSort=0", {"FScrapQty", "FScrapQtyCu"},
         "SELECT kind, unit, bill, item, sum(qty), sum(cu) FROM (" RPT447_ENTRIES ") "
         "GROUP BY kind, unit, bill, item ORDER BY kind, unit, bill"},
        {"Rpt447 by reason", "NorvShopRpt.Rpt447",
         with({"--subid", "CJ", "--report-id", "447", "--set",
               "chkSumByDept=0", "--set", "chkSumByMO=0", "--set", "chkSumByReason=1", "--set",
               "cmbCheckState=0", "--set", "cmbSuspend=0"},
              dates),
         "FSumSort=0", {"F无", "FBF01", "FBF'06Cu", "FScrapQty", "FScrapQtyCu"},
         "SELECT c.FNumber, sum(CASE WHEN w.reason IS NULL THEN w.qty END), "
         "sum(CASE WHEN w.reason='BF01' THEN w.qty END), "
         "sum(CASE WHEN w.reason='BF''06' THEN w.cu END), sum(w.qty), sum(w.cu) "
         "FROM (" RPT447_ENTRIES ") w JOIN t_ICItem c ON c.FItemID=w.item "
         "GROUP BY w.item ORDER BY c.FNumber"},
        // The planned orders among the first 2,000 orders with their kit quantities: the free
        // stock handed out order after order (KittingQuery).
        KittingCase("Rpt542",
                    "SELECT FBillNo FROM ICMO WHERE FInterID IN (" FIRST_ORDERS("2000") ") "
                    "ORDER BY FInterID",
                    FIRST_ORDERS("2000")),
        // The first 10,000 task orders traced to their origins.
        {"Rpt544", "NorvShopRpt.Rpt544",
         {"--subid", "CJ", "--report-id", "544", "--filter", "FInterID=[{list}]"}, "",
         {"FQty", "FSourceBillEntryID", "FOrderQty"},
         RPT544_ORIGINS
         "SELECT m.FBillNo, m.FQty, o.line, CASE o.type "
         "WHEN 110 THEN (SELECT e.FQty FROM PPOrder h JOIN PPOrderEntry e ON e.FInterID=h.FInterID "
         "WHERE h.FInterID=o.src AND e.FEntryID=o.line) "
         "WHEN 120 THEN (SELECT e.FQty FROM SEOrder h JOIN SEOrderEntry e ON e.FInterID=h.FInterID "
         "WHERE h.FInterID=o.src AND e.FEntryID=o.line) ELSE 0 END "
         "FROM origin o JOIN ICMO m ON m.FInterID=o.mo ORDER BY m.FBillNo, o.po, o.type",
         FIRST_ORDERS("10000")},
        // Issue detail by department and product of every task order planned in the range: the
        // sets planned and picked are those of the plan line that allows the fewest.
        {"CRpt548", "NorvShopRpt.CRpt548",
         {"--subid", "CJ", "--report-id", "548", "--filter", "BBeginDate=2000-01-01", "--filter",
          "EBeginDate=2099-12-31", "--filter", "BFinishDate=2000-01-01", "--filter",
          "EFinishDate=2099-12-31", "--filter", "cboSum=1", "--filter", "UnitMode=0", "--filter",
          "CheckState=0", "--filter", "SuspendState=0", "--filter", "SUBID=CJ"},
         "", {"FQty", "FStockQty", "FQtyMust", "FQtyPick"},
         "SELECT d.FName, i.FNumber, m.FBillNo, m.FQty, m.FStockQty, coalesce(round(x.must,4),0), "
         "coalesce(round(CASE WHEN x.pick<0 THEN 0 ELSE x.pick END,4),0) "
         "FROM ICMO m JOIN t_ICItem i ON i.FItemID=m.FItemID "
         "LEFT JOIN t_Department d ON d.FItemID=m.FWorkShop "
         "LEFT JOIN (SELECT l.mo, min(l.must/l.sets) AS must, min(l.issued/l.sets) AS pick "
         "FROM (SELECT e.FICMOInterID AS mo, e.FQtyMust AS must, "
         "e.FQtyScrap*(1+e.FScrap/100.0) AS sets, "
         "coalesce((SELECT sum(be.FQty) FROM ICStockBillEntry be "
         "JOIN ICStockBill b ON b.FInterID=be.FInterID WHERE b.FTranType=24 "
         "AND b.FCancellation=0 AND be.FICMOInterID=e.FICMOInterID "
         "AND be.FPPBomEntryID=e.FEntryID),0) AS issued "
         "FROM PPBOMEntry e WHERE e.FOrderEntryID=0 AND e.FMaterielType=371 "
         "AND e.FQtyScrap>0) l GROUP BY l.mo) x ON x.mo=m.FInterID "
         "WHERE m.FTranType=85 AND m.FCancellation=0 AND m.FStatus IN (1,2,3) "
         "AND m.FType NOT IN (1067,11060) "
         "AND " WIDE("m.FPlanCommitDate") "AND " WIDE("m.FPlanFinishDate")
         "ORDER BY d.FName, i.FNumber, m.FBillNo"},
        // The scheduling and progress reports.
        // One row per product: its share of the planned quantities and its cycles.
        {"Rpt430 by product", "NorvShopRpt.Rpt430",
         with({"--subid", "CJ", "--set", "cmbGroupBy=产品", "--set", "chkDisplayUnLocked=1"},
              rpt430),
         "FSumSort=",
         {"FQty", "FQtyCu", "F#"},
         RPT430_TAKEN("") "SELECT " RPT430_PRODUCT_FIGURES "GROUP BY t.item ORDER BY name"},
        // Locked rows only; per department a row per product and under it a row per task order.
        {"Rpt430 by task order", "NorvShopRpt.Rpt430",
         with({"--subid", "CJ", "--set", "cmbGroupBy=生产任务单", "--set",
               "chkDisplayUnLocked=0"},
              rpt430),
         "FSumSort=",
         {"FQty", "FQtyCu", "F#"},
         RPT430_TAKEN("AND d.FDetailStatus=1")
         "SELECT t.dept, 0 AS ord, " RPT430_PRODUCT_FIGURES "GROUP BY t.dept, t.item "
         "UNION ALL SELECT t.dept, t.ord, " RPT430_PRODUCT_FIGURES
         "GROUP BY t.dept, t.item, t.ord ORDER BY 1 DESC, 3 DESC"},
        // Tied requisitions per product and material (the product's output counted once per
        // task order), then untied ones per material.
        {"Rpt433 both scopes", "NorvShopRpt.Rpt433",
         with({"--subid", "CJ", "--set", "DtpBDate=2000-01-01", "--set", "DtpEDate=2099-12-31",
               "--set", "cboStock=0", "--set", "cboIcmo=0", "--set", "cboSuspend=0", "--set",
               "cboState=0"},
              blanks(8)),
         "FSumSort=0",
         {"FQty", "FQtyUse", "FUseAver"},
         RPT433_LINES
         "SELECT g.prod, g.mat, round(o.out,c.dec), round(g.used,c.dec), "
         "CASE WHEN o.out<>0 THEN round(g.used*1.0/o.out,c.dec) ELSE 0 END "
         "FROM (SELECT prod, mat, sum(qty) AS used FROM tied GROUP BY prod, mat) g "
         "JOIN output o ON o.prod=g.prod JOIN mat c ON c.FItemID=g.mat "
         "UNION ALL SELECT 0, l.mat, 0, round(sum(l.qty),c.dec), 0 FROM lines l "
         "JOIN mat c ON c.FItemID=l.mat "
         "WHERE NOT EXISTS (SELECT 1 FROM ICMO x WHERE x.FInterID=l.src) GROUP BY l.mat"},
        // The products of the month with the day's, the month's and the month-to-date figures.
        {"Rpt437", "NorvShopRpt.Rpt437",
         with({"--subid", "CJ", "--set", "dtpStat=2026-11-18"}, blanks(4)),
         "FSumSort=0",
         {"FQty", "FQtyPass", "FQtyM", "FQtyMTotal", "FQtyPassMTotal"},
         "WITH items AS (SELECT DISTINCT FItemID FROM ICMO WHERE FType NOT IN " RPT437_LX4
         " AND FPlanFinishDate>='2026-11-01' AND FPlanFinishDate<'2026-12-01'), "
         "mstart AS (SELECT min(FDay) AS d FROM t_Workcalendar WHERE FDay>='2026-11-01' "
         "AND FDay<'2026-12-01'), "
         "it AS (SELECT i.FItemID, c.FNumber, CASE WHEN u.FMeasureUnitID IS NULL THEN 0 "
         "ELSE c.FQtyDecimal END AS dec FROM items i LEFT JOIN t_ICItem c ON c.FItemID=i.FItemID "
         "LEFT JOIN t_MeasureUnit u ON u.FUnitGroupID=c.FUnitGroupID "
         "AND u.FMeasureUnitID=c.FUnitID) "
         "SELECT it.FNumber, "
         RPT437_SUM("FQty", "m.FPlanFinishDate='2026-11-18 00:00:00.000'") ", "
         RPT437_SUM("FQtyPass", "m.FFinishDate='2026-11-18 00:00:00.000'") ", "
         RPT437_SUM("FQty", "m.FPlanFinishDate>='2026-11-01' AND m.FPlanFinishDate<'2026-12-01'")
         ", "
         RPT437_SUM("FQty", "m.FPlanFinishDate>=(SELECT d FROM mstart) "
                            "AND m.FPlanFinishDate<='2026-11-18 00:00:00.000'") ", "
         RPT437_SUM("FQtyPass", "m.FFinishDate>=(SELECT d FROM mstart) "
                                "AND m.FFinishDate<='2026-11-18 00:00:00.000'")
         " FROM it LEFT JOIN ICMO m ON m.FItemID=it.FItemID AND m.FCancellation=0 "
         "AND m.FTranType NOT IN (54,571) AND m.FType<>" RPT437_LX4
         " GROUP BY it.FItemID ORDER BY it.FNumber"},
        // Every completion-report line of the task orders, with its plan and its quantities
        // rounded to the product's decimals (0 when its base unit is not found).
        {"Rpt438", "NorvShopRpt.Rpt438",
         with({"--subid", "CJ", "--set", "DtpBBDate=2000-01-01", "--set", "DtpBEDate=2099-12-31",
               "--set", "DtpEBDate=2000-01-01", "--set", "DtpEEDate=2099-12-31", "--set",
               "cboGroupBy=3"},
              blanks(12)),
         "FSumSort=0",
         {"FQtyPlan", "FQtyFinish", "FQtyPass", "FQtyLost", "FQtyScrap", "FFinishTime"},
         "WITH x AS (SELECT c.FItemID, c.FNumber, CASE WHEN u.FMeasureUnitID IS NULL THEN 0 "
         "ELSE c.FQtyDecimal END AS dec FROM t_ICItem c LEFT JOIN t_MeasureUnit u "
         "ON u.FUnitGroupID=c.FUnitGroupID AND u.FMeasureUnitID=c.FUnitID) "
         "SELECT x.FNumber, t4.FBillNo, t2.FBillNo, t1.FEntryID, round(t4.FQty,coalesce(x.dec,0)), "
         "round(t1.FQtyFinish,coalesce(x.dec,0)), round(t1.FQtyPass,coalesce(x.dec,0)), "
         "round(t1.FQtyLoss,coalesce(x.dec,0)), round(t1.FQtyScrap,coalesce(x.dec,0)), "
         "round(t1.FBTimeHrWork,2) "
         "FROM IcmoRptEntry t1 JOIN IcmoRpt t2 ON t2.FInterID=t1.FInterID "
         "JOIN ICMO t4 ON t4.FInterID=t1.FSourceInterID LEFT JOIN x ON x.FItemID=t4.FItemID "
         "WHERE t1.FSourceTranType=85 AND t4.FTranType=85 AND t2.FStatus>0 "
         "AND t1.FWorkStartDate>='2000-01-01' AND t1.FWorkStartDate<='2099-12-31 00:00:00.000' "
         "AND t1.FWorkEndDate>='2000-01-01' AND t1.FWorkEndDate<='2099-12-31 00:00:00.000' "
         "ORDER BY x.FNumber, t4.FWorkShop, t4.FBillNo, t2.FBillNo, t1.FEntryID"},
        // The products of the task orders planned to finish in the Monday-to-Sunday week. The
        // rate is rounded twice, as T-SQL does: the quotient of two sums of decimal(28,10)
        // carries 6 decimals (1005/1010 is 0.995050), then to 4 (0.9951, not 0.9950).
        {"Rpt600", "NorvShopRpt.Rpt600",
         with({"--subid", "CJ", "--set", "dtpStat=2026-11-18"}, blanks(4)),
         "FSumSort=0",
         {"FPlanQty", "FStockQty", "FAuxPlanQty", "FAuxStockQty", "FFinishPercent"},
         "SELECT w.item, w.qty, w.stock, "
         "round(w.qty*1.0/coalesce(pu.FCoefficient,1),coalesce(c.FQtyDecimal,0)), "
         "round(w.stock*1.0/coalesce(pu.FCoefficient,1),coalesce(c.FQtyDecimal,0)), "
         "round(round(w.stock*1.0/w.qty,6)+1e-12,4) "
         "FROM (SELECT m.FItemID AS item, sum(coalesce(m.FQty,0)) AS qty, "
         "sum(coalesce(m.FStockQty,0)) AS stock FROM ICMO m "
         "WHERE m.FTranType NOT IN (54,571) AND m.FCancellation=0 "
         "AND m.FPlanFinishDate>='2026-11-16' AND m.FPlanFinishDate<'2026-11-23' "
         "GROUP BY m.FItemID) w "
         "LEFT JOIN t_ICItem c ON c.FItemID=w.item "
         "LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID=c.FUnitID "
         "LEFT JOIN t_MeasureUnit pu ON pu.FMeasureUnitID=c.FProductUnitID "
         "AND pu.FUnitGroupID=u.FUnitGroupID ORDER BY w.item"},
    };
}

// --- Rows and figures -----------------------------------------------------------------------

struct Figures {
    long rows = 0;
    std::vector<double> sums;
    // Row by row (a case with a key): each row's key and figures.
    std::vector<std::string> keys;
    std::vector<std::vector<double>> values;
};

// The counts and sums on the first line; then, row by row, the key and the figures.
std::string FiguresText(const Figures& f) {
    std::string text = std::to_string(f.rows);
    char buffer[64];
    for (double sum : f.sums) {
        std::snprintf(buffer, sizeof buffer, " %.17g", sum);
        text += buffer;
    }
    for (size_t r = 0; r < f.keys.size(); ++r) {
        text += "\n" + f.keys[r];
        for (double v : f.values[r]) {
            std::snprintf(buffer, sizeof buffer, "\t%.17g", v);
            text += buffer;
        }
    }
    return text;
}

std::optional<Figures> ParseFigures(const std::string& text) {
    Figures f;
    const char* p = text.c_str();
    char* end = nullptr;
    f.rows = std::strtol(p, &end, 10);
    if (end == p) {
        return std::nullopt;
    }
    for (p = end; *p && *p != '\n'; p = end) {
        const double sum = std::strtod(p, &end);
        if (end == p) {
            break;
        }
        f.sums.push_back(sum);
    }
    while (*p == '\n' && p[1]) {
        const char* line = p + 1;
        const char* tab = std::strpbrk(line, "\t\n");
        f.keys.emplace_back(line, tab ? tab - line : std::strlen(line));
        f.values.emplace_back();
        for (p = tab ? tab : line + std::strlen(line); *p == '\t'; p = end) {
            f.values.back().push_back(std::strtod(p + 1, &end));
        }
    }
    return f;
}

bool Near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// What differs between the report's figures and the query's ("" when they agree): the number
// of rows, a sum, or (row by row) the first row that differs.
std::string Disagreement(const Figures& a, const Figures& b) {
    if (a.rows != b.rows || a.sums.size() != b.sums.size()) {
        return "report " + std::to_string(a.rows) + " rows / query " + std::to_string(b.rows);
    }
    for (size_t i = 0; i < a.sums.size(); ++i) {
        if (!Near(a.sums[i], b.sums[i])) {
            Figures head = a, other = b;
            head.keys.clear();
            other.keys.clear();
            return "report " + FiguresText(head) + " / query " + FiguresText(other);
        }
    }
    if (a.keys.size() != b.keys.size()) {
        return "rows compared: report " + std::to_string(a.keys.size()) + " / query " +
               std::to_string(b.keys.size());
    }
    for (size_t r = 0; r < a.keys.size(); ++r) {
        bool same = a.keys[r] == b.keys[r] && a.values[r].size() == b.values[r].size();
        for (size_t i = 0; same && i < a.values[r].size(); ++i) {
            same = Near(a.values[r][i], b.values[r][i]);
        }
        if (!same) {
            Figures one, other;
            one.keys = {a.keys[r]};
            one.values = {a.values[r]};
            other.keys = {b.keys[r]};
            other.values = {b.values[r]};
            return "row " + std::to_string(r + 1) + ": report" + FiguresText(one).substr(1) +
                   " / query" + FiguresText(other).substr(1);
        }
    }
    return {};
}

// The hand-written query: its rows and the sums of its last `figures` columns; with `keyed`,
// also each row's first column and figures.
Figures RunQuery(const std::string& path, const std::string& sql, size_t figures, bool keyed) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + path);
    }
    tsql::TextCollation::Register(db); // the demo database's text columns use it
    // Another program may be writing the database (a report saving its scheme, a writing
    // report's batch): wait for it as the host does.
    sqlite3_busy_timeout(db, 120000);
    // A page cache of up to 512 MiB, as a hand-written program reading much of a large file
    // would set: the default 2 MiB makes every index lookup a read from the file.
    sqlite3_exec(db, "PRAGMA cache_size=-524288", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    const int columns = sqlite3_column_count(st);
    const int first = columns - static_cast<int>(figures);
    Figures f;
    f.sums.assign(figures, 0.0);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++f.rows;
        if (keyed) {
            const unsigned char* key = sqlite3_column_text(st, 0);
            f.keys.emplace_back(key ? (const char*)key : "");
            f.values.emplace_back();
        }
        for (int i = std::max(first, 0); i < columns; ++i) {
            const double v = sqlite3_column_double(st, i);
            f.sums[static_cast<size_t>(i - first)] += v;
            if (keyed) {
                f.values.back().push_back(v);
            }
        }
    }
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return f;
}

// The report's CSV read as a stream: the header names the columns; detail rows are counted and
// their figure columns summed.
class CsvFigures {
public:
    CsvFigures(const std::string& marker, const std::vector<std::string>& figures,
               const char* key = nullptr)
        : m_figures(figures), m_keyName(key ? key : "") {
        const size_t eq = marker.find('=');
        if (eq != std::string::npos) {
            m_markerName = marker.substr(0, eq);
            m_markerValue = marker.substr(eq + 1);
        }
    }

    std::optional<Figures> Read(const std::string& path, std::string& problem) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            problem = "no output file";
            return std::nullopt;
        }
        m_result = Figures{};
        m_result.sums.assign(m_figures.size(), 0.0);
        std::vector<std::string> record;
        bool header = true;
        while (NextRecord(in, record)) {
            if (header) {
                if (!Locate(record, problem)) {
                    return std::nullopt;
                }
                header = false;
                continue;
            }
            Take(record);
        }
        if (header) {
            problem = "empty output";
            return std::nullopt;
        }
        return m_result;
    }

private:
    static bool SameName(const std::string& a, const std::string& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    }

    static int Find(const std::vector<std::string>& header, const std::string& name) {
        for (size_t i = 0; i < header.size(); ++i) {
            if (SameName(header[i], name)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The columns named "F" and a number (one per planning cycle of Rpt430), summed as one figure.
    static std::vector<int> Numbered(const std::vector<std::string>& header) {
        std::vector<int> at;
        for (size_t i = 0; i < header.size(); ++i) {
            const std::string& name = header[i];
            if (name.size() > 1 && (name[0] == 'F' || name[0] == 'f') &&
                std::all_of(name.begin() + 1, name.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
                at.push_back(static_cast<int>(i));
            }
        }
        return at;
    }

    bool Locate(const std::vector<std::string>& header, std::string& problem) {
        m_columns.clear();
        for (const std::string& name : m_figures) {
            std::vector<int> at;
            if (name == kNumbered) {
                at = Numbered(header);
            } else if (const int one = Find(header, name); one >= 0) {
                at.push_back(one);
            }
            if (at.empty()) {
                problem = "no column " + name;
                return false;
            }
            m_columns.push_back(std::move(at));
        }
        m_key = m_keyName.empty() ? -1 : Find(header, m_keyName);
        if (!m_keyName.empty() && m_key < 0) {
            problem = "no column " + m_keyName;
            return false;
        }
        m_marker = m_markerName.empty() ? -1 : Find(header, m_markerName);
        if (!m_markerName.empty() && m_marker < 0) {
            problem = "no column " + m_markerName;
            return false;
        }
        return true;
    }

    void Take(const std::vector<std::string>& record) {
        if (m_marker >= 0 &&
            (static_cast<size_t>(m_marker) >= record.size() || record[m_marker] != m_markerValue)) {
            return;
        }
        ++m_result.rows;
        if (m_key >= 0) {
            m_result.keys.push_back(static_cast<size_t>(m_key) < record.size() ? record[m_key]
                                                                              : std::string());
            m_result.values.emplace_back(m_columns.size(), 0.0);
        }
        for (size_t i = 0; i < m_columns.size(); ++i) {
            for (const int column : m_columns[i]) {
                const size_t at = static_cast<size_t>(column);
                if (at < record.size() && !record[at].empty()) {
                    const double v = std::strtod(record[at].c_str(), nullptr);
                    m_result.sums[i] += v;
                    if (m_key >= 0) {
                        m_result.values.back()[i] += v;
                    }
                }
            }
        }
    }

    // One record; quoted fields may hold commas, quotes and line breaks; records end in CR LF
    // or LF.
    static bool NextRecord(std::istream& in, std::vector<std::string>& record) {
        record.clear();
        std::string field;
        bool quoted = false;
        bool any = false;
        int c;
        while ((c = in.get()) != EOF) {
            any = true;
            if (quoted) {
                if (c == '"') {
                    if (in.peek() == '"') {
                        field += '"';
                        in.get();
                    } else {
                        quoted = false;
                    }
                } else {
                    field += static_cast<char>(c);
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                record.push_back(std::move(field));
                field.clear();
            } else if (c == '\r') {
                // part of the line end
            } else if (c == '\n') {
                record.push_back(std::move(field));
                return true;
            } else {
                field += static_cast<char>(c);
            }
        }
        if (any) {
            record.push_back(std::move(field));
        }
        return any;
    }

    std::vector<std::string> m_figures;
    std::string m_keyName;
    int m_key = -1;
    std::string m_markerName;
    std::string m_markerValue;
    static constexpr const char* kNumbered = "F#";
    std::vector<std::vector<int>> m_columns; // per figure, the columns it sums
    int m_marker = -1;
    Figures m_result;
};

// --- Children -------------------------------------------------------------------------------

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ChildRun {
    double ms = 0;        // fork to exit
    double cpuMs = 0;     // user and system time
    long maxRssKb = 0;
    bool ok = false;
    bool overCap = false; // failed for want of memory
    std::string out;      // its standard output
    std::string err;      // the tail of its standard error
};

// Runs argv with the address-space cap; standard output and error come back through files so
// that a chatty child cannot block on a full pipe.
ChildRun Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               unsigned long long capBytes, const fs::path& scratch) {
    // Named after this process: two benchmarks may share a data folder.
    const std::string self = std::to_string(getpid());
    const std::string outPath = (scratch / ("child-" + self + ".out")).string();
    const std::string errPath = (scratch / ("child-" + self + ".err")).string();
    ChildRun run;
    std::fflush(nullptr); // nothing buffered may be written twice
    const double start = Now();
    const pid_t pid = fork();
    if (pid < 0) {
        run.err = "fork failed";
        return run;
    }
    if (pid == 0) {
        if (capBytes > 0) {
            struct rlimit limit {
                capBytes, capBytes
            };
            setrlimit(RLIMIT_AS, &limit);
        }
        for (const std::string& setting : env) {
            const size_t eq = setting.find('=');
            setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
        }
        if (!std::freopen(outPath.c_str(), "w", stdout) ||
            !std::freopen(errPath.c_str(), "w", stderr)) {
            _exit(127);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.ms = (Now() - start) * 1000;
    run.maxRssKb = usage.ru_maxrss;
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    {
        std::ifstream out(outPath, std::ios::binary);
        run.out.assign(std::istreambuf_iterator<char>(out), {});
    }
    {
        std::ifstream err(errPath, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(err)), {});
        run.err = text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }
    if (!run.ok) {
        const bool signalled = WIFSIGNALED(status);
        const bool memoryWords = run.err.find("bad_alloc") != std::string::npos ||
                                 run.err.find("memory") != std::string::npos ||
                                 run.err.find("alloc") != std::string::npos;
        run.overCap = capBytes > 0 && (memoryWords || (signalled && WTERMSIG(status) != SIGINT));
        if (signalled && run.err.empty()) {
            run.err = "killed by signal " + std::to_string(WTERMSIG(status));
        }
        if (run.err.empty()) {
            run.err = "exit status " +
                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "; " +
                      (run.out.size() > 2000 ? run.out.substr(run.out.size() - 2000) : run.out);
        }
    }
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

// --- Measuring ------------------------------------------------------------------------------

struct Settings {
    fs::path self;
    fs::path host;
    fs::path data;
    int runs = 3;
    unsigned long long capBytes = 8ULL << 30;
    std::vector<std::string> only; // case name parts; empty for every case
    fs::path keepCsv;              // where each case's checked CSV is kept; empty: not kept
};

bool Chosen(const Settings& s, const Case& c) {
    if (s.only.empty()) {
        return true;
    }
    for (const std::string& part : s.only) {
        if (c.name.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

struct Stats {
    double min = 0;
    double median = 0;
    double cpuMedian = 0;
    long maxRssKb = 0;
    bool ok = false;
    bool overCap = false;
    std::string error;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

Stats Summarise(const std::vector<ChildRun>& runs) {
    Stats s;
    std::vector<double> ms, cpu;
    for (const ChildRun& r : runs) {
        if (!r.ok) {
            s.overCap = r.overCap;
            s.error = r.err;
            return s;
        }
        ms.push_back(r.ms);
        cpu.push_back(r.cpuMs);
        s.maxRssKb = std::max(s.maxRssKb, r.maxRssKb);
    }
    if (ms.empty()) {
        return s;
    }
    s.min = *std::min_element(ms.begin(), ms.end());
    s.median = Median(ms);
    s.cpuMedian = Median(cpu);
    s.ok = true;
    return s;
}

struct CaseResult {
    Stats report;
    Stats query;
    long rows = -1; // the query's rows
    bool agree = false;
    std::string check; // what disagreed
};

std::vector<std::string> HostEnv(const Settings& s) {
    return {"NORV_DATA_DIR=" + (s.data / "home").string(), "QT_QPA_PLATFORM=offscreen"};
}

// The values of a case's list query, joined by commas.
std::string ListOf(const fs::path& db, const std::string& sql) {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + db.string());
    }
    tsql::TextCollation::Register(conn);
    sqlite3_busy_timeout(conn, 120000);
    sqlite3_stmt* st = nullptr;
    std::string list;
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            list += (list.empty() ? "" : ",") + std::string(text ? (const char*)text : "");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return list;
}

// The first day the dialogs' date pickers take: the first day of the year stock keeping
// started in (the demo's data lies after it). A case's dates from 2000-01-01 start there, as the
// host refuses a date a picker would not take.
std::string FirstPickerDate(const fs::path& db) {
    const std::string year = ListOf(db, "SELECT FValue FROM t_SystemProfile "
                                        "WHERE FCategory='IC' AND FKey='StartYear'");
    return year.size() == 4 ? year + "-01-01" : "2000-01-01";
}

std::vector<std::string> ReportArgv(const Settings& s, const Case& c, const fs::path& db,
                                    const std::string& output) {
    std::vector<std::string> argv = {s.host.string(), "run",    c.progId,  "--db", db.string(),
                                     "--format",      "csv",    "--output", output};
    const std::string list = c.listQuery.empty() ? std::string() : ListOf(db, c.listQuery);
    const std::string first = FirstPickerDate(db);
    for (std::string option : c.options) {
        const size_t at = option.find("{list}");
        if (at != std::string::npos) {
            option.replace(at, 6, list);
        }
        if (option.starts_with("Dtp") && option.ends_with("=2000-01-01")) {
            option.replace(option.size() - 10, 10, first);
        }
        argv.push_back(std::move(option));
    }
    return argv;
}

// What a writing report's table holds before a run: whether it exists, and its last run id.
struct WrittenTable {
    bool existed = false;
    std::string lastRun;
};

// Runs `sql` on the database for writing; the first column of the first row comes back.
std::optional<std::string> Exec(const fs::path& db, const std::string& sql) {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(conn);
        throw std::runtime_error("cannot open " + db.string() + " for writing");
    }
    sqlite3_busy_timeout(conn, 30000);
    tsql::TextCollation::Register(conn);
    sqlite3_stmt* st = nullptr;
    std::optional<std::string> first;
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        const std::string problem = sqlite3_errmsg(conn);
        sqlite3_close(conn);
        throw std::runtime_error(problem + ": " + sql);
    }
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        first = text ? (const char*)text : "";
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(st);
    const std::string problem = sqlite3_errmsg(conn);
    sqlite3_close(conn);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(problem + ": " + sql);
    }
    return first;
}

WrittenTable BeforeWriting(const fs::path& db, const std::string& table) {
    WrittenTable t;
    t.existed = Exec(db, "SELECT name FROM sqlite_master WHERE type='table' AND name='" + table +
                             "'")
                    .has_value();
    if (t.existed) {
        t.lastRun = Exec(db, "SELECT coalesce(max(FRunID),'') FROM \"" + table + "\"").value_or("");
    }
    return t;
}

void AfterWriting(const fs::path& db, const std::string& table, const WrittenTable& before) {
    if (!before.existed) {
        Exec(db, "DROP TABLE IF EXISTS \"" + table + "\"");
    } else {
        Exec(db, "DELETE FROM \"" + table + "\" WHERE FRunID>'" + before.lastRun + "'");
    }
}

// A writing report runs on the bench's own copy of the database (made once in the data folder,
// again when the database is newer than it), so that it neither changes a database others read nor
// waits for their locks.
fs::path WritableCopy(const Settings& s, const fs::path& db) {
    const fs::path copy = s.data / (db.stem().string() + ".writable.db");
    std::error_code ec;
    const bool fresh = fs::exists(copy) && fs::last_write_time(copy, ec) >= fs::last_write_time(db);
    if (!fresh) {
        const fs::path partial = copy.string() + ".part";
        fs::copy_file(db, partial, fs::copy_options::overwrite_existing);
        // Written to disk now: otherwise the first commit of the first timed run waits for the
        // whole copy to be written out (seconds at a million orders).
        const int fd = open(partial.c_str(), O_RDWR);
        const bool synced = fd >= 0 && fsync(fd) == 0;
        if (fd >= 0) {
            close(fd);
        }
        if (!synced) {
            throw std::runtime_error("cannot write " + partial.string() + " to disk");
        }
        fs::rename(partial, copy);
    }
    return copy;
}

// `queryArgs`: what makes this program's child run the case's query (--query and the case).
CaseResult MeasureCase(const Settings& s, const std::vector<std::string>& queryArgs, const Case& c,
                       const fs::path& source, bool check) {
    const fs::path db = c.writes ? WritableCopy(s, source) : source;
    const fs::path csv = s.data / ("report_bench-" + std::to_string(getpid()) + ".csv");
    std::vector<ChildRun> reports;
    std::vector<ChildRun> queries;
    std::optional<Figures> queryFigures;
    CaseResult result;
    for (int r = 0; r < s.runs; ++r) {
        // The query first, then the report: both see the same state of the page cache.
        std::vector<std::string> queryArgv = {s.self.string()};
        queryArgv.insert(queryArgv.end(), queryArgs.begin(), queryArgs.end());
        queryArgv.push_back(db.string());
        ChildRun q = Spawn(queryArgv, {}, s.capBytes, s.data);
        if (q.ok && !queryFigures) {
            queryFigures = ParseFigures(q.out);
            result.rows = queryFigures ? queryFigures->rows : -1;
        }
        queries.push_back(std::move(q));
        // The first run writes the file that is checked; the others write to /dev/null.
        const bool keep = check && r == 0;
        const std::vector<std::string> argv =
            ReportArgv(s, c, db, keep ? csv.string() : "/dev/null");
        const WrittenTable written = c.writes ? BeforeWriting(db, c.writes) : WrittenTable{};
        ChildRun rep = Spawn(argv, HostEnv(s), s.capBytes, s.data);
        if (c.writes) {
            AfterWriting(db, c.writes, written);
        }
        const bool failed = !rep.ok;
        if (keep && rep.ok) {
            std::string problem;
            const std::optional<Figures> got =
                CsvFigures(c.marker, c.figures, c.key).Read(csv, problem);
            if (!got) {
                result.check = problem;
            } else if (!queryFigures) {
                result.check = "no figures from the query";
            } else {
                result.check = Disagreement(*got, *queryFigures);
                result.agree = result.check.empty();
            }
        }
        if (keep) {
            if (!s.keepCsv.empty() && rep.ok) {
                std::string file = c.name;
                std::replace(file.begin(), file.end(), ' ', '_');
                std::replace(file.begin(), file.end(), ',', '_');
                fs::copy_file(csv, s.keepCsv / (file + ".csv"),
                              fs::copy_options::overwrite_existing);
            }
            fs::remove(csv);
        }
        reports.push_back(std::move(rep));
        if (failed) {
            break; // a failed or capped run is not repeated
        }
    }
    result.report = Summarise(reports);
    result.query = Summarise(queries);
    if (!check) {
        result.agree = true;
    }
    return result;
}

std::string Mib(long kb) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", kb / 1024.0);
    return buffer;
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text.size() > 300 ? "..." + text.substr(text.size() - 300) : text;
}

// Prints one case's line; false when it failed or disagreed.
bool PrintCase(const Case& c, const CaseResult& r, const Settings& s) {
    std::printf("%-22s", c.name.c_str());
    if (!r.query.ok) {
        std::printf(" query FAILED: %s\n", OneLine(r.query.error).c_str());
        return false;
    }
    if (!r.report.ok) {
        if (r.report.overCap) {
            std::printf(" report over the cap (%llu GiB)    query %8.0f ms %6s MiB\n",
                        s.capBytes >> 30, r.query.median, Mib(r.query.maxRssKb).c_str());
        } else {
            std::printf(" report FAILED: %s\n", OneLine(r.report.error).c_str());
        }
        return false;
    }
    std::printf(" report %8.0f ms (min %8.0f, cpu %8.0f) %6s MiB   query %8.0f ms (min %8.0f, "
                "cpu %8.0f) %6s MiB   ratio %5.2f  %s, %ld rows\n",
                r.report.median, r.report.min, r.report.cpuMedian, Mib(r.report.maxRssKb).c_str(),
                r.query.median, r.query.min, r.query.cpuMedian, Mib(r.query.maxRssKb).c_str(),
                r.query.median > 0 ? r.report.median / r.query.median : 0.0,
                r.agree ? "agree" : "DISAGREE", r.rows);
    if (!r.agree) {
        std::printf("%22s   %s\n", "", r.check.c_str());
    }
    return r.agree;
}

// The demo database of `orders` task orders in the data folder, made when missing.
fs::path DemoDatabase(const Settings& s, long orders) {
    const fs::path db = s.data / ("demo-" + std::to_string(orders) + ".db");
    if (fs::exists(db)) {
        return db;
    }
    std::printf("making %s ...\n", db.string().c_str());
    std::fflush(stdout);
    const fs::path partial = s.data / ("demo-" + std::to_string(orders) + ".db.part");
    fs::remove(partial);
    ChildRun made = Spawn({s.host.string(), "demo", "create", partial.string(), "--orders",
                           std::to_string(orders)},
                          HostEnv(s), 0, s.data);
    if (!made.ok) {
        throw std::runtime_error("demo create failed: " + OneLine(made.err));
    }
    fs::rename(partial, db);
    std::printf("  made in %.1f s, %.0f MiB peak, file %.0f MiB\n", made.ms / 1000,
                made.maxRssKb / 1024.0, double(fs::file_size(db)) / 1048576.0);
    return db;
}

// Start to exit of every case on a 300-order database, and of `norvshop list`.
void StartupRuns(const Settings& s) {
    const fs::path db = DemoDatabase(s, 300);
    std::printf("\nstart to exit at 300 orders (%d runs each):\n", s.runs);
    std::vector<ChildRun> list;
    for (int r = 0; r < s.runs; ++r) {
        list.push_back(Spawn({s.host.string(), "list"}, HostEnv(s), s.capBytes, s.data));
    }
    const Stats listed = Summarise(list);
    std::printf("%-22s %8.0f ms (min %8.0f) %6s MiB\n", "norvshop list", listed.median,
                listed.min, Mib(listed.maxRssKb).c_str());
    // One empty Qt Widgets dialog, built beside this program: what any run with a filter
    // dialog pays before the report does anything.
    const fs::path floor = s.self.parent_path() / "qt_dialog_floor";
    if (fs::exists(floor)) {
        std::vector<ChildRun> dialog;
        for (int r = 0; r < s.runs; ++r) {
            dialog.push_back(Spawn({floor.string()}, HostEnv(s), s.capBytes, s.data));
        }
        const Stats st = Summarise(dialog);
        std::printf("%-22s %8.0f ms (min %8.0f) %6s MiB\n", "a Qt dialog alone", st.median,
                    st.min, Mib(st.maxRssKb).c_str());
    }
    const std::vector<Case> cases = Cases();
    for (const Case& c : cases) {
        if (!Chosen(s, c)) {
            continue;
        }
        std::vector<ChildRun> runs;
        const fs::path runDb = c.writes ? WritableCopy(s, db) : db;
        for (int r = 0; r < s.runs; ++r) {
            const std::vector<std::string> argv = ReportArgv(s, c, runDb, "/dev/null");
            const WrittenTable written =
                c.writes ? BeforeWriting(runDb, c.writes) : WrittenTable{};
            runs.push_back(Spawn(argv, HostEnv(s), s.capBytes, s.data));
            if (c.writes) {
                AfterWriting(runDb, c.writes, written);
            }
        }
        const Stats st = Summarise(runs);
        if (st.ok) {
            std::printf("%-22s %8.0f ms (min %8.0f) %6s MiB\n", c.name.c_str(), st.median, st.min,
                        Mib(st.maxRssKb).c_str());
        } else {
            std::printf("%-22s FAILED: %s\n", c.name.c_str(), OneLine(st.error).c_str());
        }
    }
}

int RunOne(const Settings& s, const fs::path& db) {
    std::printf("%s: %d runs per case, median (min); memory is the largest peak of the runs\n",
                db.string().c_str(), s.runs);
    const std::vector<Case> cases = Cases();
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!Chosen(s, cases[i])) {
            continue;
        }
        const CaseResult r = MeasureCase(s, {"--query", std::to_string(i)}, cases[i], db, true);
        failures += PrintCase(cases[i], r, s) ? 0 : 1;
        std::fflush(stdout);
    }
    return failures;
}

int RunScale(const Settings& s, const std::vector<long>& orders) {
    const std::vector<Case> cases = Cases();
    // results[scale][case]
    std::vector<std::vector<CaseResult>> results;
    int failures = 0;
    for (long n : orders) {
        const fs::path db = DemoDatabase(s, n);
        std::printf("\n%ld orders (%s), %d runs per case:\n", n, db.string().c_str(), s.runs);
        std::vector<CaseResult> row;
        for (size_t i = 0; i < cases.size(); ++i) {
            if (!Chosen(s, cases[i])) {
                row.emplace_back();
                continue;
            }
            row.push_back(MeasureCase(s, {"--query", std::to_string(i)}, cases[i], db, true));
            failures += PrintCase(cases[i], row.back(), s) ? 0 : 1;
            std::fflush(stdout);
        }
        results.push_back(std::move(row));
    }
    std::printf("\ngrowth factors of the report (time x, memory x) from each size to the next; "
                "linear growth is the ratio of the sizes\n");
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!Chosen(s, cases[i])) {
            continue;
        }
        std::printf("%-22s", cases[i].name.c_str());
        for (size_t k = 1; k < orders.size(); ++k) {
            const Stats& a = results[k - 1][i].report;
            const Stats& b = results[k][i].report;
            std::printf("  %ld->%ld: ", orders[k - 1], orders[k]);
            if (a.ok && b.ok && a.median > 0 && a.maxRssKb > 0) {
                std::printf("time x%.1f, memory x%.1f", b.median / a.median,
                            double(b.maxRssKb) / double(a.maxRssKb));
            } else {
                std::printf("%s", b.overCap ? "over the cap" : "n/a");
            }
        }
        std::printf("\n");
    }
    return failures;
}

// The kitting report on the first n planned orders of one database, for each n: time, CPU and
// peak memory of the report and of the kitting query, rows compared one by one, and how they
// grow from each n to the next.
int RunKitting(const Settings& s, long databaseOrders, const std::vector<long>& planned) {
    const fs::path db = DemoDatabase(s, databaseOrders);
    const long available =
        std::atol(ListOf(db, "SELECT count(*) FROM ICMO WHERE FStatus=0").c_str());
    std::printf("\nkitting on %s (%ld planned orders), %d runs each, median:\n",
                db.string().c_str(), available, s.runs);
    std::vector<CaseResult> results;
    int failures = 0;
    for (long n : planned) {
        if (n > available) {
            throw std::runtime_error("the database has " + std::to_string(available) +
                                     " planned orders, fewer than " + std::to_string(n) +
                                     ": give a larger --orders");
        }
        const std::string chosen = FirstPlanned(n);
        const Case c = KittingCase("Rpt542 " + std::to_string(n) + " planned",
                                   "SELECT FBillNo FROM ICMO WHERE FInterID IN (" + chosen +
                                       ") ORDER BY FInterID",
                                   chosen);
        results.push_back(MeasureCase(s, {"--query-kitting", std::to_string(n)}, c, db, true));
        failures += PrintCase(c, results.back(), s) ? 0 : 1;
        std::fflush(stdout);
    }
    std::printf("\ngrowth from each number of orders to the next (x time, x CPU, x memory; "
                "linear growth is the ratio of the numbers)\n");
    for (size_t k = 1; k < planned.size(); ++k) {
        const CaseResult& a = results[k - 1];
        const CaseResult& b = results[k];
        std::printf("%6ld -> %6ld (x%.1f):", planned[k - 1], planned[k],
                    double(planned[k]) / double(planned[k - 1]));
        for (const auto& [what, x, y] : {std::tuple{"report", &a.report, &b.report},
                                         std::tuple{"query", &a.query, &b.query}}) {
            if (x->ok && y->ok && x->median > 0 && x->cpuMedian > 0 && x->maxRssKb > 0) {
                std::printf("  %s x%.1f, x%.1f, x%.1f", what, y->median / x->median,
                            y->cpuMedian / x->cpuMedian, double(y->maxRssKb) / double(x->maxRssKb));
            } else {
                std::printf("  %s n/a", what);
            }
        }
        std::printf("\n");
    }
    return failures;
}

std::vector<long> NumberList(const std::string& text) {
    std::vector<long> numbers;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma - start);
        const long n = std::atol(part.c_str());
        if (n <= 0) {
            throw std::runtime_error("not a number of orders: " + part);
        }
        numbers.push_back(n);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return numbers;
}

const char* const kUsage =
    "usage: report_bench [--data DIR] [--db PATH | --orders N] [--runs N] [--case TEXT]...\n"
    "                    [--cap-gib N] [--no-startup] [--keep-csv DIR]\n"
    "       report_bench --scale [--orders N,N,...] [--data DIR] [--runs N] [--case TEXT]...\n"
    "       report_bench --kitting [--planned N,N,...] [--orders N] [--data DIR] [--runs N]\n";

} // namespace

int main(int argc, char** argv) {
    // The child way: one hand-written query, its figures on standard output.
    if (argc == 4 && (std::strcmp(argv[1], "--query") == 0 ||
                      std::strcmp(argv[1], "--query-kitting") == 0)) {
        try {
            const bool kitting = std::strcmp(argv[1], "--query-kitting") == 0;
            const std::vector<Case> cases =
                kitting ? std::vector<Case>{KittingCase("", "", FirstPlanned(std::atol(argv[2])))}
                        : Cases();
            const Case& c = cases.at(kitting ? 0 : static_cast<size_t>(std::atol(argv[2])));
            const Figures f = RunQuery(argv[3], c.query, c.figures.size(), c.key != nullptr);
            std::printf("%s\n", FiguresText(f).c_str());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    Settings s;
    std::string dbPath;
    std::string orders;
    std::string planned = "1000,2000,5000,10000";
    bool scale = false;
    bool kitting = false;
    bool startup = true;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) {
                    throw std::runtime_error(arg + " needs a value");
                }
                return argv[++i];
            };
            if (arg == "--data") {
                s.data = value();
            } else if (arg == "--db") {
                dbPath = value();
            } else if (arg == "--orders") {
                orders = value();
            } else if (arg == "--runs") {
                s.runs = std::max(1, std::atoi(value().c_str()));
            } else if (arg == "--case") {
                s.only.push_back(value());
            } else if (arg == "--cap-gib") {
                s.capBytes = static_cast<unsigned long long>(std::atol(value().c_str())) << 30;
            } else if (arg == "--scale") {
                scale = true;
            } else if (arg == "--kitting") {
                kitting = true;
            } else if (arg == "--planned") {
                planned = value();
            } else if (arg == "--no-startup") {
                startup = false;
            } else if (arg == "--keep-csv") {
                s.keepCsv = value();
                fs::create_directories(s.keepCsv);
            } else {
                throw std::runtime_error("unknown option " + arg);
            }
        }
        s.self = fs::canonical("/proc/self/exe");
        s.host = s.self.parent_path() / "norvshop";
        if (!fs::exists(s.host)) {
            throw std::runtime_error("no host at " + s.host.string());
        }
        if (s.data.empty()) {
            s.data = fs::temp_directory_path() / "norv_report_bench";
        }
        fs::create_directories(s.data / "home");
        s.data = fs::canonical(s.data);
        int failures = 0;
        if (kitting) {
            failures = RunKitting(s, NumberList(orders.empty() ? "120000" : orders).front(),
                                  NumberList(planned));
            startup = false;
        } else if (scale) {
            failures = RunScale(s, NumberList(orders.empty() ? "10000,100000,1000000" : orders));
        } else {
            const fs::path db = !dbPath.empty()
                                    ? fs::path(dbPath)
                                    : DemoDatabase(s, NumberList(orders.empty() ? "100000"
                                                                                : orders)
                                                          .front());
            failures = RunOne(s, db);
        }
        if (startup) {
            StartupRuns(s);
        }
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "report_bench: %s\n%s", e.what(), kUsage);
        return 2;
    }
}
