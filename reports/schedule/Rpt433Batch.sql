-- Consumption summary: the batch of Rpt433. For a range of requisition dates, what the
-- production requisitions (type 24, checked: FStatus > 0) issued per product and material for
-- the products' task orders, set against the products' output (the passed quantity of their task
-- orders in the report), with the consumption per unit of output; requisitions not drawn from a
-- task order are summed per material. Red lines carry negative quantities and are summed with the
-- blue ones, each line once, only when it lies in the range. One subtotal per key value (the
-- product, or the material for untied requisitions alone) and one total of the exact sums; only the
-- detail rows are rounded, to their material's quantity decimals.
-- As it stands the file runs over both scopes for all of 2000 to 2099.
-- What the report fills in:
--   /*{criteria}*/      SET lines: @Scope (0 both, 1 tied, 2 untied, other none), @Key (0 product
--                       code, 1 material code), @BDate and @EDate ('YYYYMMDD')
--   /*{tiedFrom}*/, /*{tiedWhere}*/   ", table alias" and " AND ..." for tied lines (b bill,
--                       e line, m task order, d department, p product, w production type)
--   /*{freeFrom}*/, /*{freeWhere}*/   the same for untied lines (b, e, d)
--   /*{itemWhere}*/     " AND ..." on the material's item row c
--   /*{label}*/'text'   a text shown in the rows, in the user's language
SET NOCOUNT ON
DECLARE @Scope int, @Key int, @BDate datetime, @EDate datetime
SET @Scope = 0
SET @Key = 0
SET @BDate = '20000101'
SET @EDate = '20991231'
/*{criteria}*/
-- the last day counts whole, whatever the milliseconds of a time on it: up to the next
-- midnight, which 9999-12-31 lacks (NULL: no upper bound, no later time exists)
DECLARE @ENext datetime
SET @ENext = CASE WHEN @EDate < '99991231' THEN dateadd(dd, 1, @EDate) END
CREATE TABLE #Data (FRow int DEFAULT 0 NULL, FIcmoInterId int NULL, FTranType int DEFAULT 0 NULL,
 FStockInterId int NULL, FItemId int NULL, FBillNo varchar(255) NULL, FNumber varchar(255) NULL,
 FShortNumber varchar(255) NULL, FName varchar(255) NULL, FModel varchar(255) NULL,
 FUnitName varchar(255) NULL, FUnitNameCu varchar(255) NULL,
 FQtyDecimal decimal(28,10) DEFAULT 0 NULL, FPriceDecimal decimal(28,10) DEFAULT 0 NULL,
 FChildItemId int NULL, FChildNumber varchar(255) NULL, FChildShortNumber varchar(255) NULL,
 FChildName varchar(255) NULL, FChildModel varchar(255) NULL, FChildUnitName varchar(255) NULL,
 FChildUnitNameCu varchar(255) NULL, FQty decimal(28,10) DEFAULT 0 NULL,
 FQtyUse decimal(28,10) DEFAULT 0 NULL, FUseAver decimal(28,10) DEFAULT 0 NULL,
 FQtyCu decimal(28,10) DEFAULT 0 NULL, FQtyUseCu decimal(28,10) DEFAULT 0 NULL,
 FUseAverCu decimal(28,10) DEFAULT 0 NULL, FConnIcmo int NULL, FSumSort int NULL)
-- The requisition lines are gathered and merged in #Lines, which holds keys and figures only;
-- the merged rows then go to #Data, and names, units and decimals are joined onto those alone.
CREATE TABLE #Lines (FRow int DEFAULT 0 NULL, FIcmoInterId int NULL, FTranType int DEFAULT 0 NULL,
 FStockInterId int NULL, FItemId int NULL, FChildItemId int NULL,
 FQty decimal(28,10) DEFAULT 0 NULL, FQtyUse decimal(28,10) DEFAULT 0 NULL,
 FQtyCu decimal(28,10) DEFAULT 0 NULL, FQtyUseCu decimal(28,10) DEFAULT 0 NULL,
 FConnIcmo int NULL, FSumSort int NULL)
-- tied lines, blue and red: one row per product, material, task order and requisition
INSERT INTO #Lines (FIcmoInterId, FTranType, FStockInterId, FItemId, FChildItemId, FQty, FQtyUse,
 FQtyCu, FQtyUseCu, FConnIcmo, FSumSort)
SELECT m.FInterID, m.FTranType, b.FInterID, m.FItemID, e.FItemID, 0, sum(isnull(e.FQty, 0)), 0,
 sum(isnull(e.FAuxQty, 0)), 1, 0
FROM ICStockBill b, ICStockBillEntry e, ICMO m /*{tiedFrom}*/
WHERE @Scope IN (0, 1) AND b.FInterID = e.FInterID AND b.FTranType = 24 AND b.FStatus > 0
 AND b.FDate >= @BDate AND (b.FDate < @ENext OR @ENext IS NULL)
 AND e.FSourceInterID = m.FInterID AND e.FSourceTranType = m.FTranType AND m.FTranType IN (85, 571)
 /*{tiedWhere}*/
GROUP BY m.FItemID, e.FItemID, m.FInterID, m.FTranType, b.FInterID
-- the task order's output
UPDATE t SET t.FQty = isnull(m.FQtyPass, 0), t.FQtyCu = isnull(m.FAuxQtyPass, 0)
FROM #Lines t INNER JOIN ICMO m ON m.FInterID = t.FIcmoInterId AND m.FItemID = t.FItemId
WHERE t.FConnIcmo = 1
-- untied lines, blue and red: one row per material
INSERT INTO #Lines (FIcmoInterId, FTranType, FStockInterId, FItemId, FChildItemId, FQty, FQtyUse,
 FQtyCu, FQtyUseCu, FConnIcmo, FSumSort)
SELECT 0, 0, 0, 0, e.FItemID, 0, sum(isnull(e.FQty, 0)), 0,
 sum(isnull(e.FAuxQty, 0)), 0, 0
FROM ICStockBill b INNER JOIN ICStockBillEntry e ON e.FInterID = b.FInterID
 LEFT JOIN ICMO x ON x.FInterID = e.FSourceInterID /*{freeFrom}*/
WHERE @Scope IN (0, 2) AND b.FTranType = 24 AND b.FStatus > 0
 AND b.FDate >= @BDate AND (b.FDate < @ENext OR @ENext IS NULL)
 AND x.FInterID IS NULL
 /*{freeWhere}*/
GROUP BY e.FItemID
-- the output in the product's common unit
UPDATE t SET t.FQtyCu = t.FQty / isnull(u.FCoefficient, 1)
FROM #Lines t INNER JOIN t_ICItem i ON i.FItemID = t.FItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FProductUnitID
WHERE isnull(u.FCoefficient, 1) <> 0
-- the consumption in the material's common unit
UPDATE t SET t.FQtyUseCu = t.FQtyUse / isnull(u.FCoefficient, 1)
FROM #Lines t INNER JOIN t_ICItem i ON i.FItemID = t.FChildItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FProductUnitID
WHERE isnull(u.FCoefficient, 1) <> 0
-- the rows of the materials in range (the others are marked in FRow, which the result sets
-- anew: a DELETE without a join or subquery runs in memory)
UPDATE #Lines SET FRow = 1
UPDATE t SET t.FRow = 0 FROM #Lines t INNER JOIN t_ICItem c ON c.FItemID = t.FChildItemId
 /*{itemWhere}*/
DELETE FROM #Lines WHERE FRow = 1
-- a product's output: the output of each of its task orders in the report, once
CREATE TABLE #ItemQtySum (FItemID int NULL, FQty decimal(28,10) NULL, FQtyCu decimal(28,10) NULL)
INSERT INTO #ItemQtySum (FItemID, FQty, FQtyCu)
SELECT FItemId, sum(FQty), sum(FQtyCu)
FROM (SELECT FIcmoInterId, FItemId, min(FQty) AS FQty, min(FQtyCu) AS FQtyCu FROM #Lines
 WHERE FConnIcmo = 1 GROUP BY FIcmoInterId, FItemId) o
GROUP BY FItemId
-- one row per product and material: the consumption of all its task orders and requisitions,
-- kept on the row of the smallest requisition and, within it, the smallest task order
CREATE TABLE #RepItemdata (FChildItemId int NULL, FItemId int NULL, FStockInterId int NULL,
 FIcmoInterId int NULL, FQtyUse decimal(28,10) NULL, FQtyUseCu decimal(28,10) NULL)
INSERT INTO #RepItemdata (FChildItemId, FItemId, FStockInterId, FQtyUse, FQtyUseCu)
SELECT FChildItemId, FItemId, min(FStockInterId), sum(FQtyUse), sum(FQtyUseCu) FROM #Lines
WHERE FConnIcmo = 1 GROUP BY FChildItemId, FItemId HAVING count(*) > 1
-- (joins: a subquery per row would read all of #Lines once for each row)
UPDATE r SET r.FIcmoInterId = t.FIcmoInterId
FROM #RepItemdata r INNER JOIN (SELECT FChildItemId, FItemId, FStockInterId,
 min(FIcmoInterId) AS FIcmoInterId FROM #Lines WHERE FConnIcmo = 1
 GROUP BY FChildItemId, FItemId, FStockInterId) t
 ON t.FChildItemId = r.FChildItemId AND t.FItemId = r.FItemId AND t.FStockInterId = r.FStockInterId
-- (marked in FRow as above)
UPDATE t SET t.FRow = 1 FROM #Lines t INNER JOIN #RepItemdata r
 ON r.FChildItemId = t.FChildItemId AND r.FItemId = t.FItemId
WHERE t.FConnIcmo = 1 AND (t.FStockInterId <> r.FStockInterId OR t.FIcmoInterId <> r.FIcmoInterId)
DELETE FROM #Lines WHERE FRow = 1
UPDATE t SET t.FQtyUse = r.FQtyUse, t.FQtyUseCu = r.FQtyUseCu
FROM #Lines t INNER JOIN #RepItemdata r ON r.FChildItemId = t.FChildItemId AND r.FItemId = t.FItemId
WHERE t.FConnIcmo = 1
UPDATE #Lines SET FQty = 0, FQtyCu = 0
UPDATE t SET t.FQty = isnull(s.FQty, 0), t.FQtyCu = isnull(s.FQtyCu, 0)
FROM #Lines t INNER JOIN #ItemQtySum s ON s.FItemID = t.FItemId
WHERE t.FConnIcmo = 1
DROP TABLE #ItemQtySum
DROP TABLE #RepItemdata
INSERT INTO #Data (FRow, FIcmoInterId, FTranType, FStockInterId, FItemId, FChildItemId, FQty,
 FQtyUse, FQtyCu, FQtyUseCu, FConnIcmo, FSumSort)
SELECT FRow, FIcmoInterId, FTranType, FStockInterId, FItemId, FChildItemId, FQty, FQtyUse, FQtyCu,
 FQtyUseCu, FConnIcmo, FSumSort FROM #Lines
DROP TABLE #Lines
UPDATE t SET t.FBillNo = m.FBillNo FROM #Data t INNER JOIN ICMO m ON m.FInterID = t.FIcmoInterId
-- product data and its common unit
UPDATE t SET t.FName = i.FName, t.FNumber = i.FNumber, t.FShortNumber = i.FShortNumber,
 t.FModel = isnull(i.FModel, ''), t.FUnitName = u.FName
FROM #Data t INNER JOIN t_ICItem i ON i.FItemID = t.FItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FUnitID
UPDATE t SET t.FUnitNameCu = u.FName
FROM #Data t INNER JOIN t_ICItem i ON i.FItemID = t.FItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FProductUnitID
WHERE isnull(u.FCoefficient, 1) <> 0
-- material data and its common unit
UPDATE t SET t.FChildName = i.FName, t.FChildNumber = i.FNumber, t.FChildShortNumber = i.FShortNumber,
 t.FChildModel = isnull(i.FModel, ''), t.FQtyDecimal = i.FQtyDecimal, t.FPriceDecimal = i.FPriceDecimal,
 t.FChildUnitName = u.FName
FROM #Data t INNER JOIN t_ICItem i ON i.FItemID = t.FChildItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FUnitID
UPDATE t SET t.FChildUnitNameCu = u.FName
FROM #Data t INNER JOIN t_ICItem i ON i.FItemID = t.FChildItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FProductUnitID
WHERE isnull(u.FCoefficient, 1) <> 0
-- consumption per unit of output, only where the output is not 0
UPDATE #Data SET FUseAver = CASE WHEN FQty <> 0 THEN FQtyUse / FQty ELSE 0 END,
 FUseAverCu = CASE WHEN FQtyCu <> 0 THEN FQtyUseCu / FQtyCu ELSE 0 END
SELECT * INTO #MyData FROM #Data
-- one subtotal per key value: the product's output once, the consumption summed
INSERT INTO #MyData (FNumber, FChildNumber, FQty, FQtyCu, FQtyUse, FQtyUseCu, FSumSort)
SELECT CASE WHEN @Key = 0 THEN isnull(min(FNumber), '') + '(' + /*{label}*/'小计' + ')' END,
 CASE WHEN @Key = 1 THEN isnull(min(FChildNumber), '') + '(' + /*{label}*/'小计' + ')' END,
 isnull(min(FQty), 0), isnull(min(FQtyCu), 0), isnull(sum(FQtyUse), 0), isnull(sum(FQtyUseCu), 0), 110
FROM #MyData WHERE FSumSort = 0
GROUP BY CASE WHEN @Key = 1 THEN FChildNumber ELSE FNumber END
INSERT INTO #MyData (FNumber, FChildNumber, FQty, FQtyCu, FQtyUse, FQtyUseCu, FSumSort)
SELECT CASE WHEN @Key = 0 THEN /*{label}*/'总计' END, CASE WHEN @Key = 1 THEN /*{label}*/'总计' END,
 isnull(sum(FQty), 0), isnull(sum(FQtyCu), 0), isnull(sum(FQtyUse), 0), isnull(sum(FQtyUseCu), 0), 100
FROM #MyData WHERE FSumSort = 110
-- only then the detail rows rounded to their material's quantity decimals: the subtotal and
-- total rows keep the exact sums, which may differ in the last places from the rows shown
UPDATE #MyData SET FQty = round(FQty, FQtyDecimal), FQtyUse = round(FQtyUse, FQtyDecimal),
 FUseAver = round(FUseAver, FQtyDecimal), FQtyCu = round(FQtyCu, FQtyDecimal),
 FQtyUseCu = round(FQtyUseCu, FQtyDecimal), FUseAverCu = round(FUseAverCu, FQtyDecimal)
WHERE FSumSort = 0
UPDATE #MyData SET FRow = CASE WHEN FSumSort = 100 THEN 10 ELSE 0 END
-- (rows of one key in the order of their materials and task orders)
SELECT * FROM #MyData ORDER BY FRow, CASE WHEN @Key = 1 THEN FChildNumber ELSE FNumber END, FChildNumber,
 FBillNo
DROP TABLE #MyData
DROP TABLE #Data
