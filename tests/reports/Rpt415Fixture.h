#pragma once
// A small production database whose consumption figures are worked by hand (rows to add to the
// demo schema).
//
// Task orders: WO001 (机加车间, status 1, product 100 ×20) with plan lines 50/1 (material 501,
// production unit BOX of 10, two decimals) and 50/2 (material 502, whose production unit has
// coefficient 0) and a graded-product line 50/3 (600, usage 0.5); three live consumption records:
// 70 from product receipt 900/1 (12 received), 71 from receipt 901/2 (a graded-product line:
// 1 received, 2 converted), 72 from transfer-out 970/2 (line number 7, 0.5 BOX = 5); record 73
// is cancelled. WO002 (装配车间, status 3, ×10) has two plan lines of 501 with equal figures and
// no consumption. WO003 is cancelled and WO004 checked in April: neither is chosen.
//
// Subcontract order SC001 (华东五金厂) with two lines of product 100: line 1 (×6, received 4,
// plan line 60/1 of 501, graded line 60/2) with subcontract receipt 910/1 and two graded receipt
// lines 912/1 (1) and 912/2 (0.5); line 2 (×4, received 2, closed) with receipt 911/1. Records
// 80 and 81 consume from 910/1 and 911/1; record 82 comes from a product receipt and is left out.
// The inventory starts with period 2 of 2024 (February).
#include "demo/DemoSchema.h"
#include "tests/support/SqlDatabase.h"

#include <string>

inline const char* const kRpt415Fixture = R"SQL(
INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('IC', 'StartYear', '2024'),
 ('IC', 'StartPeriod', '2');
INSERT INTO t_PeriodDate VALUES (2024, 2, '2024-02-01', '2024-02-29');
INSERT INTO t_User (FUserID, FName) VALUES (16394, '管理员');
INSERT INTO ICClassType (FID, FName_CHS, FName_CHT, FName_EN) VALUES
 (-2, '产品入库', '產品入庫', 'Product receipt'), (-5, '委外加工入库', '委外加工入庫', 'Subcontract receipt'),
 (1002521, '工序转出单', '工序轉出單', 'Operation transfer-out');
INSERT INTO t_UnitGroup VALUES (1, 'G1', '数量组', 10);
INSERT INTO t_MeasureUnit (FMeasureUnitID, FUnitGroupID, FNumber, FName, FCoefficient) VALUES
 (10, 1, 'PCS', '个', 1), (11, 1, 'BOX', '箱', 10), (12, 1, 'BAD', '坏单位', 0);
INSERT INTO t_ICItem (FItemID, FNumber, FShortNumber, FName, FModel, FUnitGroupID, FUnitID,
  FProductUnitID, FOrderUnitID, FSaleUnitID, FStoreUnitID, FQtyDecimal, FPriceDecimal) VALUES
 (100, '01.100', 'P100', '齿轮箱', 'GX-1', 1, 10, 11, 10, 10, 10, 0, 2),
 (501, '03.501', 'M501', '轴承', 'B-6204', 1, 10, 11, 11, 10, 10, 2, 2),
 (502, '03.502', 'M502', '螺栓', 'M8', 1, 10, 12, 10, 10, 10, 0, 2),
 (600, '02.600', 'G600', '次品齿轮箱', NULL, 1, 10, 10, 10, 10, 10, 0, 2);
INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FShortNumber, FName)
 SELECT FItemID, 4, FNumber, FShortNumber, FName FROM t_ICItem;
INSERT INTO t_Department (FItemID, FNumber, FShortNumber, FName) VALUES
 (1, 'D01', 'D01', '机加车间'), (2, 'D02', 'D02', '装配车间');
INSERT INTO t_Supplier (FItemID, FNumber, FShortNumber, FName) VALUES
 (20001, 'S0001', 'S0001', '华东五金厂');
INSERT INTO ICMO (FInterID, FBillNo, FTranType, FStatus, FSuspend, FCancellation, FDate, FCheckDate,
  FType, FWorkTypeID, FItemID, FUnitID, FQty, FWorkShop) VALUES
 (1, 'WO001', 85, 1, 0, 0, '2024-03-01', '2024-03-05 10:30:00', 1054, 1, 100, 10, 20, 1),
 (2, 'WO002', 85, 3, 0, 0, '2024-03-01', '2024-03-06', 1054, 1, 100, 10, 10, 2),
 (3, 'WO003', 85, 1, 0, 1, '2024-03-01', '2024-03-06', 1054, 1, 100, 10, 10, 2),
 (4, 'WO004', 85, 1, 0, 0, '2024-03-01', '2024-04-10', 1054, 1, 100, 10, 10, 2);
INSERT INTO PPBOM (FInterID, FBillNo, FICMOInterID, FOrderEntryID, FItemID, FUnitID) VALUES
 (50, 'PP050', 1, 0, 100, 10), (52, 'PP052', 2, 0, 100, 10), (53, 'PP053', 3, 0, 100, 10),
 (54, 'PP054', 4, 0, 100, 10), (60, 'PP060', 1001, 1, 100, 10), (61, 'PP061', 1001, 2, 100, 10);
INSERT INTO PPBOMEntry (FInterID, FEntryID, FICMOInterID, FOrderEntryID, FItemID, FUnitID,
  FMaterielType, FQtyScrap, FQtyMust, FStockQty, FDiscardQty, FQtyConsume, FWIPQty, FQtySupply) VALUES
 (50, 1, 1, 0, 501, 10, 371, 2, 40, 42, 1, 30, 11, 2),
 (50, 2, 1, 0, 502, 10, 371, 1, 20, 20, 0, 15, 5, 0),
 (50, 3, 1, 0, 600, 10, 374, 0.5, 0, 0, 0, 0, 0, 0),
 (52, 1, 2, 0, 501, 10, 371, 1, 10, 10, 0, 0, 10, 0),
 (52, 2, 2, 0, 501, 10, 371, 1, 10, 10, 0, 0, 10, 0),
 (53, 1, 3, 0, 501, 10, 371, 1, 10, 10, 0, 0, 10, 0),
 (54, 1, 4, 0, 501, 10, 371, 1, 10, 10, 0, 0, 10, 0),
 (60, 1, 1001, 1, 501, 10, 371, 2, 12, 12, 0, 8, 4, 0),
 (60, 2, 1001, 1, 600, 10, 374, 0.5, 0, 0, 0, 0, 0, 0),
 (61, 1, 1001, 2, 501, 10, 371, 2, 8, 8, 0, 2, 6, 0);
INSERT INTO ICSubContract (FInterID, FBillNo, FStatus, FCancellation, FDate, FSupplyID, FInvStyle) VALUES
 (1001, 'SC001', 1, 0, '2024-03-02', 20001, 1);
INSERT INTO ICSubContractEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, FStockQty, FMrpClosed) VALUES
 (1001, 1, 100, 10, 6, 4, 0), (1001, 2, 100, 10, 4, 2, 1);
INSERT INTO ICStockBill (FInterID, FBillNo, FTranType, FDate, FStatus) VALUES
 (900, 'CIN900', 2, '2024-03-10', 1), (901, 'CIN901', 2, '2024-03-11', 0),
 (910, 'WWIN910', 5, '2024-03-12', 1), (911, 'WWIN911', 5, '2024-03-12', 1),
 (912, 'CIN912', 2, '2024-03-13', 1);
INSERT INTO ICStockBillEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, FSourceTranType,
  FSourceInterID, FSourceEntryID, FICMOInterID, FPPBomEntryID, FOrderInterID, FOrderEntryID) VALUES
 (900, 1, 100, 10, 12, 85, 1, 0, 1, 0, 0, 0),
 (900, 2, 100, 10, 99, 85, 1, 0, 1, 0, 0, 0),
 (901, 1, 100, 10, 3, 85, 1, 0, 1, 0, 0, 0),
 (901, 2, 600, 10, 1, 0, 0, 0, 1, 3, 0, 0),
 (910, 1, 100, 10, 4, 1007105, 1001, 1, 0, 0, 1001, 1),
 (911, 1, 100, 10, 2, 1007105, 1001, 2, 0, 0, 1001, 2),
 (912, 1, 600, 10, 1, 1007105, 1001, 1, 0, 2, 1001, 1),
 (912, 2, 600, 10, 0.5, 1007105, 1001, 1, 0, 2, 1001, 1);
INSERT INTO ICShop_SubcOut (FInterID, FBillNo, FDate) VALUES (970, 'TOUT970', '2024-03-12');
INSERT INTO ICShop_SubcOutEntry (FInterID, FEntryID, FIndex, FICMOInterID, FItemID, FUnitID, FTranOutQty) VALUES
 (970, 2, 7, 1, 100, 11, 0.5);
INSERT INTO ICShop_ItemConsume (FInterID, FBillNo, FDate, FCancellation, FSourceTranType, FSourceInterID,
  FSourceEntryID, FSourceBillNo, FICMOInterID, FICMOEntryID, FICMOBillNo, FPPBOMInterID, FItemID, FBillerID) VALUES
 (70, 'CONS70', '2024-03-10', 0, 2, 900, 1, 'CIN900', 1, 0, 'WO001', 50, 100, 16394),
 (71, 'CONS71', '2024-03-11', 0, 2, 901, 2, 'CIN901', 1, 0, 'WO001', 50, 100, 16394),
 (72, 'CONS72', '2024-03-12', 0, 1002521, 970, 2, 'TOUT970', 1, 0, 'WO001', 50, 100, 16394),
 (73, 'CONS73', '2024-03-12', 1, 2, 900, 1, 'CIN900', 1, 0, 'WO001', 50, 100, 16394),
 (74, 'CONS74', '2024-03-12', 0, 2, 900, 1, 'CIN900', 3, 0, 'WO003', 53, 100, 16394),
 (80, 'CONS80', '2024-03-12', 0, 5, 910, 1, 'WWIN910', 1001, 1, 'SC001', 60, 100, 16394),
 (81, 'CONS81', '2024-03-12', 0, 5, 911, 1, 'WWIN911', 1001, 2, 'SC001', 61, 100, 16394),
 (82, 'CONS82', '2024-03-12', 0, 2, 900, 1, 'CIN900', 1001, 1, 'SC001', 60, 100, 16394);
INSERT INTO ICShop_ItemConsumeEntry (FInterID, FEntryID, FItemID, FUnitID, FPPBomEntryID, FQtyConsume, FNote) VALUES
 (70, 1, 501, 10, 1, 24, '首批'), (70, 2, 502, 10, 2, 12, NULL),
 (71, 1, 501, 10, 1, 4, NULL), (71, 2, 502, 10, 2, 2, NULL),
 (72, 1, 501, 10, 1, 2, NULL), (72, 2, 502, 10, 2, 1, NULL),
 (73, 1, 501, 10, 1, 99, NULL), (74, 1, 501, 10, 1, 7, NULL),
 (80, 1, 501, 10, 1, 8, NULL), (81, 1, 501, 10, 1, 2, NULL), (82, 1, 501, 10, 1, 5, NULL);
)SQL";

// Writes the fixture database file (schema and rows), replacing any file there; `extra` runs
// last (settings for one test).
inline void CreateRpt415Database(const std::string& path, const std::string& extra = {}) {
    WriteSqlDatabase(path, DemoSchemaSql() + kRpt415Fixture + extra);
}
