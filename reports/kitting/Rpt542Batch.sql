-- Kitting: the batch of Rpt542. The chosen planned task orders in priority order (largest
-- quantity first, then earliest planned start, then order id), their bills of material
-- expanded into #BomData, the free stock of every item, then order after order the kit
-- quantity the free stock allows (the stock handed out in that order), and per component row
-- the usage, the shortage and their running sums and totals. The component rows go to the
-- user's result table in one insert at the end, under the run's id, so that a failed run
-- leaves the rows of the user's earlier runs as they were; the final select gives one row per
-- order. As it stands the file runs on all planned orders with a one-level stand-in for the
-- expansion.
-- What the report fills in:
--   /*{name}*/  a slot: user (the user id after the result table's name), runId (this run),
--               staleBefore (runs whose id sorts before this text are dropped), orders
--               (" AND  A1.FInterID in (...) "),
--               bomOpen (the expansion text of the bill-of-material component)
--   KEY expansion: "component" keeps the bomOpen slot; "sample", as the file stands, is a
--               one-level stand-in
-- Rules of the calculation: a kit quantity is cut, never rounded up, to the product's
-- decimals; a component in several rows of one order is measured against its free stock
-- once, by its usage summed over those rows; a component of zero usage does not limit the
-- kit; the stock handed out never goes below zero, so a shortage never exceeds the need.
SET NOCOUNT ON
CREATE TABLE #DATAICMO (FID int IDENTITY(1, 1) NOT NULL, FObjID varchar(80) null,
 FScheduleID varchar(80) null, FICMONumber varchar(300) null, FItemID int null,
 FUnitID int null, FDate datetime null, FPlanFinishDate datetime null,
 FPlanQty decimal(28,10) default(0) null, FNeedQty decimal(28,10) default(0) null,
 FLineID varchar(80) null, FLineNumber varchar(255) null, FBom int default(0) not null,
 FAuxAvaQty decimal(28,10) default(0) not null, FPlanQtyBase decimal(28,10) default(0) not null,
 FBomName varchar(300) null, FCommitDate datetime null, PRIMARY KEY CLUSTERED (FID))
-- (the REPLACE gives the table's name as the file stands, where the slot is still written)
if not exists (select * from dbo.sysobjects where id = object_id(REPLACE(N'[dbo].[MAResultDetail/*{user}*/]', N'/' + N'*{user}*/', N'')) and OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE MAResultDetail/*{user}*/ (FID int NOT NULL, FObjID varchar(80) null,
 FScheduleID varchar(80) null, FICMONumber varchar(300) null, FItemID int null,
 FUnitID int null, FDate datetime null, FPlanFinishDate datetime null,
 FPlanQty decimal(28,10) default(0) null, FLineID varchar(80) null,
 FLineNumber varchar(255) null, FBom int default(0) not null,
 FAuxAvaQty decimal(28,10) default(0) not null, FIndex int null, FSubItemID int null,
 FParentItemID int null, FNeedQty decimal(28,10) default(0) null, FBOMLevel int null,
 FItemType int null, FParentID int default(0) null, FRate decimal(23,10) default(0) null,
 FMaxAuxAvaQty decimal(28,10) default(0) not null, FScrap decimal(23,10) default(0) null,
 FUsedQty decimal(28,10) default(0) not null, FTotalUsedQty decimal(28,10) default(0) not null,
 FOweQty decimal(28,10) default(0) not null, FTotalOweQty decimal(28,10) default(0) not null,
 FTotalQty decimal(28,10) default(0) not null, FQtyLock decimal(28,10) default(0) not null,
 FUsedQtyPlan decimal(28,10) default(0) not null,
 FTotalUsedQtyPlan decimal(28,10) default(0) not null,
 FUsedQtyAddup decimal(28,10) default(0) not null,
 FUsedQtyPlanAddup decimal(28,10) default(0) not null,
 FOweQtyAddup decimal(28,10) default(0) not null, FMaterielType varchar(10) default('') null,
 FRunID varchar(40) default('') not null)
CREATE TABLE #DATAINVENTORY (FID int IDENTITY(1, 1) NOT NULL, FItemId int NOT NULL,
 FBatchNo varchar(510) null, FStockID int null, FStockPlaceID int null,
 FTotalQty decimal(28,10) default(0), FQtyLock decimal(28,10) default(0),
 FAuxQty decimal(28,10) default(0), FTotalUsedQty decimal(28,10) default(0),
 FTotalOweQty decimal(28,10) default(0), FTotalUsedQtyPlan decimal(28,10) default(0),
 FUsedQtyAddup decimal(28,10) default(0), FUsedQtyPlanAddup decimal(28,10) default(0),
 FOweQtyAddup decimal(28,10) default(0), FQtyDecimal int default(0),
 PRIMARY KEY CLUSTERED (FItemId))
-- this run's component rows, copied to the result table once the run is through
CREATE TABLE #KITDETAIL (FID int NOT NULL, FObjID varchar(80) null,
 FScheduleID varchar(80) null, FICMONumber varchar(300) null, FItemID int null,
 FUnitID int null, FDate datetime null, FPlanFinishDate datetime null,
 FPlanQty decimal(28,10) default(0) null, FLineID varchar(80) null,
 FLineNumber varchar(255) null, FBom int default(0) not null,
 FAuxAvaQty decimal(28,10) default(0) not null, FIndex int null, FSubItemID int null,
 FParentItemID int null, FNeedQty decimal(28,10) default(0) null, FBOMLevel int null,
 FItemType int null, FParentID int default(0) null, FRate decimal(23,10) default(0) null,
 FMaxAuxAvaQty decimal(28,10) default(0) not null, FScrap decimal(23,10) default(0) null,
 FUsedQty decimal(28,10) default(0) not null, FTotalUsedQty decimal(28,10) default(0) not null,
 FOweQty decimal(28,10) default(0) not null, FTotalOweQty decimal(28,10) default(0) not null,
 FTotalQty decimal(28,10) default(0) not null, FQtyLock decimal(28,10) default(0) not null,
 FUsedQtyPlan decimal(28,10) default(0) not null,
 FTotalUsedQtyPlan decimal(28,10) default(0) not null,
 FUsedQtyAddup decimal(28,10) default(0) not null,
 FUsedQtyPlanAddup decimal(28,10) default(0) not null,
 FOweQtyAddup decimal(28,10) default(0) not null, FMaterielType varchar(10) default('') null)
-- the loops below read and write one component row at a time, by its order and row number
CREATE INDEX ix_KITDETAIL_Row ON #KITDETAIL (FID, FIndex)
-- the chosen orders still planned, in priority order
INSERT INTO #DATAICMO (FObjID, FScheduleID, FICMONumber, FItemID, FUnitID, FDate,
 FPlanFinishDate, FPlanQty, FNeedQty, FLineID, FLineNumber, FBom, FBomName, FCommitDate)
SELECT DISTINCT A1.FInterID, A1.FScheduleID, A1.FBillNo, A1.FItemID, A1.FUnitID,
 A1.FPlanCommitDate, A1.FPlanFinishDate, A1.FQty, A1.FQty, A1.FProductionLineID, A3.FNumber,
 A1.FBomInterID, A5.FBomNumber, A1.FCheckDate
FROM ICMO A1 LEFT JOIN t_Resource A3 ON A1.FProductionLineID = A3.FInterID
 LEFT JOIN ICBOM A5 ON A1.FBomInterID = A5.FInterID
WHERE A1.FStatus = 0 /*{orders}*/
ORDER BY A1.FQty DESC, A1.FPlanCommitDate, A1.FInterID
UPDATE A1 SET FPlanQtyBase = ROUND(A1.FPlanQty * u.FCoEfficient, i.FQtyDecimal)
FROM #DATAICMO A1, t_MeasureUnit u, t_ICItem i
WHERE u.FMeasureUnitID = A1.FUnitID AND i.FItemID = A1.FItemID
--{expansion sample}
CREATE TABLE #BomData (FObjID int, FItemID int, FParentItemID int, FNeedQty decimal(28,10),
 FBOMLevel int, FItemType int, FRate decimal(23,10), FScrap decimal(23,10),
 FMaterielType varchar(10), FParentID int)
INSERT INTO #BomData SELECT CONVERT(int, FObjID), FItemID, FItemID, 1, 0, 1, 100, 0, 'COM', 0
FROM #DATAICMO
INSERT INTO #BomData SELECT CONVERT(int, a.FObjID), c.FItemID, a.FItemID,
 c.FQty * (1 + c.FScrap / 100) / b.FQty, 1, 0, 100, c.FScrap, m.FID, a.FItemID
FROM #DATAICMO a INNER JOIN ICBOM b ON b.FInterID = a.FBom
 INNER JOIN ICBOMChild c ON c.FInterID = b.FInterID
 INNER JOIN t_SubMessage m ON m.FInterID = c.FMaterielType
--{expansion component}
/*
/*{bomOpen}*/
*/
--{end}
-- the stock of every item of the expanded bills
INSERT INTO #DATAINVENTORY (FItemId) SELECT DISTINCT FItemID FROM #BomData ORDER BY FItemID
UPDATE inv SET FQtyDecimal = i.FQtyDecimal FROM #DATAINVENTORY inv, t_ICItem i
WHERE inv.FItemId = i.FItemID
-- on hand outside the reject stores, locked, and free (never below zero)
UPDATE inv SET FTotalQty = (SELECT isnull(sum(isnull(v.FQty, 0)), 0) FROM icinventory v
  INNER JOIN t_Stock s ON v.FStockID = s.FItemID WHERE v.FItemID = inv.FItemId AND s.FProperty <> 12),
 FQtyLock = (SELECT isnull(sum(isnull(l.FQty, 0)), 0) FROM t_lockstock l
  WHERE l.FItemID = inv.FItemId)
FROM #DATAINVENTORY inv
UPDATE #DATAINVENTORY SET FAuxQty = CASE WHEN FTotalQty - FQtyLock > 0 THEN FTotalQty - FQtyLock ELSE 0 END
-- first pass: the kit quantity of every order, the stock handed out in priority order
DECLARE @o int, @on int, @objid int, @planbase decimal(28,10), @kit decimal(28,10), @pdec int,
 @r int, @rn int, @need decimal(28,10), @comp int, @free decimal(28,10), @q decimal(28,10),
 @cdec int, @type varchar(10), @take decimal(28,10)
SELECT @on = COUNT(*) FROM #DATAICMO
-- one order's component rows, numbered from 1 for every order
CREATE TABLE #DATASINGLEICMO (FIndex int IDENTITY(1,1), FItemID int null,
 FParentItemID int null, FNeedDate datetime null, FNeedQty decimal(28,10) default(0) null,
 FBOMLevel int null, FItemType int null, FParentID int default(0) null,
 FRate decimal(20,10) default(0) null, FAuxAvaQty decimal(28,10) default(0) not null,
 FScrap decimal(20,10) default(0) null, FMaterielType varchar(10) default('') null)
SET @o = 1
WHILE @o <= @on
BEGIN
 SELECT @objid = CONVERT(int, FObjID), @planbase = FPlanQtyBase FROM #DATAICMO WHERE FID = @o
 SET @pdec = NULL
 SELECT @pdec = inv.FQtyDecimal FROM #DATAINVENTORY inv, #DATAICMO a
 WHERE a.FID = @o AND inv.FItemId = a.FItemID
 TRUNCATE TABLE #DATASINGLEICMO
 INSERT INTO #DATASINGLEICMO (FItemID, FParentItemID, FNeedQty, FBOMLevel, FItemType, FParentID,
  FRate, FScrap, FMaterielType)
 SELECT FItemID, FParentItemID, SUM(isnull(FNeedQty, 0)), FBOMLevel, FItemType, @o, FRate,
  FScrap, FMaterielType FROM #BomData
 WHERE FParentID > 0 AND FObjID = @objid
 GROUP BY FItemID, FParentItemID, FBOMLevel, FItemType, FRate, FScrap, FMaterielType
 ORDER BY FBOMLevel, FItemID, FScrap
 SELECT @rn = isnull(MAX(FIndex), 0) FROM #DATASINGLEICMO
 SET @r = 1
 WHILE @r <= @rn
 BEGIN
  SELECT @comp = FItemID, @type = FMaterielType FROM #DATASINGLEICMO WHERE FIndex = @r
  IF @type = 'COM' AND @pdec IS NOT NULL
  BEGIN
   -- the component's usage over all of its rows in this order
   SELECT @need = isnull(SUM(FNeedQty), 0) FROM #DATASINGLEICMO
   WHERE FItemID = @comp AND FMaterielType = 'COM'
   SELECT @free = FAuxQty FROM #DATAINVENTORY WHERE FItemId = @comp
   IF @need <= 0
    SET @q = @planbase
   ELSE IF @free <= 0
    SET @q = 0
   ELSE
    SET @q = ROUND(CONVERT(float, @free) / @need + 0.000000001, @pdec, 1)
   UPDATE #DATASINGLEICMO SET FAuxAvaQty = CASE WHEN @planbase >= @q THEN @q ELSE @planbase END
   WHERE FIndex = @r
  END
  SET @r = @r + 1
 END
 SET @kit = 0
 SELECT @kit = ROUND(isnull(MIN(FAuxAvaQty), 0), 18) FROM #DATASINGLEICMO
 WHERE FMaterielType = 'COM'
 SET @kit = ROUND(isnull(@kit, 0), isnull(@pdec, 0), 1)
 UPDATE #DATAICMO SET FAuxAvaQty = @kit WHERE FID = @o
 SET @r = 1
 WHILE @r <= @rn
 BEGIN
  SELECT @comp = FItemID, @need = FNeedQty, @type = FMaterielType FROM #DATASINGLEICMO
  WHERE FIndex = @r
  IF @type = 'COM'
  BEGIN
   SELECT @cdec = FQtyDecimal, @free = FAuxQty FROM #DATAINVENTORY WHERE FItemId = @comp
   SET @take = ROUND(@need * CONVERT(float, @kit), @cdec)
   UPDATE #DATAINVENTORY SET FAuxQty = CASE WHEN @take < @free THEN @free - @take ELSE 0 END
   WHERE FItemId = @comp
  END
  SET @r = @r + 1
 END
 INSERT INTO #KITDETAIL (FID, FObjID, FScheduleID, FICMONumber, FItemID, FUnitID, FDate,
  FPlanFinishDate, FPlanQty, FLineID, FLineNumber, FBom, FAuxAvaQty, FIndex, FSubItemID,
  FNeedQty, FBOMLevel, FItemType, FParentID, FRate, FMaxAuxAvaQty, FScrap, FMaterielType)
 SELECT a.FID, a.FObjID, a.FScheduleID, a.FICMONumber, a.FItemID, a.FUnitID, a.FDate,
  a.FPlanFinishDate, a.FPlanQty, a.FLineID, a.FLineNumber, a.FBom, a.FAuxAvaQty, s.FIndex,
  s.FItemID, s.FNeedQty, s.FBOMLevel, s.FItemType, s.FParentID, s.FRate, s.FAuxAvaQty, s.FScrap,
  s.FMaterielType
 FROM #DATASINGLEICMO s INNER JOIN #DATAICMO a ON a.FID = @o
 SET @o = @o + 1
END
-- the stock of each component row and its planned usage (every component has its stock row;
-- on hand and locked do not change in the passes)
UPDATE m SET FTotalQty = inv.FTotalQty, FQtyLock = inv.FQtyLock,
 FUsedQtyPlan = CASE WHEN m.FMaterielType = 'COM' THEN ROUND(m.FNeedQty * a.FPlanQtyBase, inv.FQtyDecimal)
  ELSE 0 END
FROM #KITDETAIL m, #DATAICMO a, #DATAINVENTORY inv
WHERE a.FID = m.FID AND inv.FItemId = m.FSubItemID
-- second pass: usage and shortage; what the kits left is handed to the uncovered demand
SET @o = 1
WHILE @o <= @on
BEGIN
 SELECT @kit = FAuxAvaQty, @planbase = FPlanQtyBase FROM #DATAICMO WHERE FID = @o
 SELECT @rn = isnull(MAX(FIndex), 0) FROM #KITDETAIL WHERE FID = @o
 SET @r = 1
 WHILE @r <= @rn
 BEGIN
  SELECT @comp = FSubItemID, @need = FNeedQty, @type = FMaterielType FROM #KITDETAIL
  WHERE FID = @o AND FIndex = @r
  IF @type = 'COM'
  BEGIN
   SELECT @free = FAuxQty, @cdec = FQtyDecimal FROM #DATAINVENTORY WHERE FItemId = @comp
   SET @q = ROUND((@planbase - @kit) * @need, @cdec)
   UPDATE #KITDETAIL SET FUsedQty = ROUND(@kit * @need, @cdec),
    FOweQty = CASE WHEN @q - @free > 0 THEN @q - @free ELSE 0 END
   WHERE FID = @o AND FIndex = @r
   UPDATE m SET FUsedQtyAddup = m.FUsedQty + inv.FUsedQtyAddup,
    FUsedQtyPlanAddup = m.FUsedQtyPlan + inv.FUsedQtyPlanAddup,
    FOweQtyAddup = inv.FOweQtyAddup + m.FOweQty
   FROM #KITDETAIL m, #DATAINVENTORY inv
   WHERE m.FID = @o AND m.FIndex = @r AND inv.FItemId = @comp
   UPDATE inv SET FTotalUsedQty = inv.FTotalUsedQty + m.FUsedQty,
    FAuxQty = CASE WHEN @free - @q > 0 THEN @free - @q ELSE 0 END,
    FTotalOweQty = inv.FTotalOweQty + m.FOweQty, FUsedQtyAddup = m.FUsedQtyAddup,
    FUsedQtyPlanAddup = m.FUsedQtyPlanAddup, FOweQtyAddup = m.FOweQtyAddup
   FROM #DATAINVENTORY inv, #KITDETAIL m
   WHERE m.FID = @o AND m.FIndex = @r AND inv.FItemId = @comp
  END
  SET @r = @r + 1
 END
 SET @o = @o + 1
END
UPDATE m SET FTotalUsedQty = inv.FTotalUsedQty, FTotalOweQty = inv.FTotalOweQty,
 FTotalUsedQtyPlan = inv.FUsedQtyPlanAddup
FROM #KITDETAIL m, #DATAINVENTORY inv WHERE inv.FItemId = m.FSubItemID AND m.FMaterielType = 'COM'
-- the run's rows into the user's result table; stale runs go (the rows of recent runs stay
-- for the details that show them)
INSERT INTO MAResultDetail/*{user}*/ (FID, FObjID, FScheduleID, FICMONumber, FItemID, FUnitID,
 FDate, FPlanFinishDate, FPlanQty, FLineID, FLineNumber, FBom, FAuxAvaQty, FIndex, FSubItemID,
 FParentItemID, FNeedQty, FBOMLevel, FItemType, FParentID, FRate, FMaxAuxAvaQty, FScrap,
 FUsedQty, FTotalUsedQty, FOweQty, FTotalOweQty, FTotalQty, FQtyLock, FUsedQtyPlan,
 FTotalUsedQtyPlan, FUsedQtyAddup, FUsedQtyPlanAddup, FOweQtyAddup, FMaterielType, FRunID)
SELECT FID, FObjID, FScheduleID, FICMONumber, FItemID, FUnitID, FDate, FPlanFinishDate, FPlanQty,
 FLineID, FLineNumber, FBom, FAuxAvaQty, FIndex, FSubItemID, FParentItemID, FNeedQty, FBOMLevel,
 FItemType, FParentID, FRate, FMaxAuxAvaQty, FScrap, FUsedQty, FTotalUsedQty, FOweQty,
 FTotalOweQty, FTotalQty, FQtyLock, FUsedQtyPlan, FTotalUsedQtyPlan, FUsedQtyAddup,
 FUsedQtyPlanAddup, FOweQtyAddup, FMaterielType, '/*{runId}*/'
FROM #KITDETAIL ORDER BY FID, FIndex
DELETE FROM MAResultDetail/*{user}*/
WHERE FRunID < '/*{staleBefore}*/'
-- the orders
SELECT A1.FID, A1.FObjID, A1.FScheduleID, A1.FICMONumber, A1.FItemID, A1.FDate,
 A1.FPlanFinishDate, A1.FBomName, A1.FCommitDate, A1.FPlanQty, A1.FLineID, A1.FBom,
 CONVERT(float, A1.FAuxAvaQty) * isnull(A5.FCoEfficient, 1) / isnull(A3.FCoEfficient, 1) AS FAuxAvaQty,
 A2.FNumber, A2.FName, A2.FModel, A2.FShortNumber, A3.FName AS FUnitName,
 A5.FName AS FUnitNameBase,
 CASE WHEN A2.FProductUnitID = 0 THEN '' ELSE A4.FName END AS FCUUnitName,
 CASE WHEN A2.FProductUnitID = 0 THEN 0 ELSE CONVERT(float, A1.FPlanQty) * isnull(A3.FCoEfficient, 1) / isnull(A4.FCoEfficient, 1) END AS FCUPlanQty,
 CASE WHEN A2.FProductUnitID = 0 THEN 0 ELSE CONVERT(float, A1.FAuxAvaQty) * isnull(A5.FCoEfficient, 1) / isnull(A4.FCoEfficient, 1) END AS FCUAuxAvaQty,
 CONVERT(float, A1.FPlanQty) * isnull(A3.FCoEfficient, 1) / isnull(A5.FCoEfficient, 1) AS FPlanQtyBase,
 A1.FAuxAvaQty AS FAuxAvaQtyBase, A2.FQtyDecimal
FROM #DATAICMO A1 INNER JOIN t_ICItem A2 ON A2.FItemID = A1.FItemID
 LEFT JOIN t_MeasureUnit A3 ON A3.FMeasureUnitID = A1.FUnitID
 LEFT JOIN t_MeasureUnit A4 ON A4.FMeasureUnitID = A2.FProductUnitID
 LEFT JOIN t_MeasureUnit A5 ON A5.FMeasureUnitID = A2.FUnitID
ORDER BY A1.FID
DROP TABLE #DATAICMO
DROP TABLE #DATAINVENTORY
DROP TABLE #BomData
DROP TABLE #KITDETAIL
DROP TABLE #DATASINGLEICMO
