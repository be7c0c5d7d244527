-- Task-order execution summary: the pieces of Rpt405's script set. The selected task orders
-- (FRowKind 0) and subcontract order lines (FRowKind 1) go to #DATA2, one report row each to
-- #DATA, whose quantities are split into normal (LX1, LX4, LX6), rework (LX2) and subcontract
-- work; LX3 orders stay out. As it stands the file is the detail set's "SELECT" piece on all
-- orders.
-- What the report fills in:
--   /*{name}*/          a slot: checkItem, checkState, checkDate (conditions on the task
--                       order v1, its product t1 and workshop t2), checkSubItem, checkSubState,
--                       checkSubDate (on the subcontract order v1, its line u1, product t1),
--                       levelSql (the category levels into #ItemLevel), groupColumns,
--                       groupSelect, shopSelect, levelJoin (the grouping columns),
--                       dataIndex (the index on #data), units (the common-unit statements),
--                       sums (merge, units, subtotal and total rows), onlySum, order,
--                       dropLevels (drops #ItemLevel)
--   /*{label}*/'text'   a text shown in the rows, in the user's language
--   --{part VALUE}      the piece of the set: select, append-detail, endsel-detail (the set
--                       without grouping), endsel (the grouped sets)
--{part select}
SET NOCOUNT ON
-- the selected orders: task orders, and subcontract order lines (FEntryID); a task order
-- also keeps the figures of its own that the report rows take (FBillNo to FAuxQtyScrap), so
-- that the task orders are read once
Create Table #DATA2(FItemID int null,FPlanBillID int null,FEntryID int null,
 FPlanType varchar(255) null,FDeptID int null,FDeptType int default(0) null,
 FDeptNumber varchar(355) default('') null,FDeptShortNumber varchar(355) default('') null,
 FDeptName varchar(355) default('') null,FPlanQty decimal(28,10) default(0) null,
 FNormalQty decimal(28,10) default(0) null,FBackQty decimal(28,10) default(0) null,
 FHelpQty decimal(28,10) default(0) null,FAmountQty decimal(28,10) default(0) null,
 FBillNo varchar(355) null,FTranType int null,FType int null,FWorkShop int null,
 FQty decimal(28,10) null,FAuxQty decimal(28,10) null,FQtyFinish decimal(28,10) null,
 FAuxQtyFinish decimal(28,10) null,FStockQty decimal(28,10) null,
 FAuxStockQty decimal(28,10) null,FQtyLost decimal(28,10) null,
 FAuxQtyLost decimal(28,10) null,FQtyScrap decimal(28,10) null,
 FQtyForItem decimal(28,10) null,FAuxQtyScrap decimal(28,10) null)
select FId,FInterId into #data5 from t_SubMessage where FTypeId=243
-- task orders; one without a workshop stays, under the fallback name
insert into #DATA2(FItemID,FPlanBillID,FPlanType,FPlanQty,FDeptID,FDeptType,FDeptName,
 FBillNo,FTranType,FType,FWorkShop,FQty,FAuxQty,FQtyFinish,FAuxQtyFinish,FStockQty,
 FAuxStockQty,FQtyLost,FAuxQtyLost,FQtyScrap,FQtyForItem,FAuxQtyScrap)
 select v1.FItemID,v1.FInterID,t5.FID,round(v1.FQty,t1.FQtyDecimal),v1.FWorkShop,0,
 '#0#'+isnull(t2.FName,/*{label}*/'其他车间'),
 v1.FBillNo,v1.FTranType,v1.FType,v1.FWorkShop,v1.FQty,v1.FAuxQty,v1.FQtyFinish,
 v1.FAuxQtyFinish,v1.FStockQty,v1.FAuxStockQty,v1.FQtyLost,v1.FAuxQtyLost,v1.FQtyScrap,
 v1.FQtyForItem,v1.FAuxQtyScrap
 from ICMO v1 inner join #data5 t5 on v1.FType=t5.FInterID
 inner join t_ICItem t1 on v1.FItemID=t1.FItemID
 left join t_DepartMent t2 on v1.FWorkShop=t2.FItemID
 where v1.FType not in (select FInterId from t_SubMessage where upper(FID)='LX3' and FTypeId=243)
 /*{checkItem}*/ /*{checkState}*/ /*{checkDate}*/
-- subcontract order lines
insert into #DATA2(FItemID,FPlanBillID,FEntryID,FPlanType,FPlanQty,FDeptID,FDeptType,FDeptName)
 select u1.FItemID,v1.FInterID,u1.FEntryID,'SubC',round(u1.FQty,t1.FQtyDecimal),v1.FSupplyId,1,
 '#0#'+isnull(t2.FName,/*{label}*/'其他车间')
 from ICSubContract v1 inner join ICSubContractEntry u1 on v1.FInterID=u1.FInterID
 inner join t_ICItem t1 on u1.FItemID=t1.FItemID
 left join t_Supplier t2 on v1.FSupplyID=t2.FItemID
 where v1.FCancelLation = 0 /*{checkSubItem}*/ /*{checkSubState}*/ /*{checkSubDate}*/
/*{levelSql}*/
-- the report rows: grouping columns, then the shared columns; FRowKind 0 task order, 1
-- subcontract line (FEntryId); FSeq tells every row apart
CREATE TABLE #DATA(FRow int,/*{groupColumns}*/
 FNumber varchar(355) null,FInterId int null,FItemId int null,FBillNo varchar(355) null,
 FShortNumber varchar(355) null,FName varchar(355) null,FModel varchar(355) null,
 FUnitName varchar(355) null,FUnitNameCu varchar(355) null,FQtyDecimal smallint null,
 FPriceDecimal smallint null,FPlanQty decimal(28,10) default(0) null,
 FPlanQtyCu decimal(28,10) default(0) null,
 FNormalPlanQty decimal(28,10) default(0) null,FBackPlanQty decimal(28,10) default(0) null,
 FHelpPlanQty decimal(28,10) default(0) null,FNormalPlanQtyCu decimal(28,10) default(0) null,
 FBackPlanQtyCu decimal(28,10) default(0) null,FHelpPlanQtyCu decimal(28,10) default(0) null,
 FNormalFinishQty decimal(28,10) default(0) null,FBackFinishQty decimal(28,10) default(0) null,
 FHelpFinishQty decimal(28,10) default(0) null,FNormalFinishQtyCu decimal(28,10) default(0) null,
 FBackFinishQtyCu decimal(28,10) default(0) null,FHelpFinishQtyCu decimal(28,10) default(0) null,
 FNormalInQty decimal(28,10) default(0) null,FBackInQty decimal(28,10) default(0) null,
 FHelpInQty decimal(28,10) default(0) null,FNormalInQtyCu decimal(28,10) default(0) null,
 FBackInQtyCu decimal(28,10) default(0) null,FHelpInQtyCu decimal(28,10) default(0) null,
 FNormalLostQty decimal(28,10) default(0) null,FBackLostQty decimal(28,10) default(0) null,
 FHelpLostQty decimal(28,10) default(0) null,FNormalLostQtyCu decimal(28,10) default(0) null,
 FBackLostQtyCu decimal(28,10) default(0) null,FHelpLostQtyCu decimal(28,10) default(0) null,
 FNormalScrapQty decimal(28,10) default(0) null,FBackScrapQty decimal(28,10) default(0) null,
 FHelpScrapQty decimal(28,10) default(0) null,FNormalScrapQtyCu decimal(28,10) default(0) null,
 FBackScrapQtyCu decimal(28,10) default(0) null,FHelpScrapQtyCu decimal(28,10) default(0) null,
 FSumSort smallint not null Default(0),FRowKind smallint not null default(0),
 FEntryId int null,FSeq int identity(1,1))
/*{dataIndex}*/
-- one row per task order (its figures as kept in #DATA2)
INSERT INTO #DATA SELECT 0,/*{groupSelect}*/t1.FNumber,i1.FPlanBillID,i1.FItemId,i1.FBillNo,'','','','','',
 t1.FQtyDecimal,t1.FPriceDecimal,i1.FQty,i1.FAuxQty,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
 0,0,0,0,0,0,0,0,0,0,0,0,0,0,null
 from #DATA2 i1 inner join t_ICItem t1 on i1.FItemID=t1.FItemID
 inner join #data5 t5 on i1.Ftype=t5.FInterId
 left join t_DepartMent t2 on i1.FWorkShop=t2.FItemID /*{levelJoin}*/
 where i1.FDeptType=0 and (i1.FTrantype=85 or i1.FTrantype=571)
-- one row per subcontract order line, however alike two lines are
INSERT INTO #DATA SELECT 0,/*{groupSelect}*/t1.FNumber,i1.FInterId,i1.FItemId,h1.FBillNo,'','','','','',
 t1.FQtyDecimal,t1.FPriceDecimal,i1.FQty,i1.FAuxQty,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
 0,0,0,0,0,0,0,0,0,0,0,0,0,1,i1.FEntryID
 from ICSubContractEntry i1 inner join ICSubContract h1 on i1.FInterID=h1.FInterID
 inner join t_ICItem t1 on i1.FItemID=t1.FItemID
 inner join #DATA2 d2 on d2.FDeptType=1 and d2.FPlanBillID=i1.FInterID and d2.FEntryID=i1.FEntryID
 left join t_Supplier t2 on h1.FSupplyId=t2.FItemID /*{levelJoin}*/
------物料名称等
update t1 set t1.FName=t2.FName,t1.FShortNumber=t2.FShortNumber,t1.FModel=isnull(t2.FModel,''),
 t1.FQtyDecimal=t2.FQtyDecimal,t1.FPriceDecimal=t2.FPriceDecimal,t1.FUnitName=t3.FName
 from #DATA t1,t_ICItem t2,t_MeasureUnit t3
 where t1.FItemId=t2.FItemId AND t2.FUnitid=t3.FMeasureUnitId AND t2.FUnitGroupID=t3.FUnitGroupID
------普通任务单 (task-order rows only)
update d1 set d1.FNormalPlanQty=isnull(round(i1.FQty,d1.FQtyDecimal),0),
 d1.FNormalPlanQtyCu=isnull(round(i1.FAuxQty,d1.FQtyDecimal),0),
 d1.FNormalFinishQty=isnull(round(i1.FQtyFinish,d1.FQtyDecimal),0),
 d1.FNormalFinishQtyCu=isnull(round(i1.FAuxQtyFinish,d1.FQtyDecimal),0),
 d1.FNormalInQty=isnull(round(i1.FStockQty,d1.FQtyDecimal),0),
 d1.FNormalInQtyCu=isnull(round(i1.FAuxStockQty,d1.FQtyDecimal),0),
 d1.FNormalLostQty=isnull(round(i1.FQtyLost,d1.FQtyDecimal),0),
 d1.FNormalLostQtyCu=isnull(round(i1.FAuxQtyLost,d1.FQtyDecimal),0),
 d1.FNormalScrapQty=isnull(round(isnull(i1.FQtyScrap,0)+isnull(i1.FQtyForItem,0),d1.FQtyDecimal),0),
 d1.FNormalScrapQtyCu=isnull(round(i1.FAuxQtyScrap,d1.FQtyDecimal),0)
 from #data d1,#DATA2 i1,#data5 t5
 where d1.FRowKind=0 And i1.FDeptType=0 And i1.FItemID=d1.FItemID And i1.FPlanBillID=d1.FInterId
 And i1.Ftype=t5.FInterId and t5.Fid in ('LX1','LX4','LX6')
------返工任务单 (task-order rows only)
update d1 set d1.FBackPlanQty=isnull(round(i1.FQty,d1.FQtyDecimal),0),
 d1.FBackPlanQtyCu=isnull(round(i1.FAuxQty,d1.FQtyDecimal),0),
 d1.FBackFinishQty=isnull(round(i1.FQtyFinish,d1.FQtyDecimal),0),
 d1.FBackFinishQtyCu=isnull(round(i1.FAuxQtyFinish,d1.FQtyDecimal),0),
 d1.FBackInQty=isnull(round(i1.FStockQty,d1.FQtyDecimal),0),
 d1.FBackInQtyCu=isnull(round(i1.FAuxStockQty,d1.FQtyDecimal),0),
 d1.FBackLostQty=isnull(round(i1.FQtyLost,d1.FQtyDecimal),0),
 d1.FBackLostQtyCu=isnull(round(i1.FAuxQtyLost,d1.FQtyDecimal),0),
 d1.FBackScrapQty=isnull(round(isnull(i1.FQtyScrap,0)+isnull(i1.FQtyForItem,0),d1.FQtyDecimal),0),
 d1.FBackScrapQtyCu=isnull(round(i1.FAuxQtyScrap,d1.FQtyDecimal),0)
 from #data d1,#DATA2 i1,#data5 t5
 where d1.FRowKind=0 And i1.FDeptType=0 And i1.FItemID=d1.FItemID And i1.FPlanBillID=d1.FInterId
 And i1.Ftype=t5.FInterId and t5.Fid='LX2'
------委外加工任务单 (subcontract rows only, each from its own line)
update d1 set d1.FHelpPlanQty=isnull(round(i1.FQty,d1.FQtyDecimal),0),
 d1.FHelpPlanQtyCu=isnull(round(i1.FAuxQty,d1.FQtyDecimal),0),
 d1.FHelpFinishQty=0,d1.FHelpFinishQtyCu=0,
 d1.FHelpInQty=isnull(round(i1.FStockQty,d1.FQtyDecimal),0),
 d1.FHelpInQtyCu=isnull(round(i1.FAuxStockQty,d1.FQtyDecimal),0),
 d1.FHelpLostQty=0,d1.FHelpLostQtyCu=0,d1.FHelpScrapQty=0,d1.FHelpScrapQtyCu=0
 from #data d1,ICSubContractEntry i1
 where d1.FRowKind=1 And i1.FItemID=d1.FItemID And i1.FInterId=d1.FInterId
 And i1.FEntryID=d1.FEntryId
--{part append-detail}
/*
/*{units}*/
----------汇总数据，按照物料+任务单类型
Select * into #data3 from #data
Truncate table #data
insert into #data(FNumber,FName,FItemId,FShortNumber,FModel,FUnitName,FUnitNameCu,
 FPlanQty,FPlanQtyCu,FNormalPlanQty,FBackPlanQty,FHelpPlanQty,FNormalPlanQtyCu,FBackPlanQtyCu,
 FHelpPlanQtyCu,FNormalFinishQty,FBackFinishQty,FHelpFinishQty,FNormalFinishQtyCu,
 FBackFinishQtyCu,FHelpFinishQtyCu,FNormalInQty,FBackInQty,FHelpInQty,FNormalInQtyCu,
 FBackInQtyCu,FHelpInQtyCu,FNormalLostQty,FBackLostQty,FHelpLostQty,FNormalLostQtyCu,
 FBackLostQtyCu,FHelpLostQtyCu,FNormalScrapQty,FBackScrapQty,FHelpScrapQty,FNormalScrapQtyCu,
 FBackScrapQtyCu,FHelpScrapQtyCu)
 select FNumber,FName,FItemId,FShortNumber,FModel,FUnitName,FUnitNameCu,
 sum(isnull(FPlanQty,0)),sum(isnull(FPlanQtyCu,0)),sum(isnull(FNormalPlanQty,0)),
 sum(isnull(FBackPlanQty,0)),sum(isnull(FHelpPlanQty,0)),sum(isnull(FNormalPlanQtyCu,0)),
 sum(isnull(FBackPlanQtyCu,0)),sum(isnull(FHelpPlanQtyCu,0)),sum(isnull(FNormalFinishQty,0)),
 sum(isnull(FBackFinishQty,0)),sum(isnull(FHelpFinishQty,0)),sum(isnull(FNormalFinishQtyCu,0)),
 sum(isnull(FBackFinishQtyCu,0)),sum(isnull(FHelpFinishQtyCu,0)),sum(isnull(FNormalInQty,0)),
 sum(isnull(FBackInQty,0)),sum(isnull(FHelpInQty,0)),sum(isnull(FNormalInQtyCu,0)),
 sum(isnull(FBackInQtyCu,0)),sum(isnull(FHelpInQtyCu,0)),sum(isnull(FNormalLostQty,0)),
 sum(isnull(FBackLostQty,0)),sum(isnull(FHelpLostQty,0)),sum(isnull(FNormalLostQtyCu,0)),
 sum(isnull(FBackLostQtyCu,0)),sum(isnull(FHelpLostQtyCu,0)),sum(isnull(FNormalScrapQty,0)),
 sum(isnull(FBackScrapQty,0)),sum(isnull(FHelpScrapQty,0)),sum(isnull(FNormalScrapQtyCu,0)),
 sum(isnull(FBackScrapQtyCu,0)),sum(isnull(FHelpScrapQtyCu,0))
 from #data3
 group by FNumber,FName,FItemId,FShortNumber,FModel,FUnitName,FUnitNameCu
*/
--{part endsel-detail}
/*
SELECT * FROM #DATA /*{onlySum}*/ order by FName
DROP TABLE #DATA
Drop TAble #DATA2
Drop TAble #DATA5
Drop TAble #DATA4
drop table #data3
*/
--{part endsel}
/*
/*{sums}*/
SELECT * FROM #DATA /*{onlySum}*/ /*{order}*/
DROP TABLE #DATA
DROP TABLE #DATA3
Drop TAble #DATA4
Drop TAble #DATA5
Drop TAble #DATA2
/*{dropLevels}*/
*/
--{end}
