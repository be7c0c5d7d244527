-- Order source: the batch of Rpt544. For the listed task orders it follows the planned-order
-- relations back, pass after pass, from the planned order each task order was made from to the
-- planned orders that planning started from, and lists each task order once per origin found:
-- the forecast line (110) or sales order line (120) recorded on that planned order, or the sales
-- order line the task order was made from directly. A planned order without origin ids gets
-- type 0 and no source type. Relations that form a cycle would never end: a trace that still
-- finds relations after as many passes as there are relations must be going round, and ends the
-- batch with an error. As it stands the file lists no task order.
-- What the report fills in:
--   /*{idList}*/        the task orders' internal ids, each after a ","
--   /*{label}*/'text'   a text shown in the rows or the message, in the user's language
SET NOCOUNT ON
CREATE TABLE #ICMOList (FID int IDENTITY(1, 1) NOT NULL,
 FICMOInterID int NOT NULL DEFAULT(0), FPOInterID int NOT NULL DEFAULT(0))
CREATE TABLE #DataResult (FID int DEFAULT(0), FICMOInterID int NOT NULL, FPOInterID int NOT NULL,
 FItemID int NULL, FSrcType int DEFAULT(0), FSrcInterID int NULL, FSrcBillNO varchar(255) NULL,
 FSrcEntryID int DEFAULT(0), FDate datetime NULL, FPOQty decimal(28,10) DEFAULT(0))
-- the task orders and the planned orders they were made from
INSERT INTO #ICMOList (FICMOInterID, FPOInterID)
 SELECT FInterID, FPlanOrderInterID FROM ICMO WHERE FInterID IN (-1/*{idList}*/)
-- the trace: each pass puts the sources of a listed planned order's relations in its place
DECLARE @Con int, @Count int, @Pass int, @MaxPass int
SET @Con = 1
SET @Pass = 0
SELECT @MaxPass = COUNT(*) FROM ICPlanOrderRel
WHILE @Con > 0
BEGIN
  CREATE TABLE #ICMOPOList (FID int IDENTITY(1, 1) NOT NULL, FICMOInterID int NOT NULL DEFAULT(0),
   FSrcPOInterID int NOT NULL DEFAULT(0), FDesPOInterID int NOT NULL DEFAULT(0))
  INSERT INTO #ICMOPOList (FICMOInterID, FSrcPOInterID, FDesPOInterID)
   SELECT A1.FICMOInterID, A2.FSrcInterID, A1.FPOInterID
   FROM #ICMOList A1 INNER JOIN ICPlanOrderRel A2 ON A2.FDstInterID = A1.FPOInterID
  SELECT @Count = COUNT(*) FROM #ICMOPOList
  IF @Count > 0
  BEGIN
    DELETE FROM #ICMOList WHERE FPOInterID IN (SELECT FDesPOInterID FROM #ICMOPOList)
    INSERT INTO #ICMOList (FICMOInterID, FPOInterID)
     SELECT DISTINCT FICMOInterID, FSrcPOInterID FROM #ICMOPOList
  END
  IF @Count < 1 SET @Con = 0
  DROP TABLE #ICMOPOList
  SET @Pass = @Pass + 1
  IF @Con > 0 AND @Pass > @MaxPass
  BEGIN
    DROP TABLE #ICMOList
    DROP TABLE #DataResult
    RAISERROR(/*{label}*/'计划订单的关联关系构成循环，无法追溯到源单！', 16, 1)
  END
END
-- origins recorded on the planned orders at the end of the trace
INSERT INTO #DataResult (FICMOInterID, FPOInterID, FItemID, FSrcType, FSrcInterID, FSrcEntryID)
 SELECT A1.FICMOInterID, A1.FPOInterID, A2.FItemID,
  CASE WHEN A3.FOrgPPOInterID > 0 THEN 110 WHEN A3.FOrgSaleInterID > 0 THEN 120 ELSE 0 END,
  CASE WHEN A3.FOrgPPOInterID > 0 THEN A3.FOrgPPOInterID ELSE A3.FOrgSaleInterID END,
  A3.FOrgEntyrID
 FROM #ICMOList A1 INNER JOIN ICMO A2 ON A1.FICMOInterID = A2.FInterID
 INNER JOIN ICMRPResult A3 ON A1.FPOInterID = A3.FInterID
-- task orders made directly from a sales order line
INSERT INTO #DataResult (FICMOInterID, FPOInterID, FItemID, FSrcType, FSrcInterID, FSrcEntryID)
 SELECT A1.FICMOInterID, A1.FPOInterID, A2.FItemID, 120, A2.FOrderInterID, A2.FSourceEntryID
 FROM #ICMOList A1 INNER JOIN ICMO A2 ON A1.FICMOInterID = A2.FInterID
 WHERE A2.FPlanOrderInterID = 0 AND A2.FOrderInterID > 0
-- the origin lines' bill numbers, dates and quantities
UPDATE A1 SET A1.FSrcBillNO = A2.FBillNO, A1.FDate = A3.FNeedDate, A1.FPOQty = A3.FQty
 FROM #DataResult A1 INNER JOIN PPOrder A2 ON A2.FInterID = A1.FSrcInterID
 INNER JOIN PPOrderEntry A3 ON A3.FInterID = A1.FSrcInterID AND A3.FEntryID = A1.FSrcEntryID
 WHERE A1.FSrcType = 110
UPDATE A1 SET A1.FSrcBillNO = A2.FBillNO, A1.FDate = A3.FDate, A1.FPOQty = A3.FQty
 FROM #DataResult A1 INNER JOIN SEOrder A2 ON A2.FInterID = A1.FSrcInterID
 INNER JOIN SEOrderEntry A3 ON A3.FInterID = A1.FSrcInterID AND A3.FEntryID = A1.FSrcEntryID
 WHERE A1.FSrcType = 120
SELECT A2.FBillNO AS FIcmoBillNo, A3.FNumber, A3.FShortNumber, A3.FName AS FItemName,
 A3.FModel AS FItemModel, A4.FName AS FUnitName, A5.FName AS FUnitNameCu,
 CAST(A2.FQty AS float) AS FQty,
 CAST(A2.FQty AS float) / NULLIF(CAST(ISNULL(A5.FCoefficient, 1) AS float), 0) AS FAuxQty,
 A2.FPlanCommitDate, A2.FPlanFinishDate, A6.FBillNO AS FPlanOrderBillNo,
 CASE A1.FSrcType WHEN 110 THEN /*{label}*/'预测单' WHEN 120 THEN /*{label}*/'销售订单' ELSE '' END
  AS FSourceType,
 A1.FSrcBillNO AS FSourceBillNo, A1.FSrcEntryID AS FSourceBillEntryID, A1.FDate AS FPlanShipDate,
 CAST(A1.FPOQty AS float) AS FOrderQty,
 CAST(A1.FPOQty AS float) / NULLIF(CAST(ISNULL(A5.FCoefficient, 1) AS float), 0) AS FOrderQtyCu,
 A3.FQtyDecimal
FROM #DataResult A1 INNER JOIN ICMO A2 ON A2.FInterID = A1.FICMOInterID
 LEFT JOIN ICMRPResult A6 ON A1.FPOInterID = A6.FInterID
 LEFT JOIN t_ICItem A3 ON A1.FItemID = A3.FItemID
 LEFT JOIN t_MeasureUnit A4 ON A4.FMeasureUnitID = A3.FUnitID
 LEFT JOIN t_MeasureUnit A5 ON A5.FMeasureUnitID = A3.FProductUnitID
ORDER BY A2.FBillNO, A1.FPOInterID, A1.FSrcType, A1.FSrcInterID, A1.FSrcEntryID
DROP TABLE #ICMOList
DROP TABLE #DataResult
