-- Completion-report detail: the batch of Rpt438. One row per line of the completion reports of
-- task orders (FSumSort 0), a subtotal per product item and grouping value (101) and one total
-- row of the hours (100). The subtotals add the lines' exact figures; the lines are rounded to
-- their item's precision only after that, so a subtotal's common-unit quantity stays its
-- base-unit quantity over the coefficient. The grouping column's text on a subtotal
-- row is the item name, "+", the group's value and the label, so the text columns are wide
-- enough for all of it. Common-unit quantities divide by the production unit's coefficient. As
-- it stands the file runs over every completion report, grouped by the actual finish date.
-- What the report fills in:
--   /*{name}*/          a slot: groupBy (a statement setting @iGroup, the summary mode 0..6:
--                       start date, finish date, task order, workshop, team, device, worker),
--                       from (", table alias" for each bound's table), where (" AND ..."
--                       conditions on t1 lines, t2 reports, t4 task orders, t5 workshops,
--                       t6 teams, t7 devices, t8 workers)
--   /*{label}*/'text'   a text shown in the rows, in the user's language
SET NOCOUNT ON
DECLARE @iGroup int
SET @iGroup = 1
/*{groupBy}*/
CREATE TABLE #data (FRow int DEFAULT 0 NULL, FSHIInterId int NULL, FIcmoBillNo nvarchar(1000) NULL,
 FBDate nvarchar(1000) NULL, FEDate nvarchar(1000) NULL, FIcmoRptBillNo varchar(255) NULL,
 FSHISerial int NULL, FItemId int NULL, FNumber varchar(255) NULL, FShortNumber varchar(255) NULL,
 FModel varchar(255) NULL, FItemName nvarchar(255) NULL, FUnit varchar(255) NULL, FUnitCu varchar(255) NULL,
 FQtyDecimal decimal(28,10) DEFAULT 0 NULL, FPriceDecimal decimal(28,10) DEFAULT 0 NULL,
 FPlanBDate datetime NULL, FPlanEDate datetime NULL, FWorkBDate datetime NULL, FWorkEDate datetime NULL,
 FBDateDiff decimal(28,10) NULL, FEDateDiff decimal(28,10) NULL,
 FQtyPlan decimal(28,10) NULL, FAuxQtyPlan decimal(28,10) NULL,
 FQtyFinish decimal(28,10) NULL, FAuxQtyFinish decimal(28,10) NULL,
 FQtyPass decimal(28,10) NULL, FAuxQtyPass decimal(28,10) NULL,
 FPassDiff decimal(28,10) NULL, FAuxPassDiff decimal(28,10) NULL, FPassPer decimal(28,2) NULL,
 FQtyLost decimal(28,10) NULL, FAuxQtyLost decimal(28,10) NULL, FLostPer decimal(28,2) NULL,
 FQtyBack decimal(28,10) NULL, FAuxQtyBack decimal(28,10) NULL,
 FQtyBackPass decimal(28,10) NULL, FAuxQtyBackPass decimal(28,10) NULL,
 FQtyScrap decimal(28,10) NULL, FAuxQtyScrap decimal(28,10) NULL,
 FQtyForItem decimal(28,10) NULL, FAuxQtyForItem decimal(28,10) NULL, FScrapPer decimal(28,2) NULL,
 FFinishTime decimal(28,2) NULL, FReadyTime decimal(28,2) NULL, FPowerCutTime decimal(28,2) NULL,
 FFixTime decimal(28,2) NULL, FWaitItemTime decimal(28,2) NULL, FWaitToolTime decimal(28,2) NULL,
 FUsePer decimal(28,2) NULL, FDeptId int NULL, FDeptName nvarchar(1000) NULL, FTeamId int NULL,
 FTeamName nvarchar(1000) NULL, FMachineId int NULL, FMachineName nvarchar(1000) NULL,
 FWorkerId int NULL, FWorkerName nvarchar(1000) NULL, FSumSort int NULL, FSortFld nvarchar(1000) NULL)
-- the lines of the completion reports of task orders
INSERT INTO #data (FSHIInterId, FIcmoBillNo, FBDate, FEDate, FIcmoRptBillNo, FSHISerial, FItemId,
 FPlanBDate, FPlanEDate, FWorkBDate, FWorkEDate, FBDateDiff, FEDateDiff, FQtyPlan, FAuxQtyPlan,
 FQtyFinish, FAuxQtyFinish, FQtyPass, FAuxQtyPass, FQtyLost, FAuxQtyLost, FQtyScrap, FAuxQtyScrap,
 FQtyForItem, FAuxQtyForItem, FQtyBack, FAuxQtyBack, FQtyBackPass, FAuxQtyBackPass,
 FPassPer, FLostPer, FScrapPer, FFinishTime, FReadyTime, FFixTime, FPowerCutTime, FWaitItemTime,
 FWaitToolTime, FUsePer, FDeptId, FTeamId, FMachineId, FWorkerId, FSumSort)
SELECT t1.FInterID, t4.FBillNo, convert(varchar(10), t1.FWorkStartDate, 111),
 convert(varchar(10), t1.FWorkEndDate, 111), t2.FBillNo, t1.FEntryID, t4.FItemID,
 t4.FPlanCommitDate, t4.FPlanFinishDate, t1.FWorkStartDate, t1.FWorkEndDate,
 datediff(dd, t4.FPlanCommitDate, t1.FWorkStartDate), datediff(dd, t4.FPlanFinishDate, t1.FWorkEndDate),
 t4.FQty, t4.FAuxQty, t1.FQtyFinish, t1.FAuxQtyFinish, t1.FQtyPass, t1.FAuxQtyPass,
 t1.FQtyLoss, t1.FAuxQtyLoss, t1.FQtyScrap, t1.FAuxQtyScrap, t1.FQtyForItem, t1.FAuxQtyForItem, 0, 0, 0, 0,
 CASE WHEN isnull(t1.FQtyPass, 0) = 0 OR isnull(t1.FQtyFinish, 0) = 0 THEN 0
  ELSE t1.FQtyPass * 100 / t1.FQtyFinish END,
 CASE WHEN isnull(t1.FQtyLoss, 0) = 0 OR isnull(t1.FQtyFinish, 0) = 0 THEN 0
  ELSE t1.FQtyLoss * 100 / t1.FQtyFinish END,
 CASE WHEN isnull(t1.FQtyScrap, 0) + isnull(t1.FQtyForItem, 0) = 0 OR isnull(t1.FQtyFinish, 0) = 0 THEN 0
  ELSE (isnull(t1.FQtyScrap, 0) + isnull(t1.FQtyForItem, 0)) * 100 / t1.FQtyFinish END,
 round(t1.FBTimeHrWork, 2), round(t1.FBTimeEngPrepare, 2), round(t1.FBTimeEngWork, 2), 0, 0, 0, 0,
 t4.FWorkShop, t1.FTeamId, t1.FDeviceId, t1.FWorkerId, 0
FROM ICMORptEntry t1, ICMORpt t2, ICMO t4 /*{from}*/
WHERE t1.FInterID = t2.FInterID AND t1.FSourceInterID = t4.FInterID AND t1.FSourceTranType = 85
 AND t4.FTranType = 85 AND t2.FStatus > 0
 /*{where}*/
-- common units: the production unit of the base unit's group
UPDATE t0 SET t0.FUnitCu = u.FName,
 t0.FAuxQtyPlan = isnull(t0.FQtyPlan, 0) / isnull(u.FCoefficient, 1),
 t0.FAuxQtyFinish = isnull(t0.FQtyFinish, 0) / isnull(u.FCoefficient, 1),
 t0.FAuxQtyPass = t0.FQtyPass / isnull(u.FCoefficient, 1), t0.FAuxQtyLost = t0.FQtyLost / isnull(u.FCoefficient, 1),
 t0.FAuxQtyBack = t0.FQtyBack / isnull(u.FCoefficient, 1), t0.FAuxQtyBackPass = t0.FQtyBackPass / isnull(u.FCoefficient, 1),
 t0.FAuxQtyScrap = t0.FQtyScrap / isnull(u.FCoefficient, 1), t0.FAuxQtyForItem = t0.FQtyForItem / isnull(u.FCoefficient, 1)
 FROM #data t0 INNER JOIN t_ICItem i ON i.FItemID = t0.FItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FProductUnitID
-- names
UPDATE t0 SET t0.FDeptName = d.FName FROM #data t0 INNER JOIN t_Department d ON d.FItemID = t0.FDeptId
UPDATE t0 SET t0.FTeamName = m.FName FROM #data t0 INNER JOIN t_SubMessage m ON m.FInterID = t0.FTeamId AND m.FTypeID = 62
UPDATE t0 SET t0.FMachineName = r.FName FROM #data t0 INNER JOIN t_Resource r ON r.FInterID = t0.FMachineId
UPDATE t0 SET t0.FWorkerName = e.FName FROM #data t0 INNER JOIN t_Emp e ON e.FItemID = t0.FWorkerId
-- item data of the lines
UPDATE t0 SET t0.FItemName = i.FName, t0.FNumber = i.FNumber, t0.FShortNumber = i.FShortNumber,
 t0.FModel = isnull(i.FModel, ''), t0.FUnit = u.FName, t0.FQtyDecimal = i.FQtyDecimal,
 t0.FPriceDecimal = i.FPriceDecimal
 FROM #data t0 INNER JOIN t_ICItem i ON i.FItemID = t0.FItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FUnitID
 WHERE t0.FSumSort = 0
-- the detail rows' grouping value, then one subtotal per item and value (NULL a value of its own)
UPDATE #data SET FSortFld = CASE @iGroup WHEN 0 THEN FBDate WHEN 1 THEN FEDate WHEN 2 THEN FIcmoBillNo
 WHEN 3 THEN FDeptName WHEN 4 THEN FTeamName WHEN 5 THEN FMachineName WHEN 6 THEN FWorkerName END
 WHERE FSumSort = 0
INSERT INTO #data (FSortFld, FItemId, FUnitCu, FQtyPlan, FAuxQtyPlan, FQtyFinish, FAuxQtyFinish,
 FQtyPass, FAuxQtyPass, FQtyLost, FAuxQtyLost, FQtyBack, FAuxQtyBack, FQtyBackPass, FAuxQtyBackPass,
 FQtyScrap, FAuxQtyScrap, FQtyForItem, FAuxQtyForItem, FFinishTime, FReadyTime, FPowerCutTime,
 FFixTime, FWaitItemTime, FWaitToolTime, FPassDiff, FAuxPassDiff, FSumSort)
SELECT isnull(FSortFld, '') + '(' + /*{label}*/'小计' + ')', FItemId, min(isnull(FUnitCu, '')),
 CASE WHEN @iGroup = 2 THEN min(isnull(FQtyPlan, 0)) END, CASE WHEN @iGroup = 2 THEN min(isnull(FAuxQtyPlan, 0)) END,
 sum(isnull(FQtyFinish, 0)), sum(isnull(FAuxQtyFinish, 0)), sum(isnull(FQtyPass, 0)), sum(isnull(FAuxQtyPass, 0)),
 sum(isnull(FQtyLost, 0)), sum(isnull(FAuxQtyLost, 0)), sum(isnull(FQtyBack, 0)), sum(isnull(FAuxQtyBack, 0)),
 sum(isnull(FQtyBackPass, 0)), sum(isnull(FAuxQtyBackPass, 0)), sum(isnull(FQtyScrap, 0)),
 sum(isnull(FAuxQtyScrap, 0)), sum(isnull(FQtyForItem, 0)), sum(isnull(FAuxQtyForItem, 0)),
 sum(isnull(FFinishTime, 0)), sum(isnull(FReadyTime, 0)), sum(isnull(FPowerCutTime, 0)), sum(isnull(FFixTime, 0)),
 sum(isnull(FWaitItemTime, 0)), sum(isnull(FWaitToolTime, 0)),
 sum(isnull(FQtyFinish, 0)) - sum(isnull(FQtyPass, 0)), sum(isnull(FAuxQtyFinish, 0)) - sum(isnull(FAuxQtyPass, 0)), 101
FROM #data WHERE FSumSort = 0
GROUP BY FItemId, FSortFld
-- the total row of the hours, labelled in both code columns
INSERT INTO #data (FNumber, FShortNumber, FFinishTime, FReadyTime, FPowerCutTime, FFixTime,
 FWaitItemTime, FWaitToolTime, FSumSort)
SELECT /*{label}*/'总计', /*{label}*/'总计', sum(isnull(FFinishTime, 0)), sum(isnull(FReadyTime, 0)),
 sum(isnull(FPowerCutTime, 0)), sum(isnull(FFixTime, 0)), sum(isnull(FWaitItemTime, 0)),
 sum(isnull(FWaitToolTime, 0)), 100
FROM #data WHERE FSumSort = 101
-- the use rate of the labour hours among all hours
UPDATE #data SET FUsePer = round(isnull(FFinishTime, 0) * 100 / (isnull(FFinishTime, 0) + isnull(FReadyTime, 0)
 + isnull(FPowerCutTime, 0) + isnull(FFixTime, 0) + isnull(FWaitItemTime, 0) + isnull(FWaitToolTime, 0)), 2)
 WHERE isnull(FFinishTime, 0) <> 0
-- item data of the subtotal rows, and their grouping text
UPDATE t0 SET t0.FItemName = i.FName, t0.FNumber = i.FNumber, t0.FShortNumber = i.FShortNumber,
 t0.FModel = isnull(i.FModel, ''), t0.FUnit = u.FName, t0.FQtyDecimal = i.FQtyDecimal,
 t0.FPriceDecimal = i.FPriceDecimal
 FROM #data t0 INNER JOIN t_ICItem i ON i.FItemID = t0.FItemId
 INNER JOIN t_MeasureUnit u ON u.FUnitGroupID = i.FUnitGroupID AND u.FMeasureUnitID = i.FUnitID
 WHERE t0.FSumSort = 101
UPDATE #data SET
 FBDate = CASE WHEN @iGroup = 0 THEN FItemName + '+' + FSortFld ELSE FBDate END,
 FEDate = CASE WHEN @iGroup = 1 THEN FItemName + '+' + FSortFld ELSE FEDate END,
 FIcmoBillNo = CASE WHEN @iGroup = 2 THEN FItemName + '+' + FSortFld ELSE FIcmoBillNo END,
 FDeptName = CASE WHEN @iGroup = 3 THEN FItemName + '+' + FSortFld ELSE FDeptName END,
 FTeamName = CASE WHEN @iGroup = 4 THEN FItemName + '+' + FSortFld ELSE FTeamName END,
 FMachineName = CASE WHEN @iGroup = 5 THEN FItemName + '+' + FSortFld ELSE FMachineName END,
 FWorkerName = CASE WHEN @iGroup = 6 THEN FItemName + '+' + FSortFld ELSE FWorkerName END
 WHERE FSumSort = 101
-- rates of the subtotal and total rows
UPDATE #data SET
 FPassPer = CASE WHEN isnull(FQtyPass, 0) = 0 OR isnull(FQtyFinish, 0) = 0 THEN 0 ELSE round(FQtyPass * 100 / FQtyFinish, 2) END,
 FLostPer = CASE WHEN isnull(FQtyLost, 0) = 0 OR isnull(FQtyFinish, 0) = 0 THEN 0 ELSE round(FQtyLost * 100 / FQtyFinish, 2) END,
 FScrapPer = CASE WHEN isnull(FQtyScrap, 0) + isnull(FQtyForItem, 0) = 0 OR isnull(FQtyFinish, 0) = 0 THEN 0
  ELSE round((isnull(FQtyScrap, 0) + isnull(FQtyForItem, 0)) * 100 / FQtyFinish, 2) END
 WHERE FSumSort > 0
-- the lines rounded to their item's precision, each figure from the exact values
UPDATE #data SET FLostPer = round(FLostPer, 2), FPassPer = round(FPassPer, 2), FScrapPer = round(FScrapPer, 2),
 FUsePer = round(FUsePer, 2),
 FQtyPlan = round(FQtyPlan, FQtyDecimal), FAuxQtyPlan = round(FAuxQtyPlan, FQtyDecimal),
 FQtyFinish = round(FQtyFinish, FQtyDecimal), FAuxQtyFinish = round(FAuxQtyFinish, FQtyDecimal),
 FQtyPass = round(FQtyPass, FQtyDecimal), FAuxQtyPass = round(FAuxQtyPass, FQtyDecimal),
 FQtyLost = round(FQtyLost, FQtyDecimal), FAuxQtyLost = round(FAuxQtyLost, FQtyDecimal),
 FQtyBack = round(FQtyBack, FQtyDecimal), FAuxQtyBack = round(FAuxQtyBack, FQtyDecimal),
 FQtyBackPass = round(FQtyBackPass, FQtyDecimal), FAuxQtyBackPass = round(FAuxQtyBackPass, FQtyDecimal),
 FQtyScrap = round(FQtyScrap, FQtyDecimal), FAuxQtyScrap = round(FAuxQtyScrap, FQtyDecimal),
 FQtyForItem = round(FQtyForItem, FQtyDecimal), FAuxQtyForItem = round(FAuxQtyForItem, FQtyDecimal),
 FPassDiff = round(isnull(FQtyFinish, 0) - isnull(FQtyPass, 0), FQtyDecimal),
 FAuxPassDiff = round(isnull(FAuxQtyFinish, 0) - isnull(FAuxQtyPass, 0), FQtyDecimal)
 WHERE FSumSort = 0
UPDATE #data SET FRow = CASE WHEN FSumSort = 100 THEN 10 ELSE 0 END
SELECT * FROM #data ORDER BY FRow, FNumber, FSortFld, CASE WHEN @iGroup = 2 THEN NULL ELSE FIcmoBillNo END,
 FIcmoRptBillNo, FSHISerial
DROP TABLE #data
