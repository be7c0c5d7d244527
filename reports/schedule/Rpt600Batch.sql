-- Weekly plan completion rate: the batch of Rpt600. Per product item the quantity planned by
-- the task orders due in the Monday-to-Sunday week of the statistics date and the quantity
-- stocked in, with their ratio (a fraction to 4 decimals; NULL where nothing is planned), then
-- one total row (FSumSort 100). The week is counted from a Monday (1753-01-01 was one), so the
-- session's first day of the week does not move it; a due date with a time of day counts on
-- its day. As it stands the file runs for today's week over every item and workshop.
-- What the report fills in:
--   /*{name}*/          a slot: statDate (a statement setting @dStat), rangeWhere (" AND ..."
--                       conditions on the product item1 and the workshop dep), rightsFrom and
--                       rightsWhere (the user's data-access join and " AND " condition)
--   /*{label}*/'text'   a text shown in the rows, in the user's language
--   --{code long|short} the item code shown: FNumber (long) or FShortNumber (short)
SET NOCOUNT ON
CREATE TABLE #DATA (FItemID INT DEFAULT 0 NULL, FItemNumber NVARCHAR(255) DEFAULT '' NULL,
 FItemName NVARCHAR(255) DEFAULT '' NULL, FModel NVARCHAR(255) DEFAULT '' NULL,
 FUnitID INT DEFAULT 0 NULL, FUnitName NVARCHAR(80) DEFAULT '' NULL,
 FAuxUnitID INT DEFAULT 0 NULL, FAuxUnitName NVARCHAR(80) DEFAULT '' NULL,
 FPlanQty DECIMAL(28,10) DEFAULT 0 NULL, FAuxPlanQty DECIMAL(28,10) DEFAULT 0 NULL,
 FStockQty DECIMAL(28,10) DEFAULT 0 NULL, FAuxStockQty DECIMAL(28,10) DEFAULT 0 NULL,
 FFinishPercent DECIMAL(28,10) DEFAULT 0 NULL, FQtyDecimal INT DEFAULT 0 NULL,
 FSumSort INT DEFAULT 0 NULL)

DECLARE @dStat datetime
SET @dStat = convert(datetime, convert(varchar(10), getdate(), 111))
/*{statDate}*/
-- The week runs from its Monday up to the midnight after its Sunday, so that every time on
-- the Sunday counts, whatever its milliseconds. The last week (from Monday 9999-12-27) has no
-- such midnight: there @dWeekNext is NULL, and no upper bound holds (no later time exists).
DECLARE @dWeek datetime
DECLARE @dWeekNext datetime
SET @dWeek = dateadd(dd, -(datediff(dd, '17530101', @dStat) % 7), @dStat)
SET @dWeekNext = CASE WHEN @dWeek <= '99991224' THEN dateadd(dd, 7, @dWeek) END
INSERT INTO #DATA (FItemID, FItemNumber, FItemName, FModel, FUnitID, FUnitName, FAuxUnitID,
 FAuxUnitName, FPlanQty, FAuxPlanQty, FStockQty, FAuxStockQty, FFinishPercent, FQtyDecimal)
--{code long}
SELECT icmo.FItemID, item.FNumber, item.FName, item.FModel,
--{code short}
/*
SELECT icmo.FItemID, item.FShortNumber, item.FName, item.FModel,
*/
--{end}
 item.FUnitID, unit.FName, item.FProductUnitID, unitProd.FName, icmo.FQty,
 round(icmo.FQty / isnull(unitProd.FCoefficient, 1), isnull(item.FQtyDecimal, 0)), icmo.FStockQty,
 round(icmo.FStockQty / isnull(unitProd.FCoefficient, 1), isnull(item.FQtyDecimal, 0)),
 CASE WHEN icmo.FQty = 0 THEN NULL ELSE round(icmo.FStockQty / icmo.FQty, 4) END, item.FQtyDecimal
FROM (SELECT s.FItemID, sum(isnull(s.FQty, 0)) AS FQty, sum(isnull(s.FStockQty, 0)) AS FStockQty
 FROM ICMO s LEFT JOIN t_ICItem item1 ON s.FItemID = item1.FItemID
 LEFT JOIN t_Department dep ON s.FWorkShop = dep.FItemID
 /*{rightsFrom}*/
 WHERE s.FTranType NOT IN (54, 571) AND s.FCancellation = 0
 AND s.FPlanFinishDate >= @dWeek AND (s.FPlanFinishDate < @dWeekNext OR @dWeekNext IS NULL)
 /*{rangeWhere}*/ /*{rightsWhere}*/
 GROUP BY s.FItemID) icmo
LEFT JOIN t_ICItem item ON icmo.FItemID = item.FItemID
LEFT JOIN t_MeasureUnit unit ON item.FUnitID = unit.FMeasureUnitID
LEFT JOIN t_MeasureUnit unitProd ON item.FProductUnitID = unitProd.FMeasureUnitID
 AND unit.FUnitGroupID = unitProd.FUnitGroupID
INSERT INTO #DATA (FItemNumber, FPlanQty, FAuxPlanQty, FStockQty, FAuxStockQty, FSumSort,
 FFinishPercent, FQtyDecimal)
SELECT /*{label}*/'合计', sum(isnull(FPlanQty, 0)), sum(isnull(FAuxPlanQty, 0)), sum(isnull(FStockQty, 0)),
 sum(isnull(FAuxStockQty, 0)), 100,
 CASE WHEN sum(isnull(FPlanQty, 0)) = 0 THEN NULL ELSE round(sum(isnull(FStockQty, 0)) / sum(isnull(FPlanQty, 0)), 4) END,
 max(FQtyDecimal)
FROM #DATA
SELECT * FROM #DATA ORDER BY FSumSort, FItemID
DROP TABLE #DATA
