#pragma once
// A small production database whose work-in-process figures are known by hand (rows to add to
// the demo schema): workshops 机加车间 and 装配车间, processing unit 华东五金厂; task orders
// WO001 (two materials), WO002 (two plan lines of one material; also given out to the
// processing unit), WO003 (closed, one line), and orders the criteria leave out (planned,
// cancelled, checked in April, a repair order); subcontract order SC001 with two lines (line 2
// with two plan lines of one material) and the cancelled SC002. Material 501 has a production
// unit of 10; 503 is an alternative material.
#include "demo/DemoSchema.h"
#include "tests/support/SqlDatabase.h"

#include <string>

inline const char* const kRpt409Fixture = R"SQL(
INSERT INTO t_UnitGroup VALUES (1, 'G1', '数量组', 10);
INSERT INTO t_MeasureUnit (FMeasureUnitID, FUnitGroupID, FNumber, FName, FCoefficient) VALUES
 (10, 1, 'PCS', '个', 1), (11, 1, 'BOX', '箱', 10), (12, 1, 'BAD', '坏单位', 0);
INSERT INTO t_ICItem (FItemID, FNumber, FShortNumber, FName, FModel, FUnitGroupID, FUnitID,
  FProductUnitID, FOrderUnitID, FSaleUnitID, FStoreUnitID, FQtyDecimal, FPriceDecimal) VALUES
 (100, '01.100', 'P100', '齿轮箱', 'GX-1', 1, 10, 10, 10, 10, 10, 0, 2),
 (101, '01.101', 'P101', '传动轴', NULL, 1, 10, 10, 10, 10, 10, 0, 2),
 (501, '03.501', 'M501', '轴承', 'B-6204', 1, 10, 11, 10, 10, 10, 2, 2),
 (502, '03.502', 'M502', '螺栓', 'M8', 1, 10, 10, 10, 10, 10, 0, 2),
 (503, '03.503', 'M503', '垫片', NULL, 1, 10, 12, 10, 10, 10, 0, 2);
INSERT INTO t_ICItemBase (FItemID, FUnitGroupID, FUnitID, FQtyDecimal, FPriceDecimal)
 SELECT FItemID, FUnitGroupID, FUnitID, FQtyDecimal, FPriceDecimal FROM t_ICItem;
INSERT INTO t_Department (FItemID, FNumber, FShortNumber, FName) VALUES
 (1, 'D01', 'D01', '机加车间'), (2, 'D02', 'D02', '装配车间');
INSERT INTO t_Supplier (FItemID, FNumber, FShortNumber, FName) VALUES
 (20001, 'S0001', 'S0001', '华东五金厂');
INSERT INTO t_SubMessage (FInterID, FTypeID, FID, FName) VALUES
 (1054, 243, 'LX1', '普通订单'), (1056, 243, 'LX3', '外协订单'), (11060, 243, 'LX7', '维修订单'),
 (2001, 632, '01', '普通委外');
INSERT INTO t_WorkType (FInterID, FName) VALUES (1, '普通');
INSERT INTO ICMO (FInterID, FBillNo, FTranType, FStatus, FSuspend, FCancellation, FDate, FCheckDate,
  FType, FWorkTypeID, FItemID, FUnitID, FQty, FStockQty, FWorkShop, FSupplyID) VALUES
 (1, 'WO001', 85, 1, 0, 0, '2024-03-01', '2024-03-05 10:30:00', 1054, 1, 100, 10, 10, 4, 1, 0),
 (2, 'WO002', 85, 2, 1, 0, '2024-03-01', '2024-03-06', 1054, 1, 101, 10, 5, 0, 1, 20001),
 (3, 'WO003', 85, 3, 0, 0, '2024-03-01', '2024-03-31', 1054, 1, 100, 10, 8, 8, 2, 0),
 (4, 'WO004', 85, 0, 0, 0, '2024-03-01', '2024-03-05', 1054, 1, 100, 10, 9, 0, 1, 0),
 (5, 'WO005', 85, 1, 0, 1, '2024-03-01', '2024-03-05', 1054, 1, 100, 10, 9, 0, 1, 0),
 (6, 'WO006', 85, 1, 0, 0, '2024-03-01', '2024-04-01', 1054, 1, 100, 10, 9, 0, 1, 0),
 (7, 'WO007', 85, 1, 0, 0, '2024-03-01', '2024-03-05', 11060, 1, 100, 10, 9, 0, 1, 0);
INSERT INTO PPBOM (FInterID, FBillNo, FICMOInterID, FOrderEntryID, FItemID, FUnitID) VALUES
 (50, 'PP050', 1, 0, 100, 10), (51, 'PP051', 2, 0, 101, 10), (52, 'PP052', 3, 0, 100, 10),
 (53, 'PP053', 4, 0, 100, 10), (54, 'PP054', 5, 0, 100, 10), (55, 'PP055', 6, 0, 100, 10),
 (56, 'PP056', 7, 0, 100, 10),
 (60, 'PP060', 1001, 1, 100, 10), (61, 'PP061', 1001, 2, 101, 10), (62, 'PP062', 1002, 1, 100, 10);
INSERT INTO PPBOMEntry (FInterID, FEntryID, FICMOInterID, FOrderEntryID, FItemID, FUnitID,
  FMaterielType, FQtyMust, FStockQty, FDiscardQty, FWIPQty, FMachinepos) VALUES
 (50, 1, 1, 0, 501, 10, 371, 20, 15, 1, 14, 'A1'),
 (50, 2, 1, 0, 502, 10, 371, 10, 10, 0, 10, 'A2'),
 (50, 3, 1, 0, 503, 10, 372, 5, 5, 0, 5, NULL),
 (51, 1, 2, 0, 501, 10, 371, 5, 2, 0, 2, NULL),
 (51, 2, 2, 0, 501, 10, 371, 3, 3, 1, 2, NULL),
 (52, 1, 3, 0, 502, 10, 371, 8, 8, 0, 8, NULL),
 (53, 1, 4, 0, 501, 10, 371, 1, 1, 0, 1, NULL),
 (54, 1, 5, 0, 501, 10, 371, 1, 1, 0, 1, NULL),
 (55, 1, 6, 0, 501, 10, 371, 1, 1, 0, 1, NULL),
 (56, 1, 7, 0, 501, 10, 371, 1, 1, 0, 1, NULL),
 (60, 1, 1001, 1, 501, 10, 371, 12, 6, 0, 6, NULL),
 (60, 2, 1001, 1, 502, 10, 371, 6, 6, 0, 6, NULL),
 (61, 1, 1001, 2, 502, 10, 371, 4, 4, 0, 4, NULL),
 (61, 2, 1001, 2, 502, 10, 371, 2, 1, 1, 0, NULL),
 (62, 1, 1002, 1, 501, 10, 371, 7, 7, 0, 7, NULL);
INSERT INTO ICSubContract (FInterID, FBillNo, FStatus, FCancellation, FDate, FSupplyID, FInvStyle,
  FCheckerID, FCheckDate) VALUES
 (1001, 'SC001', 1, 0, '2024-03-02', 20001, 2001, 16394, '2024-03-10'),
 (1002, 'SC002', 1, 1, '2024-03-02', 20001, 2001, 16394, '2024-03-10');
INSERT INTO ICSubContractEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, FStockQty, FMrpClosed) VALUES
 (1001, 1, 100, 10, 6, 2, 0), (1001, 2, 101, 10, 4, 1, 0), (1002, 1, 100, 10, 7, 0, 0);
)SQL";

// Writes the fixture database file (schema and rows), replacing any file there; `extra` runs
// last (settings for one test).
inline void CreateRpt409Database(const std::string& path, const std::string& extra = {}) {
    WriteSqlDatabase(path, DemoSchemaSql() + kRpt409Fixture + extra);
}
