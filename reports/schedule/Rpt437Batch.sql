-- Monthly production progress: the batch of Rpt437. Per product item the planned and finished
-- quantities of the statistics date, the plan of its calendar month and the plan and finished
-- quantities from the month's first working day (the factory calendar's) up to the date, each
-- with its difference and rate, and one total row (FSumSort 100) of the unrounded sums.
-- A date that carries a time of day still counts on its day. As it stands the file runs for
-- today over every item and workshop.
-- What the report fills in:
--   /*{name}*/          a slot: statDate (a statement setting @dStat), taskFrom (the joins of
--                       the workshop and item bounds), taskWhere (" AND ..." conditions on the
--                       task orders t1, workshops d1 and items i1), itemFrom and itemWhere (the
--                       item bounds alone)
--   /*{label}*/'text'   a text shown in the rows, in the user's language
SET NOCOUNT ON
DECLARE @dStat datetime
SET @dStat = convert(datetime, convert(varchar(10), getdate(), 111))
/*{statDate}*/
-- The day and the month take every time on their last day, whatever its milliseconds: they end
-- before the next midnight, @dNext and @dMonthNext. The last day the database holds
-- (9999-12-31) has none: there they are NULL, and no upper bound holds (no later time exists).
DECLARE @dNext datetime
DECLARE @dMonth datetime
DECLARE @dMonthNext datetime
DECLARE @minDateM datetime
SET @dNext = CASE WHEN @dStat < '99991231' THEN dateadd(dd, 1, @dStat) END
SET @dMonth = dateadd(dd, 1 - datepart(dd, @dStat), @dStat)
SET @dMonthNext = CASE WHEN @dMonth < '99991201' THEN dateadd(mm, 1, @dMonth) END
SELECT @minDateM = min(FDay) FROM t_Workcalendar
 WHERE FDay >= @dMonth AND (FDay < @dMonthNext OR @dMonthNext IS NULL)
-- the task orders that count: not cancelled, not of transaction type 54 or 571, not of
-- production type LX4
CREATE TABLE #DATATask (FIcmoInterId int NULL)
INSERT INTO #DATATask (FIcmoInterId)
SELECT t1.FInterID FROM ICMO t1 /*{taskFrom}*/
 WHERE t1.FCancellation = 0 AND t1.FTranType NOT IN (54, 571)
 AND t1.FType NOT IN (SELECT FInterID FROM t_SubMessage WHERE FTypeID = 243 AND upper(FID) = 'LX4')
 /*{taskWhere}*/
CREATE TABLE #DATAPlan (FIcmoInterId int NULL)
INSERT INTO #DATAPlan (FIcmoInterId)
SELECT t1.FInterID FROM ICMO t1 INNER JOIN #DATATask k ON k.FIcmoInterId = t1.FInterID
 WHERE t1.FPlanFinishDate >= @dStat AND (t1.FPlanFinishDate < @dNext OR @dNext IS NULL)
CREATE TABLE #DATATrue (FIcmoInterId int NULL)
INSERT INTO #DATATrue (FIcmoInterId)
SELECT t1.FInterID FROM ICMO t1 INNER JOIN #DATATask k ON k.FIcmoInterId = t1.FInterID
 WHERE t1.FFinishDate >= @dStat AND (t1.FFinishDate < @dNext OR @dNext IS NULL)
CREATE TABLE #data1 (FRow int DEFAULT 0 NULL, FShopIcmoInterId int NULL, FIcmoInterId int NULL,
 FBillNo varchar(255) NULL, FItemId int NULL, FNumber varchar(355) NULL, FShortNumber varchar(355) NULL,
 FName varchar(355) NULL, FModel varchar(355) NULL, FUnitName varchar(255) NULL,
 FUnitNameCu varchar(255) NULL, FQtyDecimal decimal(28,10) DEFAULT 0 NULL,
 FPriceDecimal decimal(28,10) DEFAULT 0 NULL, FPlanFinishDate datetime NULL,
 FQty decimal(28,10) DEFAULT 0 NULL, FQtyPass decimal(28,10) DEFAULT 0 NULL,
 FQtyCu decimal(28,10) DEFAULT 0 NULL, FQtyPassCu decimal(28,10) DEFAULT 0 NULL,
 FQtyDiff decimal(28,10) DEFAULT 0 NULL, FDiffPer decimal(28,2) DEFAULT 0 NULL,
 FQtyM decimal(28,10) DEFAULT 0 NULL, FQtyMTotal decimal(28,10) DEFAULT 0 NULL,
 FQtyPassMTotal decimal(28,10) DEFAULT 0 NULL, FQtyMCu decimal(28,10) DEFAULT 0 NULL,
 FQtyMTotalCu decimal(28,10) DEFAULT 0 NULL, FQtyPassMTotalCu decimal(28,10) DEFAULT 0 NULL,
 FQtyDiffM decimal(28,10) DEFAULT 0 NULL, FDiffPerM decimal(28,2) DEFAULT 0 NULL, FSumSort int NULL)
-- one row per item with a task order planned to finish in the month, whatever its state
INSERT INTO #data1 (FItemId, FSumSort)
SELECT DISTINCT t1.FItemID, 0 FROM ICMO t1 /*{itemFrom}*/
 WHERE t1.FType NOT IN (SELECT FInterID FROM t_SubMessage WHERE upper(FID) = 'LX4' AND FTypeID = 243)
 AND t1.FPlanFinishDate >= @dMonth AND (t1.FPlanFinishDate < @dMonthNext OR @dMonthNext IS NULL)
 /*{itemWhere}*/
-- the day's plan and the day's finished quantity
UPDATE t0 SET t0.FQty = v.FQty, t0.FQtyCu = v.FAuxQty
 FROM #data1 t0 INNER JOIN (SELECT t1.FItemID, sum(isnull(t1.FQty, 0)) AS FQty,
 sum(isnull(t1.FAuxQty, 0)) AS FAuxQty FROM ICMO t1 INNER JOIN #DATAPlan p ON p.FIcmoInterId = t1.FInterID
 GROUP BY t1.FItemID) v ON v.FItemID = t0.FItemId
UPDATE t0 SET t0.FQtyPass = v.FQtyPass, t0.FQtyPassCu = v.FAuxQtyPass
 FROM #data1 t0 INNER JOIN (SELECT t1.FItemID, sum(isnull(t1.FQtyPass, 0)) AS FQtyPass,
 sum(isnull(t1.FAuxQtyPass, 0)) AS FAuxQtyPass FROM ICMO t1 INNER JOIN #DATATrue p ON p.FIcmoInterId = t1.FInterID
 GROUP BY t1.FItemID) v ON v.FItemID = t0.FItemId
-- the month's plan, the plan up to the date and the finished quantity up to the date
UPDATE t0 SET t0.FQtyM = v.FQty, t0.FQtyMCu = v.FAuxQty
 FROM #data1 t0 INNER JOIN (SELECT t1.FItemID, sum(isnull(t1.FQty, 0)) AS FQty,
 sum(isnull(t1.FAuxQty, 0)) AS FAuxQty FROM ICMO t1 INNER JOIN #DATATask k ON k.FIcmoInterId = t1.FInterID
 WHERE t1.FPlanFinishDate >= @dMonth AND (t1.FPlanFinishDate < @dMonthNext OR @dMonthNext IS NULL)
 GROUP BY t1.FItemID) v ON v.FItemID = t0.FItemId
UPDATE t0 SET t0.FQtyMTotal = v.FQty, t0.FQtyMTotalCu = v.FAuxQty
 FROM #data1 t0 INNER JOIN (SELECT t1.FItemID, sum(isnull(t1.FQty, 0)) AS FQty,
 sum(isnull(t1.FAuxQty, 0)) AS FAuxQty FROM ICMO t1 INNER JOIN #DATATask k ON k.FIcmoInterId = t1.FInterID
 WHERE t1.FPlanFinishDate >= @minDateM AND (t1.FPlanFinishDate < @dNext OR @dNext IS NULL)
 GROUP BY t1.FItemID) v ON v.FItemID = t0.FItemId
UPDATE t0 SET t0.FQtyPassMTotal = v.FQtyPass, t0.FQtyPassMTotalCu = v.FAuxQtyPass
 FROM #data1 t0 INNER JOIN (SELECT t1.FItemID, sum(isnull(t1.FQtyPass, 0)) AS FQtyPass,
 sum(isnull(t1.FAuxQtyPass, 0)) AS FAuxQtyPass FROM ICMO t1 INNER JOIN #DATATask k ON k.FIcmoInterId = t1.FInterID
 WHERE t1.FFinishDate >= @minDateM AND (t1.FFinishDate < @dNext OR @dNext IS NULL)
 GROUP BY t1.FItemID) v ON v.FItemID = t0.FItemId
-- item data, then the common unit: the production unit of the base unit's group
UPDATE t0 SET t0.FName = i.FName, t0.FNumber = i.FNumber, t0.FShortNumber = i.FShortNumber,
 t0.FModel = isnull(i.FModel, ''), t0.FUnitName = u.FName, t0.FQtyDecimal = i.FQtyDecimal,
 t0.FPriceDecimal = i.FPriceDecimal
 FROM #data1 t0 INNER JOIN t_ICItem i ON i.FItemID = t0.FItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FUnitID
UPDATE t0 SET t0.FUnitNameCu = u.FName,
 t0.FQtyCu = t0.FQty / isnull(u.FCoefficient, 1), t0.FQtyPassCu = t0.FQtyPass / isnull(u.FCoefficient, 1),
 t0.FQtyMCu = t0.FQtyM / isnull(u.FCoefficient, 1), t0.FQtyMTotalCu = t0.FQtyMTotal / isnull(u.FCoefficient, 1),
 t0.FQtyPassMTotalCu = t0.FQtyPassMTotal / isnull(u.FCoefficient, 1)
 FROM #data1 t0 INNER JOIN t_ICItem i ON i.FItemID = t0.FItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FProductUnitID
-- the differences, the total row of the unrounded figures, the rates on every row, and only
-- then the item rows rounded to their precision; the total row keeps its exact sums
UPDATE #data1 SET FQtyDiff = isnull(FQty, 0) - isnull(FQtyPass, 0),
 FQtyDiffM = isnull(FQtyMTotal, 0) - isnull(FQtyPassMTotal, 0) WHERE FSumSort = 0
INSERT INTO #data1 (FNumber, FShortNumber, FQty, FQtyCu, FQtyPass, FQtyPassCu, FQtyM, FQtyMTotal,
 FQtyPassMTotal, FQtyMCu, FQtyMTotalCu, FQtyPassMTotalCu, FQtyDiff, FQtyDiffM, FSumSort)
SELECT /*{label}*/'总计', /*{label}*/'总计', sum(isnull(FQty, 0)), sum(isnull(FQtyCu, 0)),
 sum(isnull(FQtyPass, 0)), sum(isnull(FQtyPassCu, 0)), sum(isnull(FQtyM, 0)), sum(isnull(FQtyMTotal, 0)),
 sum(isnull(FQtyPassMTotal, 0)), sum(isnull(FQtyMCu, 0)), sum(isnull(FQtyMTotalCu, 0)),
 sum(isnull(FQtyPassMTotalCu, 0)), sum(isnull(FQtyDiff, 0)), sum(isnull(FQtyDiffM, 0)), 100
 FROM #data1 WHERE FSumSort < 110
UPDATE #data1 SET
 FDiffPer = CASE WHEN isnull(FQtyDiff, 0) = 0 OR isnull(FQty, 0) = 0 THEN 0 ELSE round(FQtyDiff / FQty * 100, 2) END,
 FDiffPerM = CASE WHEN isnull(FQtyDiffM, 0) = 0 OR isnull(FQtyMTotal, 0) = 0 THEN 0
  ELSE round(FQtyDiffM / FQtyMTotal * 100, 2) END
UPDATE #data1 SET FDiffPer = round(FDiffPer, 2), FDiffPerM = round(FDiffPerM, 2),
 FQty = round(FQty, FQtyDecimal), FQtyCu = round(FQtyCu, FQtyDecimal),
 FQtyPass = round(FQtyPass, FQtyDecimal), FQtyPassCu = round(FQtyPassCu, FQtyDecimal),
 FQtyDiff = round(FQtyDiff, FQtyDecimal),
 FQtyM = round(FQtyM, FQtyDecimal), FQtyMTotal = round(FQtyMTotal, FQtyDecimal),
 FQtyPassMTotal = round(FQtyPassMTotal, FQtyDecimal), FQtyMCu = round(FQtyMCu, FQtyDecimal),
 FQtyMTotalCu = round(FQtyMTotalCu, FQtyDecimal), FQtyPassMTotalCu = round(FQtyPassMTotalCu, FQtyDecimal),
 FQtyDiffM = round(FQtyDiffM, FQtyDecimal)
 WHERE FSumSort = 0
UPDATE #data1 SET FRow = CASE WHEN FSumSort = 100 THEN 10 ELSE 0 END
SELECT * FROM #data1 ORDER BY FRow, FNumber
DROP TABLE #data1
DROP TABLE #DATATrue
DROP TABLE #DATAPlan
DROP TABLE #DATATask
