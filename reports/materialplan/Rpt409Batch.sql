-- Work in process: the batch of Rpt409. Task orders stand under their workshop (FDeptType 0)
-- and their processing unit (1), subcontract order lines under their processing unit; detail
-- rows are the orders' ordinary material-plan lines, with order (FSumSort 101), order-line
-- (102, subcontract only), department (110) and total (100) rows; FRow 1 holds the material
-- view by department. As it stands the file runs for task orders, by order, on all orders.
-- What the report fills in:
--   /*{name}*/          a slot: deptWhere, unitWhere (the orders' conditions, each empty or a
--                       run of " AND ..." on v1), itemWhere (the materials' conditions on t1)
--   /*{label}*/'text'   a text shown in the rows, in the user's language
--   /*{KEY VALUE:text}*/  text present only when KEY is VALUE
--   --{KEY VALUE} lines  alternatives up to --{end}: the first may stand as written, the
--                       others are commented out; the one whose VALUE is chosen is kept
-- KEY is module (task, subc) or grouping (order, dept, line).
SET NOCOUNT ON
--{module task}
-- the orders that meet the criteria, one row per order and side
CREATE TABLE #DATA2 (FIndex int IDENTITY(1,1),FICMOInterID int NULL,
 FICMONumber varchar(355) NULL,FDeptID int NULL,FSupplyID int NULL,
 FDeptType smallint DEFAULT 0 NULL,FType varchar(255) NULL,FTypeName varchar(355) NULL,
 FStatus smallint NULL,FSuspend smallint NULL,FItemID int NULL,
 FPlanQty decimal(28,10) DEFAULT 0 NULL,FProInQty decimal(28,10) DEFAULT 0 NULL,
 FLeaveQty decimal(28,10) DEFAULT 0 NULL)
--{module subc}
/*
-- the subcontract order lines that meet the criteria; FLineID is the line as a number, for
-- the joins to the plan's line
CREATE TABLE #DATA2 (FIndex int IDENTITY(1,1),FOrderEntryID varchar(355) NULL,
 FICMOInterID int NULL,FICMONumber varchar(355) NULL,FDeptID int NULL,
 FSupplyID int NULL,FDeptType smallint DEFAULT 0 NULL,FType varchar(255) NULL,
 FTypeName varchar(355) NULL,FStatus smallint NULL,FSuspend smallint NULL,
 FItemID int NULL,FPlanQty decimal(28,10) DEFAULT 0 NULL,
 FProInQty decimal(28,10) DEFAULT 0 NULL,FLeaveQty decimal(28,10) DEFAULT 0 NULL,
 FLineID int NULL)
*/
--{end}
-- the report rows
CREATE TABLE #DATA (FRow int DEFAULT 0,/*{module subc:FOrderEntryID varchar(355) NULL,}*/FDeptID int NULL,FDeptNumber varchar(355) NULL,FDeptName varchar(355) NULL,
 FDeptType smallint DEFAULT 0 NULL,FICMOInterID int NULL,FICMOBillNo varchar(355) NULL,
 FBillNo varchar(355) NULL,FPosPlace varchar(1000) NULL,FItemId int NULL,FChildItemId int NULL,
 FNumber varchar(355) NULL,FShortNumber varchar(355) NULL,FName varchar(355) NULL,
 FModel varchar(355) NULL,FUnitName varchar(355) NULL,FProQtyDecimal smallint NULL,
 FPriceDecimal smallint NULL,FBillInterID int NULL,FStatus varchar(30) NULL,
 FSuspend varchar(30) NULL,FPlanQty decimal(28,10) DEFAULT 0 NULL,
 FProInQty decimal(28,10) DEFAULT 0 NULL,FLeaveQty decimal(28,10) DEFAULT 0 NULL,
 FQtyDecimal int DEFAULT 2 NULL,FChildNumber varchar(355) NULL,
 FChildShortNumber varchar(355) NULL,FChildName varchar(355) NULL,
 FChildModel varchar(355) NULL,FChildUnitName varchar(355) NULL,
 FChildNeedQty decimal(28,10) DEFAULT 0 NULL,FChildOutQty decimal(28,10) DEFAULT 0 NULL,
 FChildDiscardQty decimal(28,10) DEFAULT 0 NULL,FChildWIPQty decimal(28,10) DEFAULT 0 NULL,
 FUnitNameCu varchar(355) NULL,FPlanQtyCu decimal(28,10) DEFAULT 0 NULL,
 FProInQtyCu decimal(28,10) DEFAULT 0 NULL,FLeaveQtyCu decimal(28,10) DEFAULT 0 NULL,
 FChildUnitNameCu varchar(355) NULL,FChildNeedQtyCu decimal(28,10) DEFAULT 0 NULL,
 FChildOutQtyCu decimal(28,10) DEFAULT 0 NULL,FChildDiscardQtyCu decimal(28,10) DEFAULT 0 NULL,
 FChildWIPQtyCu decimal(28,10) DEFAULT 0 NULL,FSumSort smallint NOT NULL DEFAULT 0,
 FInterID int NOT NULL DEFAULT 0,FTranType int NOT NULL DEFAULT 88)
--{module task}
-- the chosen task orders: under their workshop and under their processing unit
INSERT INTO #DATA2 (FICMOInterID,FICMONumber,FItemID,FPlanQty,FDeptType,FDeptID,
 FType,FTypeName,FStatus,FSuspend,FProInQty,FLeaveQty)
SELECT FICMOInterID,FICMONumber,FItemID,FPlanQty,FDeptType,FDeptID,
 FType,FTypeName,FStatus,FSuspend,FProInQty,FLeaveQty FROM (
SELECT v1.FInterID AS FICMOInterID,v1.FBillNo AS FICMONumber,v1.FItemID,
 round(v1.FQty,t1.FQtyDecimal) AS FPlanQty,0 AS FDeptType,v1.FWorkShop AS FDeptID,
 t5.FID AS FType,t5.FName AS FTypeName,v1.FStatus,v1.FSuspend,
 v1.FStockQty AS FProInQty,(v1.FQty-v1.FStockQty) AS FLeaveQty
FROM ICMO v1,t_ICItem t1,t_DepartMent t2,t_WorkType t3,t_Submessage t5
WHERE v1.FItemID = t1.FItemID AND v1.FWorkShop = t2.FItemID AND v1.FWorkTypeId=t3.FInterId AND v1.FType = t5.FInterID AND t5.FTypeID = 243
/*{deptWhere}*/
UNION
SELECT v1.FInterID AS FICMOInterID,v1.FBillNo AS FICMONumber,v1.FItemID,
 round(v1.FQty,t1.FQtyDecimal) AS FPlanQty,1 AS FDeptType,v1.FSupplyID AS FDeptID,
 t5.FID AS FType,t5.FName AS FTypeName,v1.FStatus,v1.FSuspend,
 v1.FStockQty AS FProInQty,(v1.FQty-v1.FStockQty) AS FLeaveQty
FROM ICMO v1,t_ICItem t1,t_Supplier t2,t_WorkType t3,t_Submessage t5
WHERE v1.FItemID = t1.FItemID AND v1.FSupplyID= t2.FItemID AND v1.FWorkTypeId=t3.FInterId AND v1.FType = t5.FInterID AND t5.FTypeID = 243
/*{unitWhere}*/
) v ORDER BY FICMONumber
-- one detail row per ordinary line of the order's material plan, with the product and its
-- quantities (the same on both sides of an order)
INSERT INTO #DATA (FDeptID,FDeptType,FICMOInterID,FICMOBillNo,FBillNo,FChildItemID,
 FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FInterID,FBillInterID,
 FItemID,FPlanQty,FProInQty,FLeaveQty)
SELECT v1.FDeptID,v1.FDeptType,v1.FICMOInterID,v1.FICMONumber,u1.FBillNo,u2.FItemID,
 round(u2.FQtyMust,t1.FQtyDecimal),round(u2.FStockQty,t1.FQtyDecimal),
 round(u2.FDiscardQty,t1.FQtyDecimal),round(u2.FWIPQty,t1.FQtyDecimal),u1.FInterID,u2.FEntryID,
 v1.FItemID,v1.FPlanQty,v1.FProInQty,v1.FLeaveQty
FROM #DATA2 v1,PPBOM u1,PPBOMEntry u2,t_ICItem t1
WHERE u2.FMaterielType=371 AND v1.FICMOInterID = u1.FICMOInterID AND u1.FInterID = u2.FInterID AND u2.FItemID = t1.FItemID/*{itemWhere}*/
-- the detail rows by order and material, for the updates below that join them to groups of
-- their own (SQLite would otherwise go through all rows for each group)
CREATE INDEX ix_DATA_Order ON #DATA (FICMOInterID,FChildItemID)
-- orders with more than one detail row and their smallest material
SELECT min(FChildItemID) AS FChildItemID,FICMOInterID INTO #Repdata FROM #DATA
WHERE FSumSort=0 GROUP BY FICMOInterID having count(*)>1
-- the product quantities count once per order: on the row of its smallest material
UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2
WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FChildItemID>t2.FChildItemID
-- ... and on the first of several plan lines of that material (the lines grouped are those
-- of the orders' smallest materials only: no other row meets them)
UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2,
 (SELECT d.FICMOInterID,d.FDeptType,d.FDeptID,d.FChildItemID,min(d.FInterID) AS FInterID
  FROM #DATA d,#Repdata r WHERE d.FSumSort=0 AND d.FICMOInterID=r.FICMOInterID
  AND d.FChildItemID=r.FChildItemID
  GROUP BY d.FICMOInterID,d.FDeptType,d.FDeptID,d.FChildItemID) t3
WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FChildItemID=t2.FChildItemID
 AND t3.FICMOInterID=t1.FICMOInterID AND t3.FDeptType=t1.FDeptType AND t3.FDeptID=t1.FDeptID
 AND t3.FChildItemID=t1.FChildItemID AND t1.FInterID>t3.FInterID
UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2,
 (SELECT d.FICMOInterID,d.FDeptType,d.FDeptID,d.FChildItemID,d.FInterID,
  min(d.FBillInterID) AS FEntryID
  FROM #DATA d,#Repdata r WHERE d.FSumSort=0 AND d.FICMOInterID=r.FICMOInterID
  AND d.FChildItemID=r.FChildItemID
  GROUP BY d.FICMOInterID,d.FDeptType,d.FDeptID,d.FChildItemID,d.FInterID) t3
WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FChildItemID=t2.FChildItemID
 AND t3.FICMOInterID=t1.FICMOInterID AND t3.FDeptType=t1.FDeptType AND t3.FDeptID=t1.FDeptID
 AND t3.FChildItemID=t1.FChildItemID AND t3.FInterID=t1.FInterID
 AND t1.FBillInterID>t3.FEntryID
UPDATE #DATA SET FBillInterID=NULL
-- order subtotals
INSERT INTO #DATA (FDeptType,FDeptID,FICMOInterID,FItemID,FPlanQty,FProInQty,FLeaveQty,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT FDeptType,FDeptID,FICMOInterID,FItemID,sum(FPlanQty),sum(FProInQty),sum(FLeaveQty),sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),101
FROM #DATA GROUP BY FDeptType,FDeptID,FICMOInterID,FItemID
UPDATE t1 SET t1.FICMOBillNo=t2.FBillNo FROM #DATA t1,ICMO t2 WHERE t1.FICMOInterID=t2.FInterID
-- workshop and processing-unit subtotals
INSERT INTO #DATA (FDeptType,FDeptID,FPlanQty,FProInQty,FLeaveQty,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT FDeptType,FDeptID,sum(FPlanQty),sum(FProInQty),sum(FLeaveQty),sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),110 FROM #DATA WHERE FSumSort=101 GROUP BY FDeptType,FDeptID
-- the total
INSERT INTO #DATA (FDeptType,FPlanQty,FProInQty,FLeaveQty,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT 2,sum(FPlanQty),sum(FProInQty),sum(FLeaveQty),sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),100 FROM #DATA WHERE FSumSort=110
--{module subc}
/*
-- the chosen subcontract orders, one row per order line
INSERT INTO #DATA2 (FICMOInterID,FICMONumber,FItemID,FPlanQty,FDeptType,FOrderEntryID,
 FDeptID,FType,FTypeName,FStatus,FSuspend,FProInQty,FLeaveQty,FLineID)
SELECT v1.FInterID,v1.FBillNo,v2.FItemID,Round(v2.FQty,t1.FQtyDecimal),1,v2.FEntryID,
 v1.FSupplyID,t5.FID,t5.FName,v1.FStatus,0,v2.FStockQty,(v2.FQty-v2.FStockQty),v2.FEntryID
FROM ICSubContract v1,ICSubContractEntry v2,t_ICItem t1,t_Supplier t2,t_Submessage t5
WHERE v1.FInterID=v2.FInterID AND v2.FItemID = t1.FItemID AND v1.FSupplyID = t2.FItemID
 AND v1.FInvStyle = t5.FInterID AND t5.FTypeID = 632
/*{unitWhere}*/
ORDER BY v1.FBillNo
-- one detail row per ordinary line of the order line's material plan, with the line's
-- product and its quantities
INSERT INTO #DATA (FOrderEntryID,FDeptID,FDeptType,FICMOInterID,FICMOBillNo,FBillNo,
 FChildItemID,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FInterID,FBillInterID,
 FItemID,FPlanQty,FProInQty,FLeaveQty)
SELECT v1.FOrderEntryID,v1.FDeptID,v1.FDeptType,v1.FICMOInterID,v1.FICMONumber,u1.FBillNo,
 u2.FItemID,round(u2.FQtyMust,t1.FQtyDecimal),round(u2.FStockQty,t1.FQtyDecimal),
 round(u2.FDiscardQty,t1.FQtyDecimal),round(u2.FWIPQty,t1.FQtyDecimal),u1.FInterID,u2.FEntryID,
 v1.FItemID,v1.FPlanQty,v1.FProInQty,v1.FLeaveQty
FROM #DATA2 v1,PPBOM u1,PPBOMEntry u2,t_ICItem t1
WHERE u2.FMaterielType=371 AND v1.FICMOInterID = u1.FICMOInterID AND v1.FLineID=u1.FOrderEntryID
 AND u1.FInterID = u2.FInterID AND u2.FItemID = t1.FItemID/*{itemWhere}*/
-- the detail rows by order and material, for the updates below that join them to groups of
-- their own (SQLite would otherwise go through all rows for each group)
CREATE INDEX ix_DATA_Order ON #DATA (FICMOInterID,FChildItemID)
-- order lines with more than one detail row and their smallest material
SELECT min(FChildItemID) AS FChildItemID,FICMOInterID,FOrderEntryID INTO #Repdata FROM #DATA
WHERE FSumSort=0 GROUP BY FICMOInterID,FOrderEntryID having count(*)>1
-- the product quantities count once per order line: on the row of its smallest material
UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2
WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FOrderEntryID=t2.FOrderEntryID
 AND t1.FChildItemID>t2.FChildItemID
-- ... and on the first of several plan lines of that material (the lines grouped are those
-- of the order lines' smallest materials only: no other row meets them)
UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2,
 (SELECT d.FICMOInterID,d.FOrderEntryID,d.FChildItemID,min(d.FInterID) AS FInterID
  FROM #DATA d,#Repdata r WHERE d.FSumSort=0 AND d.FICMOInterID=r.FICMOInterID
  AND d.FOrderEntryID=r.FOrderEntryID AND d.FChildItemID=r.FChildItemID
  GROUP BY d.FICMOInterID,d.FOrderEntryID,d.FChildItemID) t3
WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FOrderEntryID=t2.FOrderEntryID
 AND t1.FChildItemID=t2.FChildItemID AND t3.FICMOInterID=t1.FICMOInterID
 AND t3.FOrderEntryID=t1.FOrderEntryID AND t3.FChildItemID=t1.FChildItemID
 AND t1.FInterID>t3.FInterID
UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2,
 (SELECT d.FICMOInterID,d.FOrderEntryID,d.FChildItemID,d.FInterID,min(d.FBillInterID) AS FEntryID
  FROM #DATA d,#Repdata r WHERE d.FSumSort=0 AND d.FICMOInterID=r.FICMOInterID
  AND d.FOrderEntryID=r.FOrderEntryID AND d.FChildItemID=r.FChildItemID
  GROUP BY d.FICMOInterID,d.FOrderEntryID,d.FChildItemID,d.FInterID) t3
WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FOrderEntryID=t2.FOrderEntryID
 AND t1.FChildItemID=t2.FChildItemID AND t3.FICMOInterID=t1.FICMOInterID
 AND t3.FOrderEntryID=t1.FOrderEntryID AND t3.FChildItemID=t1.FChildItemID
 AND t3.FInterID=t1.FInterID AND t1.FBillInterID>t3.FEntryID
UPDATE #DATA SET FBillInterID=NULL
-- order subtotals
INSERT INTO #DATA (FDeptType,FDeptID,FICMOInterID,FPlanQty,FProInQty,FLeaveQty,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT FDeptType,FDeptID,FICMOInterID,sum(FPlanQty),sum(FProInQty),sum(FLeaveQty),sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),101
FROM #DATA GROUP BY FDeptType,FDeptID,FICMOInterID
UPDATE t1 SET t1.FICMOBillNo=t2.FBillNo FROM #DATA t1,ICSubContract t2 WHERE t1.FICMOInterID=t2.FInterID
-- order-line subtotals
INSERT INTO #DATA (FDeptType,FDeptID,FICMOInterID,FICMOBillNo,FOrderEntryID,FItemID,FPlanQty,FProInQty,FLeaveQty,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT FDeptType,FDeptID,FICMOInterID,FICMOBillNo,FOrderEntryID,FItemID,sum(FPlanQty),sum(FProInQty),sum(FLeaveQty),sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),102
FROM #DATA WHERE FSumSort<>101
GROUP BY FDeptType,FDeptID,FICMOInterID,FICMOBillNo,FOrderEntryID,FItemID
-- processing-unit subtotals
INSERT INTO #DATA (FDeptType,FDeptID,FPlanQty,FProInQty,FLeaveQty,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT FDeptType,FDeptID,sum(FPlanQty),sum(FProInQty),sum(FLeaveQty),sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),110 FROM #DATA WHERE FSumSort=101 GROUP BY FDeptType,FDeptID
-- the total
INSERT INTO #DATA (FDeptType,FPlanQty,FProInQty,FLeaveQty,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT 2,sum(FPlanQty),sum(FProInQty),sum(FLeaveQty),sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),100 FROM #DATA WHERE FSumSort=110
*/
--{end}
--{grouping dept}
-- the material view: one row per department and material (built only where it is shown)
INSERT INTO #DATA (FRow,FDeptType,FDeptID,FChildItemID,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty)
SELECT 1,FDeptType,FDeptID,FChildItemID,sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty)
FROM #DATA WHERE FRow=0 AND FSumSort=0 GROUP BY FDeptType,FDeptID,FChildItemID
INSERT INTO #DATA (FRow,FDeptType,FDeptID,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT 1,FDeptType,FDeptID,sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),110
FROM #DATA WHERE FRow=1 AND FSumSort=0 GROUP BY FDeptType,FDeptID
INSERT INTO #DATA (FRow,FDeptType,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FSumSort)
SELECT 1,2,sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty),100 FROM #DATA WHERE FRow=1 AND FSumSort=110
--{end}
-- department names
UPDATE t1 SET t1.FDeptNumber=t2.FNumber,
 t1.FDeptName=isnull(t2.FName,'('+/*{label}*/'其他生产车间'+')')
FROM #DATA t1 LEFT JOIN t_DepartMent t2 ON t1.FDeptID=t2.FItemID WHERE t1.FDeptType=0
UPDATE t1 SET t1.FDeptNumber=t2.FNumber,
 t1.FDeptName=isnull(t2.FName,'('+/*{label}*/'其他外协单位'+')')
FROM #DATA t1 LEFT JOIN t_Supplier t2 ON t1.FDeptID=t2.FItemID WHERE t1.FDeptType=1
--{module task}
-- the labels of the sum rows
UPDATE #DATA SET FDeptName=/*{label}*/'总计' WHERE FSumSort=100
UPDATE #DATA SET FICMOBillNo=FICMOBillNo+'('+/*{label}*/'小计'+')' WHERE FSumSort=101
UPDATE #DATA SET FDeptName=FDeptName+'('+/*{label}*/'小计'+')' WHERE FSumSort=110
--{end}
DELETE FROM #DATA WHERE FSumSort=0 AND FChildItemId IS NULL
-- the product, its quantities, status and suspend texts on the detail rows
UPDATE t1 SET t1.FItemId=t2.FItemID,t1.FBillInterID=t2.FICMOInterID,
 t1.FPlanQty=t2.FPlanQty,t1.FProInQty=t2.FProInQty,t1.FLeaveQty=t2.FLeaveQty,
 t1.FStatus=CASE t2.FStatus WHEN 0 THEN /*{label}*/'计划' WHEN 3 THEN /*{label}*/'结案' ELSE /*{label}*/'下达' END,
 t1.FSuspend=CASE t2.FSuspend WHEN 1 THEN /*{label}*/'挂起' ELSE /*{label}*/'未挂起' END
FROM #DATA t1,#DATA2 t2 WHERE t1.FICMOBillNo=t2.FICMONumber/*{module subc: AND t1.FOrderEntryID=t2.FOrderEntryID}*/
-- the machine position: one of the order's (order line's) plan lines, taken once per order
-- (order line) and then handed to its rows; the line is matched to the plan's as a number
-- (FLineID), converted once per order line rather than on every plan line read
CREATE TABLE #Pos (FICMOInterID int NULL,FOrderEntryID varchar(355) NULL,
 FPosPlace varchar(1000) NULL,FLineID int NULL)
INSERT INTO #Pos (FICMOInterID/*{module subc:,FOrderEntryID,FLineID}*/)
SELECT DISTINCT FBillInterID/*{module subc:,FOrderEntryID,convert(int,FOrderEntryID)}*/ FROM #DATA WHERE FBillInterID IS NOT NULL
UPDATE v1 SET v1.FPosPlace=t2.FMachinepos FROM #Pos v1,PPBom t1,PPBomEntry t2
WHERE v1.FICMOInterID=t1.FICMOInterID AND t2.FInterID=t1.FInterID/*{module subc: AND v1.FLineID=t2.FOrderEntryID}*/
UPDATE v1 SET v1.FPosPlace=t1.FPosPlace FROM #DATA v1,#Pos t1
WHERE v1.FBillInterID=t1.FICMOInterID/*{module subc: AND v1.FOrderEntryID=t1.FOrderEntryID}*/
 AND t1.FPosPlace IS NOT NULL
DROP TABLE #Pos
-- product codes, names and base unit
UPDATE t1 SET t1.FNumber=t2.FNumber,t1.FName=t2.FName,t1.FShortNumber=t2.FShortNumber,
 t1.FModel=isnull(t2.FModel,''),t1.FProQtyDecimal=t2.FQtyDecimal,
 t1.FPriceDecimal=t2.FPriceDecimal,t1.FUnitName=t3.FName
FROM #DATA t1,t_ICItem t2,t_MeasureUnit t3
WHERE t1.FItemId=t2.FItemID AND t2.FUnitGroupID=t3.FUnitGroupID AND t2.FUnitId=t3.FMeasureUnitId
-- product common unit
UPDATE t1 SET t1.FUnitNameCu=t3.FName,
 t1.FPlanQtyCu=round(t1.FPlanQty/isnull(t3.FCoefficient,1),t1.FProQtyDecimal),
 t1.FProInQtyCu=round(t1.FProInQty/isnull(t3.FCoefficient,1),t1.FProQtyDecimal),
 t1.FLeaveQtyCu=round(t1.FLeaveQty/isnull(t3.FCoefficient,1),t1.FProQtyDecimal)
FROM #DATA t1,t_ICItem t2,t_MeasureUnit t3
WHERE t1.FNumber=t2.FNumber AND t2.FProductUnitID=t3.FMeasureUnitID
 AND t2.FUnitGroupID=t3.FUnitGroupID AND t3.FCoefficient<>0
-- material codes, names and base unit
UPDATE t1 SET t1.FChildNumber=tt1.FNumber,t1.FChildShortNumber=tt1.FShortNumber,
 t1.FChildName=tt1.FName,t1.FChildModel=tt1.FModel,t1.FChildUnitName=tt2.FName,
 t1.FQtyDecimal=tt1.FQtyDecimal
FROM #DATA t1,t_ICItem tt1,t_MeasureUnit tt2
WHERE t1.FChildItemID=tt1.FItemID AND tt1.FUnitGroupID=tt2.FUnitGroupID AND tt1.fUnitId=tt2.FMeasureUnitId
-- detail rows rounded to their decimals
UPDATE #DATA SET FChildNeedQty=round(FChildNeedQty,FQtyDecimal),
 FChildOutQty=round(FChildOutQty,FQtyDecimal),
 FChildDiscardQty=round(FChildDiscardQty,FQtyDecimal),
 FChildWIPQty=round(FChildWIPQty,FQtyDecimal),FPlanQty=round(FPlanQty,FProQtyDecimal),
 FProInQty=round(FProInQty,FProQtyDecimal),FLeaveQty=round(FLeaveQty,FProQtyDecimal)
WHERE FSumSort=0
-- material common unit
UPDATE t1 SET t1.FChildUnitNameCu=tt2.FName,
 t1.FChildNeedQtyCu=round(t1.FChildNeedQty/isnull(tt2.FCoefficient,1),t1.FQtyDecimal),
 t1.FChildOutQtyCu=round(t1.FChildOutQty/isnull(tt2.FCoefficient,1),t1.FQtyDecimal),
 t1.FChildDiscardQtyCu=round(t1.FChildDiscardQty/isnull(tt2.FCoefficient,1),t1.FQtyDecimal),
 t1.FChildWIPQtyCu=round(t1.FChildWIPQty/isnull(tt2.FCoefficient,1),t1.FQtyDecimal)
FROM #DATA t1,t_ICItem tt1,t_MeasureUnit tt2
WHERE t1.FChildNumber=tt1.FNumber AND tt1.FProductUnitID=tt2.FMeasureUnitID
 AND tt1.FUnitGroupID=tt2.FUnitGroupID AND tt2.FCoefficient<>0
-- common-unit sums: product quantities of the department rows and the totals
UPDATE t1 SET t1.FPlanQtyCu=t2.FPlanQtyCu,t1.FProInQtyCu=t2.FProInQtyCu,
 t1.FLeaveQtyCu=t2.FLeaveQtyCu
FROM #DATA t1,(SELECT FDeptType,FDeptID,sum(FPlanQtyCu) AS FPlanQtyCu,
  sum(FProInQtyCu) AS FProInQtyCu,sum(FLeaveQtyCu) AS FLeaveQtyCu
  FROM #DATA WHERE FSumSort=101 GROUP BY FDeptType,FDeptID) t2
WHERE t1.FSumSort=110 AND t1.FDeptID=t2.FDeptID AND t1.FDeptType=t2.FDeptType
UPDATE t1 SET t1.FPlanQtyCu=t2.FPlanQtyCu,t1.FProInQtyCu=t2.FProInQtyCu,
 t1.FLeaveQtyCu=t2.FLeaveQtyCu
FROM #DATA t1,(SELECT FRow,sum(FPlanQtyCu) AS FPlanQtyCu,
  sum(FProInQtyCu) AS FProInQtyCu,sum(FLeaveQtyCu) AS FLeaveQtyCu
  FROM #DATA WHERE FSumSort=110 GROUP BY FRow) t2
WHERE t1.FSumSort=100 AND t1.FRow=t2.FRow
-- common-unit sums: material quantities of the order, department and total rows
UPDATE t1 SET t1.FChildNeedQtyCu=t2.FChildNeedQtyCu,t1.FChildOutQtyCu=t2.FChildOutQtyCu,
 t1.FChildDiscardQtyCu=t2.FChildDiscardQtyCu,t1.FChildWIPQtyCu=t2.FChildWIPQtyCu
FROM #DATA t1,(SELECT FDeptType,FDeptID,FICMOInterID,sum(FChildNeedQtyCu) AS FChildNeedQtyCu,
  sum(FChildOutQtyCu) AS FChildOutQtyCu,sum(FChildDiscardQtyCu) AS FChildDiscardQtyCu,
  sum(FChildWIPQtyCu) AS FChildWIPQtyCu
  FROM #DATA WHERE FSumSort=0 AND FRow=0 GROUP BY FDeptType,FDeptID,FICMOInterID) t2
WHERE t1.FSumSort=101 AND t1.FICMOInterID=t2.FICMOInterID
 AND t1.FDeptType=t2.FDeptType AND t1.FDeptID=t2.FDeptID
UPDATE t1 SET t1.FChildNeedQtyCu=t2.FChildNeedQtyCu,t1.FChildOutQtyCu=t2.FChildOutQtyCu,
 t1.FChildDiscardQtyCu=t2.FChildDiscardQtyCu,t1.FChildWIPQtyCu=t2.FChildWIPQtyCu
FROM #DATA t1,(SELECT FDeptType,FDeptID,sum(FChildNeedQtyCu) AS FChildNeedQtyCu,
  sum(FChildOutQtyCu) AS FChildOutQtyCu,sum(FChildDiscardQtyCu) AS FChildDiscardQtyCu,
  sum(FChildWIPQtyCu) AS FChildWIPQtyCu
  FROM #DATA WHERE FSumSort=101 GROUP BY FDeptType,FDeptID) t2
WHERE t1.FSumSort=110 AND t1.FDeptID=t2.FDeptID AND t1.FDeptType=t2.FDeptType
UPDATE t1 SET t1.FChildNeedQtyCu=t2.FChildNeedQtyCu,t1.FChildOutQtyCu=t2.FChildOutQtyCu,
 t1.FChildDiscardQtyCu=t2.FChildDiscardQtyCu,t1.FChildWIPQtyCu=t2.FChildWIPQtyCu
FROM #DATA t1,(SELECT FRow,sum(FChildNeedQtyCu) AS FChildNeedQtyCu,
  sum(FChildOutQtyCu) AS FChildOutQtyCu,sum(FChildDiscardQtyCu) AS FChildDiscardQtyCu,
  sum(FChildWIPQtyCu) AS FChildWIPQtyCu
  FROM #DATA WHERE FSumSort=110 GROUP BY FRow) t2
WHERE t1.FSumSort=100 AND t1.FRow=t2.FRow
--{module subc}
/*
-- common-unit material quantities of the order-line subtotals
UPDATE t1 SET t1.FChildNeedQtyCu=t2.FChildNeedQtyCu,t1.FChildOutQtyCu=t2.FChildOutQtyCu,
 t1.FChildDiscardQtyCu=t2.FChildDiscardQtyCu,t1.FChildWIPQtyCu=t2.FChildWIPQtyCu
FROM #DATA t1,(SELECT FICMOInterID,FOrderEntryID,sum(FChildNeedQtyCu) AS FChildNeedQtyCu,
  sum(FChildOutQtyCu) AS FChildOutQtyCu,sum(FChildDiscardQtyCu) AS FChildDiscardQtyCu,
  sum(FChildWIPQtyCu) AS FChildWIPQtyCu
  FROM #DATA WHERE FSumSort=0 AND FRow=0 GROUP BY FICMOInterID,FOrderEntryID) t2
WHERE t1.FSumSort=102 AND t1.FICMOInterID=t2.FICMOInterID
 AND t1.FOrderEntryID=t2.FOrderEntryID
UPDATE #DATA SET FDeptName=/*{label}*/'总计' WHERE FSumSort=100
UPDATE #DATA SET FICMOBillNo=FICMOBillNo+'('+/*{label}*/'小计'+')' WHERE FSumSort=101
UPDATE #DATA SET FDeptName=FDeptName+'('+/*{label}*/'小计'+')' WHERE FSumSort=110
UPDATE #DATA SET FOrderEntryID=FOrderEntryID+'('+/*{label}*/'小计'+')' WHERE FSumSort=102
*/
--{end}
-- order subtotals of orders with several materials carry no product data
UPDATE t1 SET t1.FItemID=NULL,t1.FNumber=NULL,t1.FShortNumber=NULL,t1.FName=NULL,
 t1.FModel=NULL,t1.FUnitName=NULL,t1.FUnitNameCu=NULL
FROM #DATA t1,#Repdata t2 WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FChildItemID IS NULL
-- the largest material decimals, which the material view's rows carry where it is built
DECLARE @FChildDecimal int
SELECT @FChildDecimal=max(FQtyDecimal) FROM #DATA WHERE FSumSort=0
-- decimals: detail rows the larger of product and material, sum rows the largest
UPDATE t1 SET t1.FQtyDecimal=CASE WHEN t2.FQtyDecimal>t3.FQtyDecimal THEN t2.FQtyDecimal
 ELSE t3.FQtyDecimal END
FROM #DATA t1,t_icitembase t2,t_icitembase t3
WHERE t1.FSumSort=0 AND t1.FItemID=t2.FItemID AND t1.FChildItemID=t3.FItemID
UPDATE #DATA SET FQtyDecimal=(SELECT max(FQtyDecimal) FROM #DATA) WHERE FSumSort<>0
UPDATE #DATA SET FQtyDecimal=@FChildDecimal WHERE FSumSort<>0 AND FQtyDecimal<@FChildDecimal
-- the rows of the grouping
--{grouping order}
SELECT * FROM #DATA WHERE FRow=0/*{module subc: AND FSumSort<>102}*/ order by FDeptType,FDeptName,FICMOBillNo
--{grouping dept}
/*
SELECT * FROM #DATA WHERE FRow=1/*{module subc: AND FSumSort<>102}*/ order by FDeptType,FDeptName
*/
--{grouping line}
/*
SELECT * FROM #DATA WHERE FRow=0 order by FDeptType,FDeptName,FICMOBillNo,FOrderEntryID
*/
--{end}
Drop Table #DATA2
drop table #RepData
DROP TABLE #DATA
