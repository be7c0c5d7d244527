-- Material consumption detail: the batch of Rpt415. Every material-plan line of the chosen orders
-- is set beside the live consumption entries of its order and line; the detail rows (FSumSort 0)
-- carry names, units, plan-line quantities, the consumed quantity and the finished quantity of the
-- consumption record's source bill. Task orders get order (100), workshop (101) and total (102,
-- FDataType 1) rows; subcontract order lines get line (100), order (101, FICMOType 1),
-- processing-unit (102, FDeptType 1) and total (102, FDataType 1) rows.
-- Task orders keep their rows narrow: keys, the consumption entry's own values and the figures of
-- each row; the material's names, codes and units and the order's and product's values are joined
-- once, in the final select. The sum rows are worked out in #Sum and stand among the rows.
-- Common-unit quantities divide by the common unit's coefficient, an empty or zero one counting as
-- 1; a graded product's converted quantity divides by the usage of its plan line, an empty or
-- zero usage counting as 1. As it stands the file runs for task orders, on all orders, long codes.
-- What the report fills in:
--   /*{where}*/        the orders' conditions (empty or a run of " AND ..." on the aliases icmo,
--                      icmoEntry, itemProd, item, dep of the plan-line insert)
--   /*{itemFilter}*/   the material range of the consumption entries (empty or " AND ...")
--   /*{label}*/'text'  a text shown in the rows, in the user's language
--   /*{KEY VALUE:text}*/, --{KEY VALUE} lines: KEY is module (task, subc), codes (long, short),
--                      lang (chs, cht, en), prodJoin, itemJoin, deptJoin (no, yes)
SET NOCOUNT ON
SET ANSI_WARNINGS OFF
DECLARE @_UPDATEWHENSAVE INT
DECLARE @_UseShortNumber INT
--{codes long}
SET @_UseShortNumber = 0
--{codes short}
/*
SET @_UseShortNumber = 1
*/
--{end}
SELECT @_UPDATEWHENSAVE = FValue FROM t_SystemProfile WHERE FCategory = 'IC' AND FKey = 'UPSTOCKWHENSAVE'
--{module task}
-- task orders: the rows of the report, narrow: keys, the consumption entry's own values and the
-- figures of each row; the material's names, codes and units (#Item), the workshop and labels of
-- the row (#Info: a detail row's are its order's and product's, a sum row's those of its #Sum row,
-- by FInfoKey), the plan bill's number, the consumption record's source bill and maker and the
-- source type's name are looked up by the final select.
CREATE TABLE #Data (FSumSort int DEFAULT 0 NULL,FICMOInterID int NULL,
 FPPBomEntryId int NULL,FSourceInterID int DEFAULT 0 NULL,FSourceEntryID int DEFAULT 0 NULL,
 FPPBOMInterID int NULL,FItemId int NULL,FProductId int NULL,FSourceTranType int DEFAULT 0 NULL,
 FConsumeInterID int DEFAULT 0 NULL,FConsumeEntryID int DEFAULT 0 NULL,FNote varchar(255) NULL,
 FPPBOMAuxQtyMust decimal(28,10) DEFAULT 0 NULL,FPPBOMQtyMust decimal(28,10) DEFAULT 0 NULL,
 FPPBOMAuxStockQty decimal(28,10) DEFAULT 0 NULL,FPPBOMStockQty decimal(28,10) DEFAULT 0 NULL,
 FPPBOMAuxScrapQty decimal(28,10) DEFAULT 0 NULL,FPPBOMScrapQty decimal(28,10) DEFAULT 0 NULL,
 FAuxWIPQty decimal(28,10) DEFAULT 0 NULL,FWIPQty decimal(28,10) DEFAULT 0 NULL,
 FAuxFinishQty decimal(28,10) DEFAULT 0 NULL,FFinishQty decimal(28,10) DEFAULT 0 NULL,
 FAuxConsumeQty decimal(28,10) DEFAULT 0 NULL,FConsumeQty decimal(28,10) DEFAULT 0 NULL,
 FAuxSupplyQty decimal(28,10) DEFAULT 0 NULL,FSupplyQty decimal(28,10) DEFAULT 0 NULL,
 FQtyDecimal int DEFAULT 0 NULL,FInfoKey int NULL)
-- every plan line of the chosen task orders beside the live consumption entries of its order and
-- line (a left join: entries without a plan line never count), with the entry's source, quantity
-- and note and the plan line's quantities (the receipt's approval is weighed below); the
-- material's common unit is its production unit
INSERT INTO #Data (FICMOInterID,FPPBOMInterID,FPPBomEntryID,FProductID,FItemID,
 FConsumeInterID,FConsumeEntryID,FSourceInterID,FSourceEntryID,FSourceTranType,FNote,FConsumeQty,FQtyDecimal,FPPBOMQtyMust,
 FPPBOMAuxQtyMust,FWIPQty,FAuxWIPQty,FPPBOMStockQty,FPPBOMAuxStockQty,FSupplyQty,FAuxSupplyQty,FPPBOMScrapQty,FPPBOMAuxScrapQty,
 FAuxConsumeQty)
SELECT CASE WHEN ISNULL(pp.FInterID,0)=0 THEN t11.FICMOInterID ELSE icmo.FInterID END,
 pp.FInterID,ppe.FEntryID,
 CASE WHEN ISNULL(pp.FInterID,0)=0 THEN t11.FProductID ELSE icmo.FItemID END,
 CASE WHEN t11.FInterID IS NULL AND ISNULL(pp.FInterID,0)<>0 THEN ppe.FItemID ELSE t11.FItemID END,
 t11.FInterID,t11.FEntryID,
 CASE WHEN t11.FInterID IS NULL THEN 0 ELSE t11.FSourceInterID END,
 CASE WHEN t11.FInterID IS NULL THEN 0 ELSE t11.FSourceEntryID END,
 CASE WHEN t11.FInterID IS NULL THEN 0 ELSE t11.FSourceTranType END,
 t11.FNote,
 CASE WHEN t11.FInterID IS NULL THEN 0 ELSE t11.FQtyConsume END,
 mat.FQtyDecimal,
 ISNULL(ppe.FQtyMust,0),
 ROUND(ISNULL(ppe.FQtyMust,0)/(CASE WHEN ISNULL(unitItemCU.FCoefficient,0)=0 THEN 1 ELSE unitItemCU.FCoefficient END),ISNULL(mat.FQtyDecimal,0)),
 ISNULL(ppe.FWIPQty,0),
 ROUND(ISNULL(ppe.FWIPQty,0)/(CASE WHEN ISNULL(unitItemCU.FCoefficient,0)=0 THEN 1 ELSE unitItemCU.FCoefficient END),ISNULL(mat.FQtyDecimal,0)),
 ISNULL(ppe.FStockQty,0),
 ROUND(ISNULL(ppe.FStockQty,0)/(CASE WHEN ISNULL(unitItemCU.FCoefficient,0)=0 THEN 1 ELSE unitItemCU.FCoefficient END),ISNULL(mat.FQtyDecimal,0)),
 ISNULL(ppe.FQtySupply,0),
 ROUND(ISNULL(ppe.FQtySupply,0)/(CASE WHEN ISNULL(unitItemCU.FCoefficient,0)=0 THEN 1 ELSE unitItemCU.FCoefficient END),ISNULL(mat.FQtyDecimal,0)),
 ISNULL(ppe.FDiscardQty,0),
 ROUND(ISNULL(ppe.FDiscardQty,0)/(CASE WHEN ISNULL(unitItemCU.FCoefficient,0)=0 THEN 1 ELSE unitItemCU.FCoefficient END),ISNULL(mat.FQtyDecimal,0)),
 ROUND(ISNULL(CASE WHEN t11.FInterID IS NULL THEN 0 ELSE t11.FQtyConsume END,0)
  /(CASE WHEN ISNULL(unitItemCU.FCoefficient,0)=0 THEN 1 ELSE unitItemCU.FCoefficient END),ISNULL(mat.FQtyDecimal,0))
FROM ICMO icmo INNER JOIN PPBom pp ON pp.FICMOInterID = icmo.FInterID
INNER JOIN PPBomEntry ppe ON pp.FInterID = ppe.FInterID
/*{prodJoin yes:LEFT JOIN t_ICItem itemProd ON itemProd.FItemID = icmo.FItemID}*//*{prodJoin no:}*/
/*{itemJoin yes:LEFT JOIN t_ICItem item ON ppe.FItemID = item.FItemID}*//*{itemJoin no:}*/
/*{deptJoin yes:LEFT JOIN t_Department dep ON dep.FItemID = icmo.FWorkShop}*//*{deptJoin no:}*/
LEFT JOIN
 (SELECT con.FInterID,con.FSourceInterID,con.FSourceEntryID,con.FSourceTranType,
   con.FICMOInterID,con.FPPBOMInterID,con.FItemID AS FProductID,cone.FEntryID,
   cone.FQtyConsume,cone.FNote,cone.FItemID,cone.FPPBomEntryID
  FROM ICShop_ItemConsume con INNER JOIN ICShop_ItemConsumeEntry cone ON con.FInterID = cone.FInterID
  WHERE con.FCancellation = 0) t11
 ON icmo.FInterID = t11.FICMOInterID
 AND pp.FInterID = t11.FPPBOMInterID AND ppe.FEntryID = t11.FPPBOMEntryID
/*{itemFilter}*/
LEFT JOIN t_ICItem mat
 ON mat.FItemID = CASE WHEN t11.FInterID IS NULL AND ISNULL(pp.FInterID,0)<>0 THEN ppe.FItemID ELSE t11.FItemID END
LEFT JOIN t_MeasureUnit unitItemCU ON unitItemCU.FMeasureUnitID = mat.FProductUnitID
WHERE icmo.FCancelLation=0 AND ppe.FMaterielType IN (371,375)
/*{where}*/
-- names, codes and units of every item, the common unit being the production unit
CREATE TABLE #Item (FItemID int NULL,FName varchar(255) NULL,FNumber varchar(255) NULL,
 FModel varchar(255) NULL,FQtyDecimal int NULL,FUnitID int NULL,FUnitName varchar(128) NULL,
 FCUUnitID int NULL,FCUUnitName varchar(128) NULL,FCUCoefficient float NULL)
INSERT INTO #Item (FItemID,FName,FNumber,FModel,FQtyDecimal,FUnitID,FUnitName,FCUUnitID,FCUUnitName,
 FCUCoefficient)
SELECT i.FItemID,i.FName,CASE WHEN @_UseShortNumber = 1 THEN i.FShortNumber ELSE i.FNumber END,
 i.FModel,i.FQtyDecimal,i.FUnitID,unit.FName,cu.FMeasureUnitID,cu.FName,cu.FCoefficient
FROM t_ICItem i LEFT JOIN t_MeasureUnit unit ON unit.FMeasureUnitID = i.FUnitID
LEFT JOIN t_MeasureUnit cu ON cu.FMeasureUnitID = i.FProductUnitID
--{module subc}
/*
CREATE TABLE #Data (FRow int DEFAULT 0,FDeptID int NULL,FDeptName varchar(255) NULL,
 FDeptType smallint DEFAULT 0 NULL,FICMOInterID int NULL,FICMOBillNo varchar(300) NULL,
 FICMOEntryID int DEFAULT 0 NULL,FCheckStatus varchar(128) NULL,FPPBOMInterID int NULL,
 FPPBOMBillNo varchar(300) NULL,FItemId int NULL,FItemName varchar(255) NULL,
 FItemNumber varchar(255) NULL,FModel varchar(255) NULL,FPPBomEntryId int NULL,FUnitID int NULL,
 FUnitName varchar(128) NULL,FCUUnitID int NULL,FCUUnitName varchar(128) NULL,FProductId int NULL,
 FProductName varchar(255) NULL,FProductNumber varchar(255) NULL,FProductModel varchar(255) NULL,
 FPlanQty decimal(28,10) DEFAULT 0 NULL,FPlanQtyCU decimal(28,10) DEFAULT 0 NULL,
 FProductUnitID int NULL,FProductUnitName varchar(128) NULL,FProductCUUnitID int NULL,
 FProductCUUnitName varchar(128) NULL,FPPBOMAuxQtyMust decimal(28,10) DEFAULT 0 NULL,
 FPPBOMQtyMust decimal(28,10) DEFAULT 0 NULL,FPPBOMAuxStockQty decimal(28,10) DEFAULT 0 NULL,
 FPPBOMStockQty decimal(28,10) DEFAULT 0 NULL,FPPBOMAuxScrapQty decimal(28,10) DEFAULT 0 NULL,
 FPPBOMScrapQty decimal(28,10) DEFAULT 0 NULL,FAuxWIPQty decimal(28,10) DEFAULT 0 NULL,
 FWIPQty decimal(28,10) DEFAULT 0 NULL,FSourceTranType int DEFAULT 0 NULL,
 FTranTypeName varchar(128) NULL,FSourceInterID int DEFAULT 0 NULL,FSourceBillNo varchar(300) NULL,
 FSourceEntryID int DEFAULT 0 NULL,FAuxFinishQty decimal(28,10) DEFAULT 0 NULL,
 FFinishQty decimal(28,10) DEFAULT 0 NULL,FConsumeInterID int DEFAULT 0 NULL,
 FConsumeEntryID int DEFAULT 0 NULL,FAuxConsumeQty decimal(28,10) DEFAULT 0 NULL,
 FConsumeQty decimal(28,10) DEFAULT 0 NULL,FAuxSupplyQty decimal(28,10) DEFAULT 0 NULL,
 FSupplyQty decimal(28,10) DEFAULT 0 NULL,FNote varchar(255) NULL,FSumSort int DEFAULT 0 NULL,
 FBillerId int NULL,FBillerName varchar(128) NULL,FQtyDecimal int DEFAULT 0 NULL,
 FDataType int DEFAULT 0 NULL,FICMOType int DEFAULT 0 NULL,FProductQtyDecimal int DEFAULT 0 NULL,
 FMrpClosed int DEFAULT 0 NULL)
-- every plan line of the chosen subcontract order lines beside the live consumption entries of
-- subcontract receipts of its order line (a left join, as above), with the entry's material,
-- source bill, maker, quantity and note; consumption recorded from an unapproved subcontract
-- receipt of the order line counts only once stock moves on saving. With them, read in the same
-- pass: names, codes and units of product and material (common units are the purchase units)
-- and the plan line's quantities, those of a plan line without an order line counting 0; a row
-- whose product or material is no item keeps these empty (0 for quantities and decimals): the
-- two items are joined only as a pair, each when the other is an item (matRef tells whether the
-- material is), so that an absent item of the pair leaves both empty.
INSERT INTO #Data (FDeptID,FICMOInterID,FICMOEntryID,FPPBOMInterID,FPPBomEntryID,FProductID,FItemID,
 FICMOBillNo,FPPBOMBillNo,FCheckStatus,FMrpClosed,FConsumeInterID,FConsumeEntryID,FSourceInterID,
 FSourceEntryID,FSourceBillNo,FSourceTranType,FBillerId,FBillerName,FNote,FConsumeQty,
 FProductName,FProductModel,FProductQtyDecimal,FProductNumber,FProductUnitID,FProductUnitName,
 FProductCUUnitID,FProductCUUnitName,FItemName,FModel,FQtyDecimal,FItemNumber,FUnitID,FUnitName,
 FCUUnitID,FCUUnitName,FPPBOMQtyMust,FPPBOMAuxQtyMust,FWIPQty,FAuxWIPQty,FPPBOMStockQty,
 FPPBOMAuxStockQty,FSupplyQty,FAuxSupplyQty,FPPBOMScrapQty,FPPBOMAuxScrapQty,FAuxConsumeQty)
SELECT icmo.FSupplyID,
 CASE WHEN ISNULL(pp.FInterID,0)=0 THEN t11.FICMOInterID ELSE icmo.FInterID END,
 CASE WHEN ISNULL(pp.FInterID,0)=0 THEN t11.FICMOEntryID ELSE icmoEntry.FEntryID END,
 pp.FInterID,ppe.FEntryID,
 CASE WHEN ISNULL(pp.FInterID,0)=0 THEN t11.FProductID ELSE icmoEntry.FItemID END,
 CASE WHEN t11.FInterID IS NULL AND ISNULL(pp.FInterID,0)<>0 THEN ppe.FItemID ELSE t11.FItemID END,
 CASE WHEN ISNULL(pp.FInterID,0)=0 THEN t11.FICMOBillNO ELSE icmo.FBillNo END,
 pp.FBillNo,icmo.FStatus,icmoEntry.FMrpClosed,t11.FInterID,t11.FEntryID,
 CASE WHEN t11.FInterID IS NULL THEN 0 ELSE t11.FSourceInterID END,
 CASE WHEN t11.FInterID IS NULL THEN 0 ELSE t11.FSourceEntryID END,
 t11.FSourceBillNo,
 CASE WHEN t11.FInterID IS NULL THEN 0 ELSE t11.FSourceTranType END,
 t11.FBillerID,u.FName,t11.FNote,
 CASE WHEN t11.FInterID IS NULL THEN 0 WHEN sb.FInterID IS NULL THEN t11.FQtyConsume
  WHEN @_UPDATEWHENSAVE = 0 AND ISNULL(sb.FStatus,0) = 0 THEN 0 ELSE ISNULL(t11.FQtyConsume,0) END,
 prodItem.FName,prodItem.FModel,
 CASE WHEN prodItem.FItemID IS NULL THEN 0 ELSE prodItem.FQtyDecimal END,
 CASE WHEN @_UseShortNumber = 1 THEN prodItem.FShortNumber ELSE prodItem.FNumber END,
 prodItem.FUnitID,prodUnit.FName,prodUnitCU.FMeasureUnitID,prodUnitCU.FName,
 matItem.FName,matItem.FModel,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE matItem.FQtyDecimal END,
 CASE WHEN @_UseShortNumber = 1 THEN matItem.FShortNumber ELSE matItem.FNumber END,
 matItem.FUnitID,matUnit.FName,matUnitCU.FMeasureUnitID,matUnitCU.FName,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FQtyMust END,0) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ROUND(ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FQtyMust END,0)
  /(CASE WHEN ISNULL(matUnitCU.FCoefficient,0)=0 THEN 1 ELSE matUnitCU.FCoefficient END),matItem.FQtyDecimal) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FWIPQty END,0) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ROUND(ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FWIPQty END,0)
  /(CASE WHEN ISNULL(matUnitCU.FCoefficient,0)=0 THEN 1 ELSE matUnitCU.FCoefficient END),matItem.FQtyDecimal) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FStockQty END,0) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ROUND(ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FStockQty END,0)
  /(CASE WHEN ISNULL(matUnitCU.FCoefficient,0)=0 THEN 1 ELSE matUnitCU.FCoefficient END),matItem.FQtyDecimal) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FQtySupply END,0) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ROUND(ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FQtySupply END,0)
  /(CASE WHEN ISNULL(matUnitCU.FCoefficient,0)=0 THEN 1 ELSE matUnitCU.FCoefficient END),matItem.FQtyDecimal) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FDiscardQty END,0) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ROUND(ISNULL(CASE WHEN ppe.FOrderEntryID>0 THEN ppe.FDiscardQty END,0)
  /(CASE WHEN ISNULL(matUnitCU.FCoefficient,0)=0 THEN 1 ELSE matUnitCU.FCoefficient END),matItem.FQtyDecimal) END,
 CASE WHEN matItem.FItemID IS NULL THEN 0 ELSE ROUND(ISNULL(CASE WHEN t11.FInterID IS NULL THEN 0
  WHEN sb.FInterID IS NULL THEN t11.FQtyConsume WHEN @_UPDATEWHENSAVE = 0 AND ISNULL(sb.FStatus,0) = 0
  THEN 0 ELSE ISNULL(t11.FQtyConsume,0) END,0)/(CASE WHEN ISNULL(matUnitCU.FCoefficient,0)=0 THEN 1 ELSE matUnitCU.FCoefficient END),matItem.FQtyDecimal) END
FROM ICSubContract icmo INNER JOIN ICSubContractEntry icmoEntry ON icmo.FInterID = icmoEntry.FInterID
INNER JOIN PPBom pp ON pp.FICMOInterID = icmo.FInterID AND pp.FOrderEntryID = icmoEntry.FEntryID
INNER JOIN PPBomEntry ppe ON pp.FInterID = ppe.FInterID
/*{prodJoin yes:LEFT JOIN t_ICItem itemProd ON itemProd.FItemID = icmoEntry.FItemID}*//*{prodJoin no:}*/
/*{itemJoin yes:LEFT JOIN t_ICItem item ON ppe.FItemID = item.FItemID}*//*{itemJoin no:}*/
/*{deptJoin yes:LEFT JOIN t_Supplier dep ON dep.FItemID = icmo.FSupplyID}*//*{deptJoin no:}*/
LEFT JOIN
 (SELECT con.FInterID,con.FSourceInterID,con.FSourceEntryID,con.FSourceBillNO,con.FSourceTranType,
   con.FBillerId,con.FICMOInterID,con.FICMOEntryID,con.FPPBOMInterID,con.FICMOBillNO,
   con.FItemID AS FProductID,cone.FEntryID,cone.FQtyConsume,cone.FNote,cone.FItemID,cone.FPPBomEntryID
  FROM ICSubContract sub INNER JOIN ICShop_ItemConsume con ON con.FICMOInterID = sub.FInterID
  INNER JOIN ICShop_ItemConsumeEntry cone ON con.FInterID = cone.FInterID
  WHERE con.FCancellation = 0 AND con.FSourceTranType = 5) t11
 ON icmo.FInterID = t11.FICMOInterID AND icmoEntry.FEntryID = t11.FICMOEntryID
 AND pp.FInterID = t11.FPPBOMInterID AND ppe.FEntryID = t11.FPPBOMEntryID
/*{itemFilter}*/
LEFT JOIN t_User u ON t11.FBillerID = u.FUserID
LEFT JOIN ICStockBillEntry sbe ON t11.FSourceTranType = 5 AND t11.FSourceInterID > 0
 AND sbe.FInterID = t11.FSourceInterID AND sbe.FEntryID = t11.FSourceEntryID
 AND sbe.FOrderInterID = t11.FICMOInterID AND sbe.FOrderEntryID = t11.FICMOEntryID
LEFT JOIN ICStockBill sb ON sb.FInterID = sbe.FInterID AND sb.FCancelLation = 0
LEFT JOIN t_ICItem matRef
 ON matRef.FItemID = CASE WHEN t11.FInterID IS NULL AND ISNULL(pp.FInterID,0)<>0 THEN ppe.FItemID ELSE t11.FItemID END
LEFT JOIN t_ICItem prodItem
 ON prodItem.FItemID = CASE WHEN ISNULL(pp.FInterID,0)=0 THEN t11.FProductID ELSE icmoEntry.FItemID END
 AND matRef.FItemID IS NOT NULL
LEFT JOIN t_ICItem matItem ON matItem.FItemID = matRef.FItemID AND prodItem.FItemID IS NOT NULL
LEFT JOIN t_MeasureUnit prodUnit ON prodUnit.FMeasureUnitID = prodItem.FUnitID
LEFT JOIN t_MeasureUnit matUnit ON matUnit.FMeasureUnitID = matItem.FUnitID
LEFT JOIN t_MeasureUnit prodUnitCU ON prodUnitCU.FMeasureUnitID = prodItem.FOrderUnitID
LEFT JOIN t_MeasureUnit matUnitCU ON matUnitCU.FMeasureUnitID = matItem.FOrderUnitID
WHERE icmo.FCancelLation=0 AND ppe.FMaterielType IN (371,375)
/*{where}*/
*/
--{end}
-- the names of the consumption records' source bill types (types below 10000 under their negative)
CREATE TABLE #TranType (FSourceTranType int NULL,FTranTypeName varchar(128) NULL)
INSERT INTO #TranType (FSourceTranType,FTranTypeName)
SELECT v1.FSourceTranType,
--{lang chs}
 t1.FName_CHS
--{lang cht}
/*
 t1.FName_CHT
*/
--{lang en}
/*
 t1.FName_EN
*/
--{end}
FROM (SELECT DISTINCT FSourceTranType FROM #Data
  WHERE FSourceTranType IS NOT NULL AND FSourceTranType <> 0) v1
INNER JOIN ICClassType t1
 ON t1.FID = CASE WHEN v1.FSourceTranType < 10000 THEN -v1.FSourceTranType ELSE v1.FSourceTranType END
--{module task}
-- graded products hold no work in process: rows whose source is the graded receipt line itself
-- (the graded plan lines of the rows' orders first, for they are few against the rows)
UPDATE v1 SET v1.FWIPQty = 0,v1.FAuxWIPQty = 0
FROM #Data v1 INNER JOIN PPBomEntry p1 ON p1.FICMOInterID = v1.FICMOInterID AND p1.FMaterielType = 374
INNER JOIN ICStockBillEntry t1 ON v1.FSourceInterID = t1.FInterID
 AND v1.FSourceEntryID = t1.FEntryID AND t1.FPPBomEntryID > 0
 AND v1.FICMOInterID = CASE WHEN t1.FSourceTranType = 1007105 THEN t1.FOrderInterID ELSE t1.FICMOInterID END
 AND p1.FICMOInterID = CASE WHEN t1.FSourceTranType = 1007105 THEN t1.FOrderInterID ELSE t1.FICMOInterID END
 AND t1.FPPBomEntryID = p1.FEntryID
WHERE v1.FSourceInterID > 0
-- rows from a product receipt: the finished quantity is the receipt line's; consumption recorded
-- from a live receipt line of the row's own order counts 0 while the receipt is unapproved and
-- stock moves on saving, and otherwise counts whole (empty as 0). One pass over the receipt lines
-- for both, once the rows are made, so that the rows' insert holds no receipt line.
UPDATE v1 SET v1.FFinishQty = ISNULL(v2.FQty,0),
 v1.FConsumeQty = CASE WHEN v1.FSourceInterID > 0 AND v2.FICMOInterID = v1.FICMOInterID
   AND sb.FInterID IS NOT NULL
  THEN CASE WHEN @_UPDATEWHENSAVE = 0 AND ISNULL(sb.FStatus,0) = 0 THEN 0 ELSE ISNULL(v1.FConsumeQty,0) END
  ELSE v1.FConsumeQty END,
 v1.FAuxConsumeQty = CASE WHEN v1.FSourceInterID > 0 AND v2.FICMOInterID = v1.FICMOInterID
   AND sb.FInterID IS NOT NULL AND @_UPDATEWHENSAVE = 0 AND ISNULL(sb.FStatus,0) = 0
  THEN 0 ELSE v1.FAuxConsumeQty END
FROM #Data v1 INNER JOIN ICStockBillEntry v2 ON v1.FSourceInterID = v2.FInterID
 AND v1.FSourceEntryID = v2.FEntryID
LEFT JOIN ICStockBill sb ON sb.FInterID = v2.FInterID AND sb.FCancelLation = 0
WHERE v1.FSourceTranType = 2
-- the order, workshop and total rows with their labels and figures
CREATE TABLE #Sum (FSumKey int IDENTITY(1,1),FDeptID int NULL,FDeptName varchar(255) NULL,
 FDeptType smallint DEFAULT 0 NULL,FICMOInterID int NULL,FICMOBillNo varchar(300) NULL,
 FProductId int NULL,FPlanQty decimal(28,10) DEFAULT 0 NULL,FPlanQtyCU decimal(28,10) DEFAULT 0 NULL,
 FPPBOMAuxQtyMust decimal(28,10) DEFAULT 0 NULL,FPPBOMQtyMust decimal(28,10) DEFAULT 0 NULL,
 FPPBOMAuxStockQty decimal(28,10) DEFAULT 0 NULL,FPPBOMStockQty decimal(28,10) DEFAULT 0 NULL,
 FPPBOMAuxScrapQty decimal(28,10) DEFAULT 0 NULL,FPPBOMScrapQty decimal(28,10) DEFAULT 0 NULL,
 FAuxFinishQty decimal(28,10) DEFAULT 0 NULL,FFinishQty decimal(28,10) DEFAULT 0 NULL,
 FAuxConsumeQty decimal(28,10) DEFAULT 0 NULL,FConsumeQty decimal(28,10) DEFAULT 0 NULL,
 FAuxSupplyQty decimal(28,10) DEFAULT 0 NULL,FSupplyQty decimal(28,10) DEFAULT 0 NULL,
 FSumSort int DEFAULT 0 NULL,FQtyDecimal int DEFAULT 0 NULL,FDataType int DEFAULT 0 NULL,
 FProductQtyDecimal int DEFAULT 0 NULL)
-- one row per workshop, order and product, with the largest decimal places of product and material
INSERT INTO #Sum (FDeptID,FICMOInterID,FProductID,FAuxConsumeQty,FConsumeQty,FSumSort,
 FProductQtyDecimal,FQtyDecimal)
SELECT icmo.FWorkShop,v.FICMOInterID,v.FProductID,SUM(ISNULL(v.FAuxConsumeQty,0)),
 SUM(ISNULL(v.FConsumeQty,0)),100,MAX(prod.FQtyDecimal),MAX(v.FQtyDecimal)
FROM #Data v INNER JOIN ICMO icmo ON icmo.FInterID = v.FICMOInterID
LEFT JOIN #Item prod ON prod.FItemID = v.FProductID
GROUP BY icmo.FWorkShop,v.FICMOInterID,v.FProductID
-- planned quantity and order number of the order rows; the common unit is the product's production unit
UPDATE v1 SET v1.FPlanQty = icmo.FQty,
 v1.FPlanQtyCU = ROUND(icmo.FQty/(CASE WHEN ISNULL(unitProdCU.FCoefficient,0)=0 THEN 1 ELSE unitProdCU.FCoefficient END),ISNULL(itemProd.FQtyDecimal,0)),
 v1.FICMOBillNo = CASE WHEN v1.FSumSort = 100 THEN icmo.FBillNo + '(' + /*{label}*/'小计' + ')' ELSE icmo.FBillNo END,
 v1.FProductQtyDecimal = itemProd.FQtyDecimal
FROM #Sum v1 INNER JOIN ICMO icmo ON v1.FICMOInterID = icmo.FInterID
LEFT JOIN t_ICItem itemProd ON itemProd.FItemID = icmo.FItemID
LEFT JOIN t_MeasureUnit unitProdCU ON unitProdCU.FMeasureUnitID = itemProd.FProductUnitID
-- the finished quantity of each detail row from its source bill
UPDATE v1 SET v1.FFinishQty = ISNULL(v2.FQtyFinish,0)
FROM #Data v1 INNER JOIN ICMORptEntry v2 ON v1.FSourceInterID = v2.FInterID
 AND v1.FSourceEntryID = v2.FEntryID
WHERE v1.FSourceTranType = 551
UPDATE v1 SET v1.FFinishQty = ISNULL(v2.FQty,0)
FROM #Data v1 INNER JOIN
 (SELECT FinterID AS FInterID,SUM(ISNULL(Fqtyfinish,0)) AS FQty FROM SHProcRpt GROUP BY FinterID) v2
 ON v1.FSourceInterID = v2.FInterID
WHERE v1.FSourceTranType = 582
UPDATE v1 SET v1.FFinishQty = ISNULL(v2.FTranOutQty,0)*(CASE WHEN ISNULL(tm.FCoefficient,0)=0 THEN 1 ELSE ISNULL(tm.FCoefficient,0) END)
FROM #Data v1 INNER JOIN ICShop_SubcOutEntry v2 ON v1.FSourceInterID = v2.FInterID
 AND v1.FSourceEntryID = v2.FEntryID
LEFT JOIN t_MeasureUnit tm ON tm.FMeasureUnitID=v2.FUnitID
WHERE v1.FSourceTranType = 1002521
UPDATE v1 SET v1.FFinishQty = ISNULL(v2.Fqtyfinish,0)
FROM #Data v1 INNER JOIN SHProcRpt v2 ON v1.FSourceInterID = v2.FInterID
 AND v1.FSourceEntryID = v2.FEntryID
WHERE v1.FSourceTranType = 1002520
-- a graded product's receipt line counts in the order's unit, per unit of its plan line's usage
-- (the receipt lines of the report's orders are those joined to the orders' distinct ids; the
-- graded plan lines, few, are found first)
UPDATE v1 SET v1.FFinishQty = ISNULL(v2.FQty,0)
FROM #Data v1 INNER JOIN
 (SELECT t1.FICMOInterID,t1.FInterID,t1.FEntryID,
   (t1.FQty/(CASE WHEN ISNULL(p1.FQtyScrap,0)=0 THEN 1 ELSE p1.FQtyScrap END))*ISNULL(unit.FCoefficient,1) AS FQty
  FROM PPBomEntry p1
  INNER JOIN ICStockBillEntry t1 ON t1.FICMOInterID = p1.FICMOInterID AND t1.FPPBomEntryID = p1.FEntryID
  INNER JOIN (SELECT DISTINCT FICMOInterID FROM #DATA) ids ON ids.FICMOInterID = t1.FICMOInterID
  INNER JOIN ICMO icmo ON icmo.FInterID = t1.FICMOInterID
  INNER JOIN ICStockBill t11 ON t1.FInterID = t11.FInterID AND t11.FCancelLation = 0
  LEFT JOIN t_MeasureUnit unit ON unit.FMeasureUnitID = icmo.FUnitID
  WHERE p1.FMaterielType = 374) v2
 ON v1.FICMOInterID =  v2.FICMOInterID AND v1.FSourceInterID = v2.FInterID
 AND v1.FSourceEntryID = v2.FEntryID
WHERE v1.FSourceTranType = 2
-- transfer-outs show the line number of the bill
UPDATE v1 SET v1.FSourceEntryID = s1.FIndex
FROM #Data v1 INNER JOIN ICShop_SubcOutEntry s1 ON v1.FSourceInterID = s1.FInterID
 AND v1.FSourceEntryID = s1.FEntryID
WHERE ABS(v1.FSourceTranType) = 1002521
-- the order row's finished quantity: each source line once (the detail rows' common-unit
-- finished quantity counts 0 here)
UPDATE v1 SET v1.FFinishQty = v2.FFinishQty,v1.FAuxFinishQty = 0
FROM #Sum v1 INNER JOIN
 (SELECT FICMOInterID,FProductID,SUM(ISNULL(FFinishQty,0)) AS FFinishQty
  FROM (SELECT DISTINCT FICMOInterID,FProductID,FSourceInterID,FSourceEntryID,FFinishQty
   FROM #Data WHERE FSumSort = 0) t
  GROUP BY FICMOInterID,FProductID) v2
 ON v1.FICMOInterID = v2.FICMOInterID AND v1.FProductID = v2.FProductID
WHERE v1.FSumSort = 100
UPDATE v1 SET v1.FAuxFinishQty = ROUND(v1.FFinishQty/(CASE WHEN ISNULL(unitProdCU.FCoefficient,0)=0 THEN 1 ELSE unitProdCU.FCoefficient END),ISNULL(itemProd.FQtyDecimal,0))
FROM #Data v1 INNER JOIN ICMO icmo ON v1.FICMOInterID = icmo.FInterID
LEFT JOIN t_ICItem itemProd ON itemProd.FItemID = icmo.FItemID
LEFT JOIN t_MeasureUnit unitProdCU ON unitProdCU.FMeasureUnitID = itemProd.FProductUnitID
UPDATE v1 SET v1.FAuxFinishQty = ROUND(v1.FFinishQty/(CASE WHEN ISNULL(unitProdCU.FCoefficient,0)=0 THEN 1 ELSE unitProdCU.FCoefficient END),ISNULL(itemProd.FQtyDecimal,0))
FROM #Sum v1 INNER JOIN ICMO icmo ON v1.FICMOInterID = icmo.FInterID
LEFT JOIN t_ICItem itemProd ON itemProd.FItemID = icmo.FItemID
LEFT JOIN t_MeasureUnit unitProdCU ON unitProdCU.FMeasureUnitID = itemProd.FProductUnitID
-- the order row's plan-line quantities: each plan line once, however many entries it has
UPDATE v1 SET v1.FPPBOMQtyMust = v2.FPPBOMQtyMust,v1.FPPBOMAuxQtyMust = v2.FPPBOMAuxQtyMust,
 v1.FPPBOMStockQty = v2.FPPBOMStockQty,v1.FPPBOMAuxStockQty = v2.FPPBOMAuxStockQty,
 v1.FPPBOMScrapQty = v2.FPPBOMScrapQty,v1.FPPBOMAuxScrapQty = v2.FPPBOMAuxScrapQty,
 v1.FSupplyQty = v2.FSupplyQty,v1.FAuxSupplyQty = v2.FAuxSupplyQty
FROM #Sum v1 INNER JOIN
 (SELECT FICMOInterID,FProductID,SUM(ISNULL(FPPBOMQtyMust,0)) AS FPPBOMQtyMust,
   SUM(ISNULL(FPPBOMAuxQtyMust,0)) AS FPPBOMAuxQtyMust,SUM(ISNULL(FPPBOMStockQty,0)) AS FPPBOMStockQty,
   SUM(ISNULL(FPPBOMAuxStockQty,0)) AS FPPBOMAuxStockQty,SUM(ISNULL(FPPBOMScrapQty,0)) AS FPPBOMScrapQty,
   SUM(ISNULL(FPPBOMAuxScrapQty,0)) AS FPPBOMAuxScrapQty,SUM(ISNULL(FSupplyQty,0)) AS FSupplyQty,
   SUM(ISNULL(FAuxSupplyQty,0)) AS FAuxSupplyQty
  FROM (SELECT DISTINCT FICMOInterID,FProductID,FPPBOMInterID,FPPBomEntryID,FItemID,FPPBOMQtyMust,
    FPPBOMAuxQtyMust,FPPBOMStockQty,FPPBOMAuxStockQty,FPPBOMScrapQty,FPPBOMAuxScrapQty,FSupplyQty,
    FAuxSupplyQty
   FROM #Data WHERE FSumSort <> 100) t
  GROUP BY FICMOInterID,FProductID) v2
 ON v1.FICMOInterID = v2.FICMOInterID AND v1.FProductID = v2.FProductID
WHERE v1.FSumSort = 100
-- one row per workshop
INSERT INTO #Sum (FDeptID,FPlanQty,FPlanQtyCU,FPPBOMAuxQtyMust,FPPBOMQtyMust,FPPBOMAuxStockQty,
 FPPBOMStockQty,FPPBOMAuxScrapQty,FPPBOMScrapQty,FAuxFinishQty,FFinishQty,FAuxConsumeQty,FConsumeQty,
 FSumSort,FProductQtyDecimal,FQtyDecimal,FDeptType)
SELECT FDeptID,SUM(ISNULL(FPlanQty,0)),SUM(ISNULL(FPlanQtyCU,0)),SUM(ISNULL(FPPBOMAuxQtyMust,0)),
 SUM(ISNULL(FPPBOMQtyMust,0)),SUM(ISNULL(FPPBOMAuxStockQty,0)),SUM(ISNULL(FPPBOMStockQty,0)),
 SUM(ISNULL(FPPBOMAuxScrapQty,0)),SUM(ISNULL(FPPBOMScrapQty,0)),SUM(ISNULL(FAuxFinishQty,0)),
 SUM(ISNULL(FFinishQty,0)),SUM(ISNULL(FAuxConsumeQty,0)),SUM(ISNULL(FConsumeQty,0)),101,
 MAX(FProductQtyDecimal),MAX(FQtyDecimal),1
FROM #Sum WHERE FSumSort = 100 GROUP BY FDeptID
UPDATE v1 SET v1.FDeptName = CASE WHEN v1.FSumSort = 101 THEN dep.FName + '(' + /*{label}*/'小计' + ')' ELSE dep.FName END
FROM #Sum v1 LEFT JOIN t_Department dep ON v1.FDeptID = dep.FItemID
-- the total, when there are rows
INSERT INTO #Sum (FDeptName,FPlanQty,FPlanQtyCU,FPPBOMAuxQtyMust,FPPBOMQtyMust,FPPBOMAuxStockQty,
 FPPBOMStockQty,FPPBOMAuxScrapQty,FPPBOMScrapQty,FAuxFinishQty,FFinishQty,FAuxConsumeQty,FConsumeQty,
 FSumSort,FDataType,FProductQtyDecimal,FQtyDecimal)
SELECT /*{label}*/'总计',SUM(ISNULL(FPlanQty,0)),SUM(ISNULL(FPlanQtyCU,0)),SUM(ISNULL(FPPBOMAuxQtyMust,0)),
 SUM(ISNULL(FPPBOMQtyMust,0)),SUM(ISNULL(FPPBOMAuxStockQty,0)),SUM(ISNULL(FPPBOMStockQty,0)),
 SUM(ISNULL(FPPBOMAuxScrapQty,0)),SUM(ISNULL(FPPBOMScrapQty,0)),SUM(ISNULL(FAuxFinishQty,0)),
 SUM(ISNULL(FFinishQty,0)),SUM(ISNULL(FAuxConsumeQty,0)),SUM(ISNULL(FConsumeQty,0)),102,1,
 MAX(FProductQtyDecimal),MAX(FQtyDecimal)
FROM #Sum WHERE FSumSort = 101 HAVING COUNT(*) > 0
-- the workshop and labels of the rows: a detail row's from its order and the order's product, a
-- sum row's from #Sum
CREATE TABLE #Label (FInfoKey int NULL,FSumSort int NULL,FDeptID int NULL,FICMOInterID int NULL,
 FDeptName varchar(255) NULL,
 FICMOBillNo varchar(300) NULL,FCheckStatus varchar(128) NULL,FPlanQty decimal(28,10) DEFAULT 0 NULL,
 FPlanQtyCU decimal(28,10) DEFAULT 0 NULL,FProductQtyDecimal int DEFAULT 0 NULL,
 FProductName varchar(255) NULL,FProductNumber varchar(255) NULL,FProductModel varchar(255) NULL,
 FProductUnitID int NULL,FProductUnitName varchar(128) NULL,FProductCUUnitID int NULL,
 FProductCUUnitName varchar(128) NULL)
INSERT INTO #Label (FInfoKey,FSumSort,FDeptID,FICMOInterID,FDeptName,FICMOBillNo,FCheckStatus,FPlanQty,
 FPlanQtyCU,FProductQtyDecimal,FProductName,FProductNumber,FProductModel,FProductUnitID,
 FProductUnitName,FProductCUUnitID,FProductCUUnitName)
SELECT icmo.FInterID,0,icmo.FWorkShop,icmo.FInterID,dep.FName,icmo.FBillNo,icmo.FStatus,icmo.FQty,
 ROUND(icmo.FQty/(CASE WHEN ISNULL(itemProd.FCUCoefficient,0)=0 THEN 1 ELSE itemProd.FCUCoefficient END),ISNULL(itemProd.FQtyDecimal,0)),
 itemProd.FQtyDecimal,itemProd.FName,itemProd.FNumber,itemProd.FModel,itemProd.FUnitID,
 itemProd.FUnitName,itemProd.FCUUnitID,itemProd.FCUUnitName
FROM (SELECT DISTINCT FICMOInterID FROM #Data) ids INNER JOIN ICMO icmo ON icmo.FInterID = ids.FICMOInterID
LEFT JOIN #Item itemProd ON itemProd.FItemID = icmo.FItemID
LEFT JOIN t_Department dep ON dep.FItemID = icmo.FWorkShop
UPDATE #Label SET FCheckStatus = CASE FCheckStatus WHEN '0' THEN /*{label}*/'计划' WHEN '3' THEN /*{label}*/'结案'
 WHEN '5' THEN /*{label}*/'确认' ELSE /*{label}*/'下达' END
INSERT INTO #Label (FInfoKey,FSumSort,FDeptID,FICMOInterID,FDeptName,FICMOBillNo,FPlanQty,FPlanQtyCU,
 FProductQtyDecimal)
SELECT FSumKey,FSumSort,FDeptID,FICMOInterID,FDeptName,FICMOBillNo,FPlanQty,FPlanQtyCU,
 FProductQtyDecimal
FROM #Sum
-- the labels again, with the fixed values of the row's kind (the total row's FDataType and the
-- workshop rows' FDeptType 1), numbered in the order of the rows they label: the total flag, the
-- workshop, the workshop flag, the order and the kind are the first keys of the final select's
-- order and lie with the label, so that the final select sorts on this number and the three keys
-- of the row
CREATE TABLE #Info (FSortKey int IDENTITY(1,1),FInfoKey int NULL,FSumSort int NULL,FRow int DEFAULT 0,
 FDeptType smallint DEFAULT 0 NULL,FICMOEntryID int DEFAULT 0 NULL,FICMOType int DEFAULT 0 NULL,
 FDataType int DEFAULT 0 NULL,FMrpClosed int DEFAULT 0 NULL,FDeptID int NULL,
 FDeptName varchar(255) NULL,FICMOBillNo varchar(300) NULL,FCheckStatus varchar(128) NULL,
 FPlanQty decimal(28,10) DEFAULT 0 NULL,FPlanQtyCU decimal(28,10) DEFAULT 0 NULL,
 FProductQtyDecimal int DEFAULT 0 NULL,FProductName varchar(255) NULL,FProductNumber varchar(255) NULL,
 FProductModel varchar(255) NULL,FProductUnitID int NULL,FProductUnitName varchar(128) NULL,
 FProductCUUnitID int NULL,FProductCUUnitName varchar(128) NULL)
INSERT INTO #Info (FInfoKey,FSumSort,FDeptType,FDataType,FDeptID,FDeptName,FICMOBillNo,FCheckStatus,
 FPlanQty,FPlanQtyCU,FProductQtyDecimal,FProductName,FProductNumber,FProductModel,FProductUnitID,
 FProductUnitName,FProductCUUnitID,FProductCUUnitName)
SELECT FInfoKey,FSumSort,CASE WHEN FSumSort = 101 THEN 1 ELSE 0 END,
 CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END,FDeptID,FDeptName,FICMOBillNo,FCheckStatus,FPlanQty,FPlanQtyCU,
 FProductQtyDecimal,FProductName,FProductNumber,FProductModel,FProductUnitID,FProductUnitName,
 FProductCUUnitID,FProductCUUnitName
FROM #Label
ORDER BY CASE WHEN FSumSort = 102 THEN 1 ELSE 0 END, FDeptID, CASE WHEN FSumSort = 101 THEN 1 ELSE 0 END,
 FICMOInterID, FSumSort
DROP TABLE #Label
UPDATE #Data SET FInfoKey = FICMOInterID
-- the sum rows among the rows, in the order they were made; they show no work in process
INSERT INTO #Data (FSumSort,FICMOInterID,FProductID,FPPBOMAuxQtyMust,FPPBOMQtyMust,
 FPPBOMAuxStockQty,FPPBOMStockQty,FPPBOMAuxScrapQty,FPPBOMScrapQty,FAuxWIPQty,FWIPQty,FAuxFinishQty,
 FFinishQty,FAuxConsumeQty,FConsumeQty,FAuxSupplyQty,FSupplyQty,FQtyDecimal,FInfoKey)
SELECT FSumSort,FICMOInterID,FProductID,FPPBOMAuxQtyMust,FPPBOMQtyMust,FPPBOMAuxStockQty,
 FPPBOMStockQty,FPPBOMAuxScrapQty,FPPBOMScrapQty,NULL,NULL,FAuxFinishQty,FFinishQty,FAuxConsumeQty,
 FConsumeQty,FAuxSupplyQty,FSupplyQty,FQtyDecimal,FSumKey
FROM #Sum
DROP TABLE #Sum
UPDATE #Data SET FSourceEntryID = NULL WHERE FSourceEntryID = 0
-- the source bill, maker and source type name of every live consumption record
CREATE TABLE #Con (FInterID int NULL,FSourceBillNo varchar(300) NULL,FBillerId int NULL,
 FBillerName varchar(128) NULL,FTranTypeName varchar(128) NULL)
INSERT INTO #Con (FInterID,FSourceBillNo,FBillerId,FBillerName,FTranTypeName)
SELECT con.FInterID,con.FSourceBillNo,con.FBillerID,u.FName,tt.FTranTypeName
FROM ICShop_ItemConsume con LEFT JOIN t_User u ON u.FUserID = con.FBillerID
LEFT JOIN #TranType tt ON tt.FSourceTranType = con.FSourceTranType
WHERE con.FCancellation = 0
-- the rows: every column as it lies in #Data or in a table looked up by a key of the row (the
-- plan bill's number; the consumption record's source bill, maker and type name)
SELECT i.FRow AS FRow,i.FDeptID AS FDeptID,i.FDeptName AS FDeptName,i.FDeptType AS FDeptType,
 v.FICMOInterID AS FICMOInterID,i.FICMOBillNo AS FICMOBillNo,i.FICMOEntryID AS FICMOEntryID,
 i.FCheckStatus AS FCheckStatus,v.FPPBOMInterID AS FPPBOMInterID,pp.FBillNo AS FPPBOMBillNo,
 v.FItemID AS FItemId,mat.FName AS FItemName,mat.FNumber AS FItemNumber,mat.FModel AS FModel,
 v.FPPBomEntryID AS FPPBomEntryId,mat.FUnitID AS FUnitID,mat.FUnitName AS FUnitName,
 mat.FCUUnitID AS FCUUnitID,mat.FCUUnitName AS FCUUnitName,v.FProductID AS FProductId,
 i.FProductName AS FProductName,i.FProductNumber AS FProductNumber,i.FProductModel AS FProductModel,
 i.FPlanQty AS FPlanQty,i.FPlanQtyCU AS FPlanQtyCU,i.FProductUnitID AS FProductUnitID,
 i.FProductUnitName AS FProductUnitName,i.FProductCUUnitID AS FProductCUUnitID,
 i.FProductCUUnitName AS FProductCUUnitName,v.FPPBOMAuxQtyMust AS FPPBOMAuxQtyMust,
 v.FPPBOMQtyMust AS FPPBOMQtyMust,v.FPPBOMAuxStockQty AS FPPBOMAuxStockQty,
 v.FPPBOMStockQty AS FPPBOMStockQty,v.FPPBOMAuxScrapQty AS FPPBOMAuxScrapQty,
 v.FPPBOMScrapQty AS FPPBOMScrapQty,v.FAuxWIPQty AS FAuxWIPQty,v.FWIPQty AS FWIPQty,
 v.FSourceTranType AS FSourceTranType,c.FTranTypeName AS FTranTypeName,
 v.FSourceInterID AS FSourceInterID,c.FSourceBillNo AS FSourceBillNo,
 v.FSourceEntryID AS FSourceEntryID,v.FAuxFinishQty AS FAuxFinishQty,v.FFinishQty AS FFinishQty,
 v.FConsumeInterID AS FConsumeInterID,v.FConsumeEntryID AS FConsumeEntryID,
 v.FAuxConsumeQty AS FAuxConsumeQty,v.FConsumeQty AS FConsumeQty,v.FAuxSupplyQty AS FAuxSupplyQty,
 v.FSupplyQty AS FSupplyQty,v.FNote AS FNote,v.FSumSort AS FSumSort,c.FBillerId AS FBillerId,
 c.FBillerName AS FBillerName,v.FQtyDecimal AS FQtyDecimal,i.FDataType AS FDataType,
 i.FICMOType AS FICMOType,i.FProductQtyDecimal AS FProductQtyDecimal,i.FMrpClosed AS FMrpClosed
FROM #Data v LEFT JOIN #Info i ON i.FInfoKey = v.FInfoKey AND i.FSumSort = v.FSumSort
LEFT JOIN #Item mat ON mat.FItemID = v.FItemID
LEFT JOIN PPBom pp ON pp.FInterID = v.FPPBOMInterID
LEFT JOIN #Con c ON c.FInterID = v.FConsumeInterID
ORDER BY i.FSortKey, v.FPPBomEntryID, v.FSourceInterID, v.FSourceEntryID
DROP TABLE #Info
DROP TABLE #Con
DROP TABLE #Item
--{module subc}
/*
-- the names of the source bill types
UPDATE v1 SET v1.FTranTypeName = tt.FTranTypeName
FROM #Data v1 INNER JOIN #TranType tt ON tt.FSourceTranType = v1.FSourceTranType
-- graded products hold no work in process: rows whose source is the graded receipt line itself
UPDATE v1 SET v1.FWIPQty = 0,v1.FAuxWIPQty = 0
FROM #Data v1 INNER JOIN ICStockBillEntry t1 ON v1.FSourceInterID = t1.FInterID
 AND v1.FSourceEntryID = t1.FEntryID AND t1.FPPBomEntryID > 0
 AND v1.FICMOInterID = CASE WHEN t1.FSourceTranType = 1007105 THEN t1.FOrderInterID ELSE t1.FICMOInterID END
 AND v1.FICMOEntryID = CASE WHEN t1.FSourceTranType = 1007105 THEN t1.FOrderEntryID ELSE 0 END
INNER JOIN PPBomEntry p1
 ON p1.FICMOInterID = CASE WHEN t1.FSourceTranType = 1007105 THEN t1.FOrderInterID ELSE t1.FICMOInterID END
 AND t1.FPPBomEntryID = p1.FEntryID AND p1.FMaterielType = 374
WHERE v1.FSourceInterID > 0
-- one row per processing unit, order line and product
INSERT INTO #Data (FDeptID,FICMOInterID,FICMOEntryID,FProductID,FAuxConsumeQty,FConsumeQty,FSumSort,
 FProductQtyDecimal,FQtyDecimal)
SELECT FDeptID,FICMOInterID,FICMOEntryID,FProductID,SUM(ISNULL(FAuxConsumeQty,0)),
 SUM(ISNULL(FConsumeQty,0)),100,MAX(FProductQtyDecimal),MAX(FQtyDecimal)
FROM #Data GROUP BY FDeptID,FICMOInterID,FICMOEntryID,FProductID
-- planned and received quantity of the order line; the common unit is the product's purchase unit
-- (the product's code and the order's number are set on every row further down)
UPDATE v1 SET v1.FPlanQty = icmoEntry.FQty,
 v1.FPlanQtyCU = ROUND(icmoEntry.FQty/(CASE WHEN ISNULL(unitProdCU.FCoefficient,0)=0 THEN 1 ELSE unitProdCU.FCoefficient END),ISNULL(itemProd.FQtyDecimal,0)),
 v1.FFinishQty = icmoEntry.FStockQty,v1.FProductQtyDecimal = itemProd.FQtyDecimal
FROM #Data v1 INNER JOIN ICSubContract icmo ON v1.FICMOInterID = icmo.FInterID
INNER JOIN ICSubContractEntry icmoEntry ON icmoEntry.FInterID = icmo.FInterID
 AND v1.FICMOEntryID = icmoEntry.FEntryID AND v1.FProductID = icmoEntry.FItemID
LEFT JOIN t_ICItem itemProd ON itemProd.FItemID = icmoEntry.FItemID
LEFT JOIN t_MeasureUnit unitProdCU ON unitProdCU.FMeasureUnitID = itemProd.FOrderUnitID
-- graded products received for the order lines: every receipt line of them with its quantity
-- in the order line's unit per unit of its plan line's usage, read once for the order line's
-- sum and for the rows of each receipt line below
CREATE TABLE #Graded (FICMOInterID int NULL,FICMOEntryID int NULL,FInterID int NULL,
 FEntryID int NULL,FQty float NULL)
INSERT INTO #Graded (FICMOInterID,FICMOEntryID,FInterID,FEntryID,FQty)
SELECT icmo.FInterID,icmo.FEntryID,t1.FInterID,t1.FEntryID,
 (t1.FQty/(CASE WHEN ISNULL(p1.FQtyScrap,0)=0 THEN 1 ELSE p1.FQtyScrap END))*ISNULL(unit.FCoefficient,1)
FROM (SELECT DISTINCT FICMOInterID FROM #DATA) ids
  INNER JOIN ICStockBillEntry t1 ON ids.FICMOInterID = t1.FSourceInterID
  INNER JOIN PPBomEntry p1 ON t1.FOrderInterID = p1.FICMOInterID
   AND t1.FOrderEntryID = p1.FOrderEntryID AND t1.FPPBomEntryID = p1.FEntryID
  INNER JOIN ICSubContractEntry icmo ON icmo.FInterID = t1.FOrderInterID AND t1.FOrderEntryID = icmo.FEntryID
  INNER JOIN ICStockBill t11 ON t1.FInterID = t11.FInterID AND t11.FCancelLation = 0
  LEFT JOIN t_MeasureUnit unit ON unit.FMeasureUnitID = icmo.FUnitID
  WHERE p1.FMaterielType = 374
-- the order line's graded products, every receipt line of them
UPDATE v1 SET v1.FFinishQty = ISNULL(v1.FFinishQty, 0) + ISNULL(v2.FQty, 0)
FROM #Data v1 INNER JOIN
 (SELECT FICMOInterID,FICMOEntryID,SUM(FQty) AS FQty FROM #Graded
  GROUP BY FICMOInterID,FICMOEntryID) v2
 ON v1.FICMOInterID =  v2.FICMOInterID AND v2.FICMOEntryID = v1.FICMOEntryID
-- the finished quantity of each detail row from its subcontract receipt line
UPDATE v1 SET v1.FFinishQty = ISNULL(v2.FQty,0)
FROM #Data v1 INNER JOIN ICStockBillEntry v2 ON v1.FSourceInterID = v2.FInterID
 AND v1.FSourceEntryID = v2.FEntryID
WHERE v1.FSourceTranType = 5
UPDATE v1 SET v1.FFinishQty = ISNULL(v2.FQty,0)
FROM #Data v1 INNER JOIN
 (SELECT FICMOInterID,FICMOEntryID,FInterID,FEntryID,FQty FROM #Graded) v2
 ON v1.FICMOInterID =  v2.FICMOInterID AND v2.FICMOEntryID = v1.FICMOEntryID
 AND v1.FSourceInterID = v2.FInterID AND v1.FSourceEntryID = v2.FEntryID
UPDATE v1 SET v1.FAuxFinishQty = ROUND(v1.FFinishQty/(CASE WHEN ISNULL(unitProdCU.FCoefficient,0)=0 THEN 1 ELSE unitProdCU.FCoefficient END),ISNULL(itemProd.FQtyDecimal,0))
FROM #Data v1 INNER JOIN ICSubContractEntry icmo ON v1.FICMOInterID = icmo.FInterID
 AND v1.FICMOEntryID = icmo.FEntryID
LEFT JOIN t_ICItem itemProd ON itemProd.FItemID = icmo.FItemID
LEFT JOIN t_MeasureUnit unitProdCU ON unitProdCU.FMeasureUnitID = itemProd.FOrderUnitID
 AND unitProdCU.FUnitGroupID = itemProd.FUnitGroupID
-- the order line's plan-line quantities: each plan line once, however many entries it has
UPDATE v1 SET v1.FPPBOMQtyMust = v2.FPPBOMQtyMust,v1.FPPBOMAuxQtyMust = v2.FPPBOMAuxQtyMust,
 v1.FPPBOMStockQty = v2.FPPBOMStockQty,v1.FPPBOMAuxStockQty = v2.FPPBOMAuxStockQty,
 v1.FPPBOMScrapQty = v2.FPPBOMScrapQty,v1.FPPBOMAuxScrapQty = v2.FPPBOMAuxScrapQty,
 v1.FSupplyQty = v2.FSupplyQty,v1.FAuxSupplyQty = v2.FAuxSupplyQty
FROM #Data v1 INNER JOIN
 (SELECT FICMOInterID,FICMOEntryID,FProductID,SUM(ISNULL(FPPBOMQtyMust,0)) AS FPPBOMQtyMust,
   SUM(ISNULL(FPPBOMAuxQtyMust,0)) AS FPPBOMAuxQtyMust,SUM(ISNULL(FPPBOMStockQty,0)) AS FPPBOMStockQty,
   SUM(ISNULL(FPPBOMAuxStockQty,0)) AS FPPBOMAuxStockQty,SUM(ISNULL(FPPBOMScrapQty,0)) AS FPPBOMScrapQty,
   SUM(ISNULL(FPPBOMAuxScrapQty,0)) AS FPPBOMAuxScrapQty,SUM(ISNULL(FSupplyQty,0)) AS FSupplyQty,
   SUM(ISNULL(FAuxSupplyQty,0)) AS FAuxSupplyQty
  FROM (SELECT DISTINCT FICMOInterID,FICMOEntryID,FProductID,FPPBOMInterID,FPPBomEntryID,FItemID,
    FPPBOMQtyMust,FPPBOMAuxQtyMust,FPPBOMStockQty,FPPBOMAuxStockQty,FPPBOMScrapQty,FPPBOMAuxScrapQty,
    FSupplyQty,FAuxSupplyQty
   FROM #Data WHERE FSumSort = 0) t
  GROUP BY FICMOInterID,FICMOEntryID,FProductID) v2
 ON v1.FICMOInterID = v2.FICMOInterID AND v1.FICMOEntryID = v2.FICMOEntryID
 AND v1.FProductID = v2.FProductID
WHERE v1.FSumSort = 100
-- one row per processing unit and order
INSERT INTO #Data (FDeptID,FICMOInterID,FPlanQty,FPlanQtyCU,FPPBOMAuxQtyMust,FPPBOMQtyMust,
 FPPBOMAuxStockQty,FPPBOMStockQty,FPPBOMAuxScrapQty,FPPBOMScrapQty,FAuxFinishQty,FFinishQty,
 FAuxConsumeQty,FConsumeQty,FSumSort,FProductQtyDecimal,FQtyDecimal,FICMOType)
SELECT FDeptID,FICMOInterID,SUM(ISNULL(FPlanQty,0)),SUM(ISNULL(FPlanQtyCU,0)),
 SUM(ISNULL(FPPBOMAuxQtyMust,0)),SUM(ISNULL(FPPBOMQtyMust,0)),SUM(ISNULL(FPPBOMAuxStockQty,0)),
 SUM(ISNULL(FPPBOMStockQty,0)),SUM(ISNULL(FPPBOMAuxScrapQty,0)),SUM(ISNULL(FPPBOMScrapQty,0)),
 SUM(ISNULL(FAuxFinishQty,0)),SUM(ISNULL(FFinishQty,0)),SUM(ISNULL(FAuxConsumeQty,0)),
 SUM(ISNULL(FConsumeQty,0)),101,MAX(ISNULL(FProductQtyDecimal,0)),MAX(ISNULL(FQtyDecimal,0)),1
FROM #Data WHERE FSumSort = 100 GROUP BY FDeptID,FICMOInterID
-- one row per processing unit
INSERT INTO #Data (FDeptID,FPlanQty,FPlanQtyCU,FPPBOMAuxQtyMust,FPPBOMQtyMust,FPPBOMAuxStockQty,
 FPPBOMStockQty,FPPBOMAuxScrapQty,FPPBOMScrapQty,FAuxFinishQty,FFinishQty,FAuxConsumeQty,FConsumeQty,
 FSumSort,FProductQtyDecimal,FQtyDecimal,FDeptType)
SELECT FDeptID,SUM(ISNULL(FPlanQty,0)),SUM(ISNULL(FPlanQtyCU,0)),SUM(ISNULL(FPPBOMAuxQtyMust,0)),
 SUM(ISNULL(FPPBOMQtyMust,0)),SUM(ISNULL(FPPBOMAuxStockQty,0)),SUM(ISNULL(FPPBOMStockQty,0)),
 SUM(ISNULL(FPPBOMAuxScrapQty,0)),SUM(ISNULL(FPPBOMScrapQty,0)),SUM(ISNULL(FAuxFinishQty,0)),
 SUM(ISNULL(FFinishQty,0)),SUM(ISNULL(FAuxConsumeQty,0)),SUM(ISNULL(FConsumeQty,0)),102,
 MAX(ISNULL(FProductQtyDecimal,0)),MAX(ISNULL(FQtyDecimal,0)),1
FROM #Data WHERE FSumSort = 101 GROUP BY FDeptID
UPDATE v1 SET v1.FProductNumber = CASE WHEN @_UseShortNumber = 1 THEN itemProd.FShortNumber ELSE itemProd.FNumber END
  + CASE WHEN v1.FSumSort = 100 THEN '(' + /*{label}*/'小计' + ')' ELSE '' END
FROM #Data v1 LEFT JOIN t_ICItem itemProd ON v1.FProductID = itemProd.FItemID
UPDATE v1 SET v1.FICMOBillNo = CASE WHEN v1.FSumSort = 101 THEN sub.FBillNo + '(' + /*{label}*/'小计' + ')' ELSE sub.FBillNo END
FROM #Data v1 INNER JOIN ICSubContract sub ON v1.FICMOInterID = sub.FInterID
UPDATE v1 SET v1.FDeptName = CASE WHEN v1.FSumSort = 102 THEN dep.FName + '(' + /*{label}*/'小计' + ')' ELSE dep.FName END
FROM #Data v1 LEFT JOIN t_Supplier dep ON dep.FItemID = v1.FDeptID
-- the total, when there are rows
INSERT INTO #Data (FDeptName,FPlanQty,FPlanQtyCU,FPPBOMAuxQtyMust,FPPBOMQtyMust,FPPBOMAuxStockQty,
 FPPBOMStockQty,FPPBOMAuxScrapQty,FPPBOMScrapQty,FAuxWIPQty,FWIPQty,FAuxFinishQty,FFinishQty,
 FAuxConsumeQty,FConsumeQty,FSumSort,FDataType,FProductQtyDecimal,FQtyDecimal)
SELECT /*{label}*/'总计',SUM(ISNULL(FPlanQty,0)),SUM(ISNULL(FPlanQtyCU,0)),SUM(ISNULL(FPPBOMAuxQtyMust,0)),
 SUM(ISNULL(FPPBOMQtyMust,0)),SUM(ISNULL(FPPBOMAuxStockQty,0)),SUM(ISNULL(FPPBOMStockQty,0)),
 SUM(ISNULL(FPPBOMAuxScrapQty,0)),SUM(ISNULL(FPPBOMScrapQty,0)),SUM(ISNULL(FAuxWIPQty,0)),
 SUM(ISNULL(FWIPQty,0)),SUM(ISNULL(FAuxFinishQty,0)),SUM(ISNULL(FFinishQty,0)),
 SUM(ISNULL(FAuxConsumeQty,0)),SUM(ISNULL(FConsumeQty,0)),102,1,MAX(ISNULL(FProductQtyDecimal,0)),
 MAX(ISNULL(FQtyDecimal,0))
FROM #Data WHERE FSumSort = 102 HAVING COUNT(*) > 0
UPDATE #Data SET FSourceEntryID = NULL WHERE FSourceEntryID = 0
UPDATE #Data SET FCheckStatus = NULL WHERE FSumSort <> 0
UPDATE #Data SET FAuxWIPQty = NULL,FWIPQty = NULL WHERE FSumSort <> 0
UPDATE #Data SET FCheckStatus = CASE WHEN FCheckStatus = '0' THEN /*{label}*/'计划'
 WHEN FMrpClosed = 1 THEN /*{label}*/'关闭' ELSE /*{label}*/'审核' END
WHERE FCheckStatus IS NOT NULL
SELECT * FROM #DATA ORDER BY FDataType, FDeptID, FDeptType, FICMOInterID, FICMOType, FICMOEntryID, FSumSort, FPPBomEntryID, FSourceInterID, FSourceEntryID
DROP TABLE #Graded
*/
--{end}
DROP TABLE #DATA
DROP TABLE #TranType
