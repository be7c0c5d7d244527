#pragma once
// A small production database whose scrap figures are worked by hand (rows to add to the demo
// schema). Workshops 机加车间 (D01) and 装配车间 (D02), processing unit 华东五金厂 (S0001);
// materials 03.501 (production unit a box of 10, two decimals) and 03.502; products 01.100
// and 01.101. Reasons R1, R'2 (an apostrophe) and R]3 (a closing bracket).
//   task orders: WO001 (D01, released) scraps 501: 4 R1, 2 no reason; 502: 3 R'2
//                WO002 (D02, released) scraps 501: 5 R1; 502: 1 R]3 at S0001
//                WO003 (D01, closed)   scraps 501: 2 R'2
//   left out: a bill dated April, an unchecked bill, a planned order (WO004)
//   subcontract SC001 (S0001): line 1 scraps 501: 3 R1; line 2 scraps 502: 2 no reason and
//                501: 1 R'2; an entry on a line the order lacks is left out.
#include "tests/reports/Rpt409Fixture.h"

inline const char* const kRpt447Fixture = R"SQL(
INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('IC', 'UseShortNumber', '0');
INSERT INTO t_UnitGroup VALUES (1, 'G1', '数量组', 10);
INSERT INTO t_MeasureUnit (FMeasureUnitID, FUnitGroupID, FNumber, FName, FCoefficient) VALUES
 (10, 1, 'PCS', '个', 1), (11, 1, 'BOX', '箱', 10);
INSERT INTO t_ICItem (FItemID, FNumber, FShortNumber, FName, FModel, FUnitGroupID, FUnitID,
  FProductUnitID, FOrderUnitID, FSaleUnitID, FStoreUnitID, FQtyDecimal, FPriceDecimal) VALUES
 (100, '01.100', 'P100', '齿轮箱', 'GX-1', 1, 10, 10, 10, 10, 10, 0, 2),
 (101, '01.101', 'P101', '传动轴', NULL, 1, 10, 10, 10, 10, 10, 0, 2),
 (501, '03.501', 'M501', '轴承', 'B-6204', 1, 10, 11, 10, 10, 10, 2, 2),
 (502, '03.502', 'M502', '螺栓', 'M8', 1, 10, 10, 10, 10, 10, 0, 2);
INSERT INTO t_Department (FItemID, FNumber, FShortNumber, FName) VALUES
 (1, 'D01', 'D01', '机加车间'), (2, 'D02', 'D02', '装配车间');
INSERT INTO t_Supplier (FItemID, FNumber, FShortNumber, FName) VALUES
 (20001, 'S0001', 'S0001', '华东五金厂');
INSERT INTO t_SubMessage (FInterID, FTypeID, FID, FName) VALUES
 (1054, 243, 'LX1', '普通订单'), (71, 77, 'R1', '工废'), (72, 77, 'R''2', '料废''s'),
 (73, 77, 'R]3', '其它]');
INSERT INTO ICMO (FInterID, FBillNo, FTranType, FStatus, FSuspend, FCancellation, FDate,
  FType, FWorkTypeID, FItemID, FUnitID, FQty, FWorkShop, FSupplyID) VALUES
 (1, 'WO001', 85, 1, 0, 0, '2024-03-01', 1054, 1, 100, 10, 10, 1, 0),
 (2, 'WO002', 85, 2, 1, 0, '2024-03-01', 1054, 1, 101, 10, 5, 2, 20001),
 (3, 'WO003', 85, 3, 0, 0, '2024-03-01', 1054, 1, 100, 10, 8, 1, 0),
 (4, 'WO004', 85, 0, 0, 0, '2024-03-01', 1054, 1, 100, 10, 9, 1, 0);
INSERT INTO ICSubContract (FInterID, FBillNo, FStatus, FCancellation, FDate, FSupplyID, FInvStyle,
  FCheckerID) VALUES (1001, 'SC001', 1, 0, '2024-03-02', 20001, 0, 16394);
INSERT INTO ICSubContractEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, FMrpClosed) VALUES
 (1001, 1, 100, 10, 6, 0), (1001, 2, 101, 10, 4, 0);
INSERT INTO ICItemScrap (FInterID, FBillNo, FDate, FStatus) VALUES
 (1, 'BF001', '2024-03-05 00:00:00.000', 1), (2, 'BF002', '2024-03-31 00:00:00.000', 1),
 (3, 'BF003', '2024-03-10 00:00:00.000', 1), (4, 'BF004', '2024-04-02 00:00:00.000', 1),
 (5, 'BF005', '2024-03-10 00:00:00.000', 0), (6, 'BF006', '2024-03-12 00:00:00.000', 1);
INSERT INTO ICItemScrapEntry (FInterID, FEntryID, FItemID, FUnitID, FQty, FICMOInterID,
  FOrderEntryID, FWorkShop, FSupplyID, FScrapReason) VALUES
 (1, 1, 501, 10, 4, 1, 0, 1, 0, 71),
 (1, 2, 501, 10, 2, 1, 0, 1, 0, 0),
 (2, 1, 502, 10, 3, 1, 0, 1, 0, 72),
 (2, 2, 501, 10, 5, 2, 0, 2, 0, 71),
 (3, 1, 502, 10, 1, 2, 0, 0, 20001, 73),
 (3, 2, 501, 10, 2, 3, 0, 1, 0, 72),
 (3, 3, 501, 10, 70, 4, 0, 1, 0, 71),
 (4, 1, 501, 10, 100, 1, 0, 1, 0, 71),
 (5, 1, 502, 10, 50, 1, 0, 1, 0, 71),
 (6, 1, 501, 10, 3, 1001, 1, 0, 20001, 71),
 (6, 2, 502, 10, 2, 1001, 2, 0, 20001, 0),
 (6, 3, 501, 10, 1, 1001, 2, 0, 20001, 72),
 (6, 4, 501, 10, 40, 1001, 9, 0, 20001, 71);
)SQL";

inline void CreateRpt447Database(const std::string& path, const std::string& extra = {}) {
    WriteSqlDatabase(path, DemoSchemaSql() + kRpt447Fixture + extra);
}
