-- Production schedule: the batch of Rpt430. The planned quantity of the task orders that the
-- shop floor has scheduled, and the quantity scheduled in each planning cycle of a range (one
-- column F<sequence id> per cycle), by task order (@SumMode 1), by department (2) or by
-- product (3). Modes 1 and 2 stand under the departments' tree: one subtotal per department
-- (FSumSort 110) over its own rows and all its sub-departments, its name indented by level;
-- every mode ends with the grand total (100). A task order's planned quantity is shared out
-- over its schedule rows in the cycles taken, so that it counts once in every sum: a row that
-- holds all of an order's rows holds its whole planned quantity.
-- Stale schedule rows (task orders deleted, cancelled or changed since they were scheduled)
-- are deleted first; the whole run is one transaction, so a run that fails loses nothing.
-- As it stands the file runs by department over every schedule row of cycles 1 to 100.
-- What the report fills in:
--   /*{criteria}*/      SET lines that give the variables below the run's values
--   /*{label}*/'text'   a text shown in the rows, in the user's language
SET NOCOUNT ON
SET XACT_ABORT ON
DECLARE @DetailStatus_Schedule tinyint
SET @DetailStatus_Schedule = 1
DECLARE @SumMode int, @optDisplay tinyint, @StartCycleSeq int, @EndCycleSeq int
DECLARE @BDept varchar(255), @EDept varchar(255), @BItem varchar(255), @EItem varchar(255)
DECLARE @BCust int, @ECust int
SET @SumMode = 2
SET @optDisplay = 1
SET @StartCycleSeq = 1
SET @EndCycleSeq = 100
SET @BDept = ''
SET @EDept = 'zzzzzzzzzz'
SET @BItem = ''
SET @EItem = 'zzzzzzzzzz'
SET @BCust = 0
SET @ECust = 2147483647
/*{criteria}*/
DECLARE @MaxLevel smallint, @iLevel smallint, @iCol int, @iStep int, @sqlTableDef varchar(1000)
DECLARE @sql varchar(8000), @cols varchar(1000), @where varchar(300), @key varchar(1000)
DECLARE @order varchar(4000)

BEGIN TRANSACTION
-- stale schedule rows: the task order was deleted, cancelled, or changed since it was scheduled
DELETE FROM t_WoSchedule
WHERE NOT EXISTS (SELECT 1 FROM ICMO i WHERE i.FInterID = t_WoSchedule.FInterID)
DELETE FROM t_WoSchedule
WHERE EXISTS (SELECT 1 FROM ICMO i WHERE i.FInterID = t_WoSchedule.FInterID AND i.FCancellation = 1)
DELETE FROM t_WoSchedule
WHERE EXISTS (SELECT 1 FROM ICMO i WHERE i.FInterID = t_WoSchedule.FInterID
  AND (i.FItemID <> t_WoSchedule.FItemID OR i.FWorkShop <> t_WoSchedule.FWorkShop
    OR i.FQty <> t_WoSchedule.FQty OR i.FPlanFinishDate <> t_WoSchedule.FPlanFinishDate))
DELETE FROM t_WoScheduleDetail
WHERE NOT EXISTS (SELECT 1 FROM t_WoSchedule s WHERE s.FInterID = t_WoScheduleDetail.FInterID)

-- the schedule rows taken, one per task order, department and cycle
CREATE TABLE #t1 (FInterID int, FWorkShop int, FDeptNumber varchar(255), FLevel int, FLength int,
  FItemID int, FQty decimal(28,10), FQtyCu decimal(28,10), FSeqID int, FQtySchedule decimal(28,10),
  FCount int)
CREATE INDEX ix_FInerID ON #t1 (FInterID)
CREATE INDEX ix_FWorkShop ON #t1 (FWorkShop)
CREATE INDEX ix_FItemID ON #t1 (FItemID)
INSERT INTO #t1 (FInterID, FWorkShop, FDeptNumber, FLevel, FLength, FItemID, FQty, FQtyCu, FSeqID,
  FQtySchedule)
SELECT d.FInterID, d.FDeptID, t.FNumber, t.FLevel, 0, i.FItemID, i.FQty, i.FAuxQty, d.FSeqID,
  d.FQtySchedule
FROM t_WoScheduleDetail d
  INNER JOIN ICMO i ON i.FInterID = d.FInterID
  INNER JOIN t_Item t ON t.FItemID = d.FDeptID AND t.FItemClassID = 2
  INNER JOIN t_ICItem p ON p.FItemID = i.FItemID
WHERE i.FTranType <> 54
  AND t.FNumber BETWEEN @BDept AND @EDept
  AND p.FNumber BETWEEN @BItem AND @EItem
  AND i.FInterID BETWEEN @BCust AND @ECust
  AND (@optDisplay = 1 OR d.FDetailStatus = @DetailStatus_Schedule)
  AND d.FSeqID BETWEEN @StartCycleSeq AND @EndCycleSeq

-- department levels (modes 1 and 2): FNumber<n> is the code of the row's department up to its
-- n-th segment, null below the department's own level
SET @MaxLevel = 0
IF @SumMode <> 3
  SELECT @MaxLevel = ISNULL(MAX(FLevel), 0) FROM #t1

-- the result, with every column the report shows also when nothing is scheduled
CREATE TABLE #t2 (FIdentity int IDENTITY(1,1), FRow int DEFAULT 0, FInterID int, FWorkShop int,
  FDeptNumber varchar(255), FDeptName varchar(255), FItemID int, FItemNumber varchar(255),
  FShortNumber varchar(255), FItemName varchar(255), FQtyDecimal int, FUnitName varchar(255),
  FBillNO varchar(255), FQty decimal(28,10), FPlanFinishDate datetime, FSumSort int,
  FUnitNameCu varchar(255), FQtyCu decimal(28,10))
CREATE TABLE #t3 (FInterID int, FWorkShop int, FItemID int, FSeqID int,
  FQtySchedule decimal(28,10))
SET @iLevel = 1
WHILE @iLevel <= @MaxLevel
BEGIN
  SET @sql = 'ALTER TABLE #t1 ADD FNumber' + CONVERT(varchar(10), @iLevel) + ' varchar(80)'
  EXEC(@sql)
  SET @sql = 'ALTER TABLE #t2 ADD FNumber' + CONVERT(varchar(10), @iLevel) + ' varchar(80)'
  EXEC(@sql)
  SET @sql = 'ALTER TABLE #t3 ADD FNumber' + CONVERT(varchar(10), @iLevel) + ' varchar(80)'
  EXEC(@sql)
  SET @iLevel = @iLevel + 1
END
-- the cycle columns, many to an ALTER TABLE (each one rewrites the table's definition, however
-- many columns it adds), as many as the statement's text holds
SET @iCol = @StartCycleSeq
SET @sql = ''
WHILE @iCol <= @EndCycleSeq
BEGIN
  SET @sql = @sql + ', F' + CONVERT(varchar(10), @iCol) + ' decimal(28,10)'
  IF LEN(@sql) > 7000 OR @iCol = @EndCycleSeq
  BEGIN
    SET @sql = 'ALTER TABLE #t2 ADD ' + SUBSTRING(@sql, 3, 8000)
    EXEC(@sql)
    SET @sql = ''
  END
  SET @iCol = @iCol + 1
END

IF NOT EXISTS (SELECT 1 FROM #t1)
BEGIN
  SELECT * FROM #t2
  DROP TABLE #t1
  DROP TABLE #t2
  DROP TABLE #t3
  COMMIT TRANSACTION
  RETURN
END

-- the number of each task order's rows: a group of k of its n rows holds k / n of its planned
-- quantity (taken per order, so that a whole order adds its planned quantity exactly)
UPDATE t SET FCount = c.n
FROM #t1 t, (SELECT FInterID, COUNT(*) AS n FROM #t1 GROUP BY FInterID) c
WHERE t.FInterID = c.FInterID

UPDATE #t1 SET FLength = -1, FDeptNumber = FDeptNumber + '.'
SET @iLevel = 1
WHILE @iLevel <= @MaxLevel
BEGIN
  SET @sql = 'UPDATE #t1 SET FLength = CHARINDEX(''.'', FDeptNumber, FLength + 1) WHERE FLength <> 0'
  EXEC(@sql)
  SET @sql = 'UPDATE #t1 SET FNumber' + CONVERT(varchar(10), @iLevel)
    + ' = SUBSTRING(FDeptNumber, 1, FLength - 1) WHERE FLength > 0'
  EXEC(@sql)
  SET @iLevel = @iLevel + 1
END

-- the groupings, each a list of key columns (every name followed by a comma) and the rows it
-- takes: one subtotal per department code at each level, then the product rows and, by task
-- order, the task-order rows
CREATE TABLE #g (FStep int, FCols varchar(1000), FWhere varchar(300))
SET @cols = ''
SET @iLevel = 1
WHILE @iLevel <= @MaxLevel
BEGIN
  SET @cols = @cols + 'FNumber' + CONVERT(varchar(10), @iLevel) + ','
  INSERT INTO #g (FStep, FCols, FWhere)
  VALUES (@iLevel, @cols, 'FNumber' + CONVERT(varchar(10), @iLevel) + ' IS NOT NULL')
  SET @iLevel = @iLevel + 1
END
INSERT INTO #g (FStep, FCols, FWhere) VALUES (@MaxLevel + 1, @cols + 'FItemID,', '1 = 1')
IF @SumMode = 1
  INSERT INTO #g (FStep, FCols, FWhere) VALUES (@MaxLevel + 2, @cols + 'FItemID,FInterID,', '1 = 1')

-- the planned quantity of each result row, and the scheduled quantity per cycle of each
SET @iStep = 1
WHILE EXISTS (SELECT 1 FROM #g WHERE FStep = @iStep)
BEGIN
  SELECT @cols = FCols, @where = FWhere FROM #g WHERE FStep = @iStep
  SET @key = @cols
  IF RIGHT(@cols, 9) <> 'FInterID,'
    SET @key = @cols + 'FInterID,'
  SET @sql = 'INSERT INTO #t2 (' + @cols + 'FQty, FQtyCu) SELECT ' + @cols + 'SUM(FShare), 0 FROM (SELECT '
    + @key + 'MAX(FQty) * COUNT(*) / MAX(FCount) AS FShare FROM #t1 WHERE ' + @where + ' GROUP BY '
    + LEFT(@key, LEN(@key) - 1) + ') t GROUP BY ' + LEFT(@cols, LEN(@cols) - 1)
  EXEC(@sql)
  SET @sql = 'INSERT INTO #t3 (FSeqID,' + @cols + 'FQtySchedule) SELECT FSeqID,' + @cols
    + 'SUM(FQtySchedule) FROM #t1 WHERE ' + @where + ' GROUP BY FSeqID,' + LEFT(@cols, LEN(@cols) - 1)
  EXEC(@sql)
  SET @iStep = @iStep + 1
END
-- the cycle totals, under the grand total's keys
INSERT INTO #t3 (FSeqID, FQtySchedule) SELECT FSeqID, SUM(FQtySchedule) FROM #t1 GROUP BY FSeqID

-- each row's department is the one of its deepest level; a code that is no department (a
-- missing parent) has no subtotal
SET @iLevel = 1
WHILE @iLevel <= @MaxLevel
BEGIN
  SET @where = ''
  IF @iLevel < @MaxLevel
    SET @where = ' AND t2.FNumber' + CONVERT(varchar(10), @iLevel + 1) + ' IS NULL'
  SET @sql = 'UPDATE t2 SET FDeptName = SPACE(4 * ' + CONVERT(varchar(10), @iLevel - 1)
    + ') + d.FName, FWorkShop = d.FItemID FROM #t2 t2, t_Item d WHERE d.FItemClassID = 2'
    + ' AND d.FNumber = t2.FNumber' + CONVERT(varchar(10), @iLevel) + @where
  EXEC(@sql)
  SET @sql = 'UPDATE t2 SET FWorkShop = d.FItemID FROM #t3 t2, t_Item d WHERE d.FItemClassID = 2'
    + ' AND d.FNumber = t2.FNumber' + CONVERT(varchar(10), @iLevel) + @where
  EXEC(@sql)
  SET @iLevel = @iLevel + 1
END
IF @SumMode <> 3
BEGIN
  DELETE FROM #t2 WHERE FWorkShop IS NULL AND FItemID IS NULL
  DELETE FROM #t3 WHERE FWorkShop IS NULL AND FItemID IS NULL AND FNumber1 IS NOT NULL
END

-- products, units and task orders
UPDATE t2 SET FItemNumber = p.FNumber, FShortNumber = p.FShortNumber,
  FItemName = p.FName + CASE WHEN p.FModel IS NULL OR p.FModel = '' THEN '' ELSE ' (' + p.FModel + ')' END,
  FQtyDecimal = p.FQtyDecimal
FROM #t2 t2, t_ICItem p
WHERE p.FItemID = t2.FItemID
UPDATE t2 SET FUnitName = u.FName
FROM #t2 t2, t_ICItem p, t_MeasureUnit u
WHERE p.FItemID = t2.FItemID AND u.FMeasureUnitID = p.FUnitID
IF @SumMode = 1
  UPDATE t2 SET FBillNO = i.FBillNo, FPlanFinishDate = i.FPlanFinishDate
  FROM #t2 t2, ICMO i
  WHERE i.FInterID = t2.FInterID
IF @SumMode <> 3
  UPDATE #t2 SET FDeptName = '' WHERE ISNULL(FItemName, '') <> ''
IF @SumMode = 1
BEGIN
  UPDATE #t2 SET FWorkShop = ISNULL(FWorkShop, 0), FItemID = ISNULL(FItemID, 0), FInterID = ISNULL(FInterID, 0)
  UPDATE #t3 SET FWorkShop = ISNULL(FWorkShop, 0), FItemID = ISNULL(FItemID, 0), FInterID = ISNULL(FInterID, 0)
END
IF @SumMode = 2
BEGIN
  UPDATE #t2 SET FWorkShop = ISNULL(FWorkShop, 0), FItemID = ISNULL(FItemID, 0)
  UPDATE #t3 SET FWorkShop = ISNULL(FWorkShop, 0), FItemID = ISNULL(FItemID, 0)
END
IF @SumMode = 3
BEGIN
  UPDATE #t2 SET FItemID = ISNULL(FItemID, 0)
  UPDATE #t3 SET FItemID = ISNULL(FItemID, 0)
END
UPDATE #t2 SET FSumSort = 110 WHERE FItemID = 0

-- the grand total: every task order's planned quantity once
IF @SumMode <> 3
  INSERT INTO #t2 (FWorkShop, FItemID, FInterID, FDeptName, FQty, FSumSort)
  SELECT 0, 0, 0, /*{label}*/'最终合计', SUM(FQty), 100
  FROM (SELECT MAX(FQty) AS FQty FROM #t1 GROUP BY FInterID) t
ELSE
  INSERT INTO #t2 (FWorkShop, FItemID, FItemName, FQty, FSumSort)
  SELECT 0, 0, /*{label}*/'最终合计', SUM(FQty), 100
  FROM (SELECT MAX(FQty) AS FQty FROM #t1 GROUP BY FInterID) t

-- one column per cycle: the scheduled quantity of the row's key in that cycle (a key has one
-- row per cycle in #t3), ten cycles at a time
SET @key = 't3.FItemID = t2.FItemID'
SET @cols = 'FItemID'
IF @SumMode <> 3
BEGIN
  SET @key = @key + ' AND t3.FWorkShop = t2.FWorkShop'
  SET @cols = @cols + ', FWorkShop'
END
IF @SumMode = 1
BEGIN
  SET @key = @key + ' AND t3.FInterID = t2.FInterID'
  SET @cols = @cols + ', FInterID'
END
DECLARE @iLast int, @sets varchar(2000), @pivot varchar(4000)
SET @iCol = @StartCycleSeq
WHILE @iCol <= @EndCycleSeq
BEGIN
  SET @iLast = @iCol + 9
  IF @iLast > @EndCycleSeq
    SET @iLast = @EndCycleSeq
  SET @sets = ''
  SET @pivot = ''
  SET @iStep = @iCol
  WHILE @iStep <= @iLast
  BEGIN
    IF @iStep > @iCol
      SET @sets = @sets + ', '
    SET @sets = @sets + 'F' + CONVERT(varchar(10), @iStep) + ' = t3.F' + CONVERT(varchar(10), @iStep)
    SET @pivot = @pivot + ', MAX(CASE WHEN FSeqID = ' + CONVERT(varchar(10), @iStep)
      + ' THEN FQtySchedule END) AS F' + CONVERT(varchar(10), @iStep)
    SET @iStep = @iStep + 1
  END
  SET @sql = 'UPDATE t2 SET ' + @sets + ' FROM #t2 t2, (SELECT ' + @cols + @pivot
    + ' FROM #t3 WHERE FSeqID BETWEEN ' + CONVERT(varchar(10), @iCol) + ' AND '
    + CONVERT(varchar(10), @iLast) + ' GROUP BY ' + @cols + ') t3 WHERE ' + @key
  EXEC(@sql)
  SET @iCol = @iLast + 1
END

UPDATE #t2 SET FRow = CASE WHEN FSumSort = 100 THEN 10 ELSE 0 END

-- the planned quantity in the production unit of the product's unit group
UPDATE t2 SET FUnitNameCu = u.FName,
  FQtyCu = ROUND(t2.FQty / NULLIF(ISNULL(u.FCoefficient, 1), 0), ISNULL(t2.FQtyDecimal, 0))
FROM #t2 t2, t_ICItem p, t_MeasureUnit u
WHERE p.FItemID = t2.FItemID AND u.FUnitGroupID = p.FUnitGroupID
  AND u.FMeasureUnitID = p.FProductUnitID

-- departments in the order of their tree: at each level a department's own rows, then its
-- sub-departments by code, then its subtotal; the grand total last
IF @SumMode = 3
  SET @order = 'FSumSort, FItemName, FItemID'
ELSE
BEGIN
  SET @order = 'FRow,'
  SET @iLevel = 1
  WHILE @iLevel <= @MaxLevel
  BEGIN
    SET @order = @order + ' CASE WHEN FNumber' + CONVERT(varchar(10), @iLevel)
      + ' IS NULL THEN CASE WHEN FSumSort IS NULL THEN 0 ELSE 2 END ELSE 1 END, FNumber'
      + CONVERT(varchar(10), @iLevel) + ','
    SET @iLevel = @iLevel + 1
  END
  SET @order = @order + ' FItemName DESC, FItemID, FInterID, FSumSort'
END
SET @sql = 'SELECT * FROM #t2 ORDER BY ' + @order
EXEC(@sql)

DROP TABLE #g
DROP TABLE #t1
DROP TABLE #t2
DROP TABLE #t3
COMMIT TRANSACTION
