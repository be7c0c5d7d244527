#include "reports/materialplan/Rpt409Batch.h"

#include "core/MMTS.h"
#include "core/MRpt.h"

namespace {

constexpr const char* CRLF = "\r\n";

// Joins lines, each ending with CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += CRLF;
    }
    return text;
}

// The seven quantities of an order row, summed.
const char* const kSevenSums =
    "sum(FPlanQty),sum(FProInQty),sum(FLeaveQty),sum(FChildNeedQty),sum(FChildOutQty),"
    "sum(FChildDiscardQty),sum(FChildWIPQty)";
const char* const kSevenColumns = "FPlanQty,FProInQty,FLeaveQty,FChildNeedQty,FChildOutQty,"
                                  "FChildDiscardQty,FChildWIPQty";
const char* const kFourSums =
    "sum(FChildNeedQty),sum(FChildOutQty),sum(FChildDiscardQty),sum(FChildWIPQty)";
const char* const kFourColumns = "FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty";

} // namespace

std::string Rpt409Batch::Label(const std::string& text) {
    return "'" + SqlQuote(LocalizeText(text, 0)) + "'";
}

bool Rpt409Batch::IsSubcontract(const std::string& subId) {
    return UpperAscii(subId) == UpperAscii("subc");
}

std::string Rpt409Batch::BuildSql(const std::string& subId) const {
    if (IsSubcontract(subId)) {
        return BuildSqlCreateTablesSubc() + BuildSqlOrdersSubc() + BuildSqlPlanLinesSubc() +
               BuildSqlOrderSumsSubc() + BuildSqlDeptSumsSubc() + BuildSqlNamesSubc() +
               BuildSqlFinishSubc();
    }
    return BuildSqlCreateTables() + BuildSqlOrders() + BuildSqlPlanLines() + BuildSqlOrderSums() +
           BuildSqlDeptSums() + BuildSqlNames() + BuildSqlFinish();
}

int Rpt409Batch::GroupingChoice() const {
    // Read as the criterion stands; text that is no number fails the run.
    const double value = m_in.cobSum.ToDouble();
    if (value == 0) {
        return 0;
    }
    if (value == 1) {
        return 1;
    }
    return 2;
}

// --- Tables -------------------------------------------------------------------------------

std::string Rpt409Batch::CreateData(bool subc) {
    std::string entry = subc ? "FOrderEntryID varchar(355) NULL," : "";
    return Lines({
        "CREATE TABLE #DATA (FRow int DEFAULT 0," + entry +
            "FDeptID int NULL,FDeptNumber varchar(355) NULL,FDeptName varchar(355) NULL,",
        " FDeptType smallint DEFAULT 0 NULL,FICMOInterID int NULL,FICMOBillNo varchar(355) NULL,",
        " FBillNo varchar(355) NULL,FPosPlace varchar(1000) NULL,FItemId int NULL,FChildItemId int "
        "NULL,",
        " FNumber varchar(355) NULL,FShortNumber varchar(355) NULL,FName varchar(355) NULL,",
        " FModel varchar(355) NULL,FUnitName varchar(355) NULL,FProQtyDecimal smallint NULL,",
        " FPriceDecimal smallint NULL,FBillInterID int NULL,FStatus varchar(30) NULL,",
        " FSuspend varchar(30) NULL,FPlanQty decimal(28,10) DEFAULT 0 NULL,",
        " FProInQty decimal(28,10) DEFAULT 0 NULL,FLeaveQty decimal(28,10) DEFAULT 0 NULL,",
        " FQtyDecimal int DEFAULT 2 NULL,FChildNumber varchar(355) NULL,",
        " FChildShortNumber varchar(355) NULL,FChildName varchar(355) NULL,",
        " FChildModel varchar(355) NULL,FChildUnitName varchar(355) NULL,",
        " FChildNeedQty decimal(28,10) DEFAULT 0 NULL,FChildOutQty decimal(28,10) DEFAULT 0 NULL,",
        " FChildDiscardQty decimal(28,10) DEFAULT 0 NULL,FChildWIPQty decimal(28,10) DEFAULT 0 "
        "NULL,",
        " FUnitNameCu varchar(355) NULL,FPlanQtyCu decimal(28,10) DEFAULT 0 NULL,",
        " FProInQtyCu decimal(28,10) DEFAULT 0 NULL,FLeaveQtyCu decimal(28,10) DEFAULT 0 NULL,",
        " FChildUnitNameCu varchar(355) NULL,FChildNeedQtyCu decimal(28,10) DEFAULT 0 NULL,",
        " FChildOutQtyCu decimal(28,10) DEFAULT 0 NULL,FChildDiscardQtyCu decimal(28,10) DEFAULT 0 "
        "NULL,",
        " FChildWIPQtyCu decimal(28,10) DEFAULT 0 NULL,FSumSort smallint NOT NULL DEFAULT 0,",
        " FInterID int NOT NULL DEFAULT 0,FTranType int NOT NULL DEFAULT 88)",
    });
}

std::string Rpt409Batch::BuildSqlCreateTables() const {
    return Lines({
               "SET NOCOUNT ON",
               "-- the orders that meet the criteria, one row per order and side",
               "CREATE TABLE #DATA2 (FIndex int IDENTITY(1,1),FICMOInterID int NULL,",
               " FICMONumber varchar(355) NULL,FDeptID int NULL,FSupplyID int NULL,",
               " FDeptType smallint DEFAULT 0 NULL,FType varchar(255) NULL,FTypeName varchar(355) "
               "NULL,",
               " FStatus smallint NULL,FSuspend smallint NULL,FItemID int NULL,",
               " FPlanQty decimal(28,10) DEFAULT 0 NULL,FProInQty decimal(28,10) DEFAULT 0 NULL,",
               " FLeaveQty decimal(28,10) DEFAULT 0 NULL)",
               "-- the report rows",
           }) +
           CreateData(false);
}

std::string Rpt409Batch::BuildSqlCreateTablesSubc() const {
    return Lines({
               "SET NOCOUNT ON",
               "-- the subcontract order lines that meet the criteria",
               "CREATE TABLE #DATA2 (FIndex int IDENTITY(1,1),FOrderEntryID varchar(355) NULL,",
               " FICMOInterID int NULL,FICMONumber varchar(355) NULL,FDeptID int NULL,",
               " FSupplyID int NULL,FDeptType smallint DEFAULT 0 NULL,FType varchar(255) NULL,",
               " FTypeName varchar(355) NULL,FStatus smallint NULL,FSuspend smallint NULL,",
               " FItemID int NULL,FPlanQty decimal(28,10) DEFAULT 0 NULL,",
               " FProInQty decimal(28,10) DEFAULT 0 NULL,FLeaveQty decimal(28,10) DEFAULT 0 NULL)",
               "-- the report rows",
           }) +
           CreateData(true);
}

// --- Orders -------------------------------------------------------------------------------

std::string Rpt409Batch::BuildSqlOrders() const {
    auto side = [](const std::string& deptType, const std::string& deptField,
                   const std::string& deptTable, const std::string& deptJoin,
                   const std::string& where) {
        return Lines({
            "SELECT v1.FInterID AS FICMOInterID,v1.FBillNo AS FICMONumber,v1.FItemID,",
            " round(v1.FQty,t1.FQtyDecimal) AS FPlanQty," + deptType + " AS FDeptType," +
                deptField + " AS FDeptID,",
            " t5.FID AS FType,t5.FName AS FTypeName,v1.FStatus,v1.FSuspend,",
            " v1.FStockQty AS FProInQty,(v1.FQty-v1.FStockQty) AS FLeaveQty",
            "FROM ICMO v1,t_ICItem t1," + deptTable + " t2,t_WorkType t3,t_Submessage t5",
            "WHERE v1.FItemID = t1.FItemID AND " + deptJoin +
                " AND v1.FWorkTypeId=t3.FInterId AND v1.FType = t5.FInterID AND t5.FTypeID = 243",
            where,
        });
    };
    return Lines({
               "-- the chosen task orders: under their workshop and under their processing unit",
               "INSERT INTO #DATA2 (FICMOInterID,FICMONumber,FItemID,FPlanQty,FDeptType,FDeptID,",
               " FType,FTypeName,FStatus,FSuspend,FProInQty,FLeaveQty)",
               "SELECT FICMOInterID,FICMONumber,FItemID,FPlanQty,FDeptType,FDeptID,",
               " FType,FTypeName,FStatus,FSuspend,FProInQty,FLeaveQty FROM (",
           }) +
           side("0", "v1.FWorkShop", "t_DepartMent", "v1.FWorkShop = t2.FItemID", m_in.deptWhere) +
           Lines({"UNION"}) +
           side("1", "v1.FSupplyID", "t_Supplier", "v1.FSupplyID= t2.FItemID", m_in.unitWhere) +
           Lines({") v ORDER BY FICMONumber"});
}

std::string Rpt409Batch::BuildSqlOrdersSubc() const {
    return Lines({
        "-- the chosen subcontract orders, one row per order line",
        "INSERT INTO #DATA2 (FICMOInterID,FICMONumber,FItemID,FPlanQty,FDeptType,FOrderEntryID,",
        " FDeptID,FType,FTypeName,FStatus,FSuspend,FProInQty,FLeaveQty)",
        "SELECT v1.FInterID,v1.FBillNo,v2.FItemID,Round(v2.FQty,t1.FQtyDecimal),1,v2.FEntryID,",
        " v1.FSupplyID,t5.FID,t5.FName,v1.FStatus,0,v2.FStockQty,(v2.FQty-v2.FStockQty)",
        "FROM ICSubContract v1,ICSubContractEntry v2,t_ICItem t1,t_Supplier t2,t_Submessage t5",
        "WHERE v1.FInterID=v2.FInterID AND v2.FItemID = t1.FItemID AND v1.FSupplyID = t2.FItemID",
        " AND v1.FInvStyle = t5.FInterID AND t5.FTypeID = 632",
        m_in.unitWhere,
        "ORDER BY v1.FBillNo",
    });
}

// --- Plan lines ---------------------------------------------------------------------------

std::string Rpt409Batch::BuildSqlPlanLines() const {
    return Lines({
        "-- one detail row per ordinary line of the order's material plan",
        // The plan line's entry number rides in FBillInterID until the product quantities are
        // placed; FBillInterID gets its own value later.
        "INSERT INTO #DATA (FDeptID,FDeptType,FICMOInterID,FICMOBillNo,FBillNo,FChildItemID,",
        " FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FInterID,FBillInterID)",
        "SELECT v1.FDeptID,v1.FDeptType,v1.FICMOInterID,v1.FICMONumber,u1.FBillNo,u2.FItemID,",
        " round(u2.FQtyMust,t1.FQtyDecimal),round(u2.FStockQty,t1.FQtyDecimal),",
        " round(u2.FDiscardQty,t1.FQtyDecimal),round(u2.FWIPQty,t1.FQtyDecimal),u1.FInterID,"
        "u2.FEntryID",
        "FROM #DATA2 v1,PPBOM u1,PPBOMEntry u2,t_ICItem t1",
        "WHERE u2.FMaterielType=371 AND v1.FICMOInterID = u1.FICMOInterID AND u1.FInterID = "
        "u2.FInterID AND u2.FItemID = t1.FItemID" +
            m_in.itemWhere,
        "-- the product and its quantities on every detail row",
        "UPDATE t1 SET t1.FItemID=t2.FItemID,t1.FPlanQty=t2.FPlanQty,t1.FProInQty=t2.FProInQty,",
        " t1.FLeaveQty=t2.FLeaveQty",
        "FROM #DATA t1,#DATA2 t2 WHERE t1.FICMOInterID=t2.FICMOInterID",
        "-- orders with more than one detail row and their smallest material",
        "SELECT min(FChildItemID) AS FChildItemID,FICMOInterID INTO #Repdata FROM #DATA",
        "WHERE FSumSort=0 GROUP BY FICMOInterID having count(*)>1",
        "-- the product quantities count once per order: on the row of its smallest material",
        "UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2",
        "WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FChildItemID>t2.FChildItemID",
        "-- ... and on the first of several plan lines of that material",
        "UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2,",
        " (SELECT FICMOInterID,FDeptType,FDeptID,FChildItemID,min(FInterID) AS FInterID FROM #DATA",
        "  WHERE FSumSort=0 GROUP BY FICMOInterID,FDeptType,FDeptID,FChildItemID) t3",
        "WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FChildItemID=t2.FChildItemID",
        " AND t3.FICMOInterID=t1.FICMOInterID AND t3.FDeptType=t1.FDeptType AND "
        "t3.FDeptID=t1.FDeptID",
        " AND t3.FChildItemID=t1.FChildItemID AND t1.FInterID>t3.FInterID",
        "UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2,",
        " (SELECT FICMOInterID,FDeptType,FDeptID,FChildItemID,FInterID,min(FBillInterID) AS "
        "FEntryID",
        "  FROM #DATA WHERE FSumSort=0 GROUP BY FICMOInterID,FDeptType,FDeptID,FChildItemID,"
        "FInterID) t3",
        "WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FChildItemID=t2.FChildItemID",
        " AND t3.FICMOInterID=t1.FICMOInterID AND t3.FDeptType=t1.FDeptType AND "
        "t3.FDeptID=t1.FDeptID",
        " AND t3.FChildItemID=t1.FChildItemID AND t3.FInterID=t1.FInterID",
        " AND t1.FBillInterID>t3.FEntryID",
        "UPDATE #DATA SET FBillInterID=NULL",
    });
}

std::string Rpt409Batch::BuildSqlPlanLinesSubc() const {
    return Lines({
        "-- one detail row per ordinary line of the order line's material plan",
        // The plan line's entry number rides in FBillInterID until the product quantities are
        // placed; FBillInterID gets its own value later.
        "INSERT INTO #DATA (FOrderEntryID,FDeptID,FDeptType,FICMOInterID,FICMOBillNo,FBillNo,",
        " FChildItemID,FChildNeedQty,FChildOutQty,FChildDiscardQty,FChildWIPQty,FInterID,"
        "FBillInterID)",
        "SELECT "
        "v1.FOrderEntryID,v1.FDeptID,v1.FDeptType,v1.FICMOInterID,v1.FICMONumber,u1.FBillNo,",
        " u2.FItemID,round(u2.FQtyMust,t1.FQtyDecimal),round(u2.FStockQty,t1.FQtyDecimal),",
        " round(u2.FDiscardQty,t1.FQtyDecimal),round(u2.FWIPQty,t1.FQtyDecimal),u1.FInterID,"
        "u2.FEntryID",
        "FROM #DATA2 v1,PPBOM u1,PPBOMEntry u2,t_ICItem t1",
        "WHERE u2.FMaterielType=371 AND v1.FICMOInterID = u1.FICMOInterID AND "
        "v1.FOrderEntryID=u1.FOrderEntryID",
        " AND u1.FInterID = u2.FInterID AND u2.FItemID = t1.FItemID" + m_in.itemWhere,
        "-- the line's product and its quantities on every detail row",
        "UPDATE t1 SET t1.FItemID=t2.FItemID,t1.FPlanQty=t2.FPlanQty,t1.FProInQty=t2.FProInQty,",
        " t1.FLeaveQty=t2.FLeaveQty",
        "FROM #DATA t1,#DATA2 t2",
        "WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FOrderEntryID=t2.FOrderEntryID",
        "-- order lines with more than one detail row and their smallest material",
        "SELECT min(FChildItemID) AS FChildItemID,FICMOInterID,FOrderEntryID INTO #Repdata FROM "
        "#DATA",
        "WHERE FSumSort=0 GROUP BY FICMOInterID,FOrderEntryID having count(*)>1",
        "-- the product quantities count once per order line: on the row of its smallest material",
        "UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2",
        "WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FOrderEntryID=t2.FOrderEntryID",
        " AND t1.FChildItemID>t2.FChildItemID",
        "-- ... and on the first of several plan lines of that material",
        "UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2,",
        " (SELECT FICMOInterID,FOrderEntryID,FChildItemID,min(FInterID) AS FInterID FROM #DATA",
        "  WHERE FSumSort=0 GROUP BY FICMOInterID,FOrderEntryID,FChildItemID) t3",
        "WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FOrderEntryID=t2.FOrderEntryID",
        " AND t1.FChildItemID=t2.FChildItemID AND t3.FICMOInterID=t1.FICMOInterID",
        " AND t3.FOrderEntryID=t1.FOrderEntryID AND t3.FChildItemID=t1.FChildItemID",
        " AND t1.FInterID>t3.FInterID",
        "UPDATE t1 SET t1.FPlanQty=0,t1.FLeaveQty=0,t1.FProInQty=0 FROM #DATA t1,#Repdata t2,",
        " (SELECT FICMOInterID,FOrderEntryID,FChildItemID,FInterID,min(FBillInterID) AS FEntryID",
        "  FROM #DATA WHERE FSumSort=0 GROUP BY FICMOInterID,FOrderEntryID,FChildItemID,FInterID) "
        "t3",
        "WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FOrderEntryID=t2.FOrderEntryID",
        " AND t1.FChildItemID=t2.FChildItemID AND t3.FICMOInterID=t1.FICMOInterID",
        " AND t3.FOrderEntryID=t1.FOrderEntryID AND t3.FChildItemID=t1.FChildItemID",
        " AND t3.FInterID=t1.FInterID AND t1.FBillInterID>t3.FEntryID",
        "UPDATE #DATA SET FBillInterID=NULL",
    });
}

// --- Order sums ---------------------------------------------------------------------------

std::string Rpt409Batch::BuildSqlOrderSums() const {
    return Lines({
        "-- order subtotals",
        std::string("INSERT INTO #DATA (FDeptType,FDeptID,FICMOInterID,FItemID,") + kSevenColumns +
            ",FSumSort)",
        std::string("SELECT FDeptType,FDeptID,FICMOInterID,FItemID,") + kSevenSums + ",101",
        "FROM #DATA GROUP BY FDeptType,FDeptID,FICMOInterID,FItemID",
        "UPDATE t1 SET t1.FICMOBillNo=t2.FBillNo FROM #DATA t1,ICMO t2 WHERE "
        "t1.FICMOInterID=t2.FInterID",
        "-- workshop and processing-unit subtotals",
        std::string("INSERT INTO #DATA (FDeptType,FDeptID,") + kSevenColumns + ",FSumSort)",
        std::string("SELECT FDeptType,FDeptID,") + kSevenSums +
            ",110 FROM #DATA WHERE FSumSort=101 GROUP BY FDeptType,FDeptID",
        "-- the total",
        std::string("INSERT INTO #DATA (FDeptType,") + kSevenColumns + ",FSumSort)",
        std::string("SELECT 2,") + kSevenSums + ",100 FROM #DATA WHERE FSumSort=110",
    });
}

std::string Rpt409Batch::BuildSqlOrderSumsSubc() const {
    return Lines({
        "-- order subtotals",
        std::string("INSERT INTO #DATA (FDeptType,FDeptID,FICMOInterID,") + kSevenColumns +
            ",FSumSort)",
        std::string("SELECT FDeptType,FDeptID,FICMOInterID,") + kSevenSums + ",101",
        "FROM #DATA GROUP BY FDeptType,FDeptID,FICMOInterID",
        "UPDATE t1 SET t1.FICMOBillNo=t2.FBillNo FROM #DATA t1,ICSubContract t2 WHERE "
        "t1.FICMOInterID=t2.FInterID",
        "-- order-line subtotals",
        std::string("INSERT INTO #DATA (FDeptType,FDeptID,FICMOInterID,FICMOBillNo,FOrderEntryID,"
                    "FItemID,") +
            kSevenColumns + ",FSumSort)",
        std::string("SELECT FDeptType,FDeptID,FICMOInterID,FICMOBillNo,FOrderEntryID,FItemID,") +
            kSevenSums + ",102",
        "FROM #DATA WHERE FSumSort<>101",
        "GROUP BY FDeptType,FDeptID,FICMOInterID,FICMOBillNo,FOrderEntryID,FItemID",
        "-- processing-unit subtotals",
        std::string("INSERT INTO #DATA (FDeptType,FDeptID,") + kSevenColumns + ",FSumSort)",
        std::string("SELECT FDeptType,FDeptID,") + kSevenSums +
            ",110 FROM #DATA WHERE FSumSort=101 GROUP BY FDeptType,FDeptID",
        "-- the total",
        std::string("INSERT INTO #DATA (FDeptType,") + kSevenColumns + ",FSumSort)",
        std::string("SELECT 2,") + kSevenSums + ",100 FROM #DATA WHERE FSumSort=110",
    });
}

// --- Department material view -------------------------------------------------------------

std::string Rpt409Batch::DeptSums() {
    return Lines({
        "-- the material view: one row per department and material",
        std::string("INSERT INTO #DATA (FRow,FDeptType,FDeptID,FChildItemID,") + kFourColumns + ")",
        std::string("SELECT 1,FDeptType,FDeptID,FChildItemID,") + kFourSums,
        "FROM #DATA WHERE FRow=0 AND FSumSort=0 GROUP BY FDeptType,FDeptID,FChildItemID",
        std::string("INSERT INTO #DATA (FRow,FDeptType,FDeptID,") + kFourColumns + ",FSumSort)",
        std::string("SELECT 1,FDeptType,FDeptID,") + kFourSums + ",110",
        "FROM #DATA WHERE FRow=1 AND FSumSort=0 GROUP BY FDeptType,FDeptID",
        std::string("INSERT INTO #DATA (FRow,FDeptType,") + kFourColumns + ",FSumSort)",
        std::string("SELECT 1,2,") + kFourSums + ",100 FROM #DATA WHERE FRow=1 AND FSumSort=110",
    });
}

std::string Rpt409Batch::BuildSqlDeptSums() const {
    return DeptSums();
}

std::string Rpt409Batch::BuildSqlDeptSumsSubc() const {
    return DeptSums();
}

// --- Names --------------------------------------------------------------------------------

std::string Rpt409Batch::DeptNames() {
    return Lines({
        "-- department names",
        "UPDATE t1 SET t1.FDeptNumber=t2.FNumber,",
        " t1.FDeptName=isnull(t2.FName,'('+" + Label("其他生产车间") + "+')')",
        "FROM #DATA t1 LEFT JOIN t_DepartMent t2 ON t1.FDeptID=t2.FItemID WHERE t1.FDeptType=0",
        "UPDATE t1 SET t1.FDeptNumber=t2.FNumber,",
        " t1.FDeptName=isnull(t2.FName,'('+" + Label("其他外协单位") + "+')')",
        "FROM #DATA t1 LEFT JOIN t_Supplier t2 ON t1.FDeptID=t2.FItemID WHERE t1.FDeptType=1",
    });
}

std::string Rpt409Batch::SumLabels() {
    return Lines({
        "UPDATE #DATA SET FDeptName=" + Label("总计") + " WHERE FSumSort=100",
        "UPDATE #DATA SET FICMOBillNo=FICMOBillNo+'('+" + Label("小计") + "+')' WHERE FSumSort=101",
        "UPDATE #DATA SET FDeptName=FDeptName+'('+" + Label("小计") + "+')' WHERE FSumSort=110",
    });
}

std::string Rpt409Batch::StatusTexts(bool subc) {
    return Lines({
        "DELETE FROM #DATA WHERE FSumSort=0 AND FChildItemId IS NULL",
        "-- the product, its quantities, status and suspend texts on the detail rows",
        "UPDATE t1 SET t1.FItemId=t2.FItemID,t1.FBillInterID=t2.FICMOInterID,",
        " t1.FPlanQty=t2.FPlanQty,t1.FProInQty=t2.FProInQty,t1.FLeaveQty=t2.FLeaveQty,",
        " t1.FStatus=CASE t2.FStatus WHEN 0 THEN " + Label("计划") + " WHEN 3 THEN " +
            Label("结案") + " ELSE " + Label("下达") + " END,",
        " t1.FSuspend=CASE t2.FSuspend WHEN 1 THEN " + Label("挂起") + " ELSE " + Label("未挂起") +
            " END",
        "FROM #DATA t1,#DATA2 t2 WHERE t1.FICMOBillNo=t2.FICMONumber" +
            std::string(subc ? " AND t1.FOrderEntryID=t2.FOrderEntryID" : ""),
        "UPDATE v1 SET v1.FPosPlace=t2.FMachinepos FROM #DATA v1,PPBom t1,PPBomEntry t2",
        "WHERE v1.FBillInterID=t1.FICMOInterID AND t2.FInterID=t1.FInterID" +
            std::string(subc ? " AND v1.FOrderEntryID=t2.FOrderEntryID" : ""),
    });
}

std::string Rpt409Batch::ProductAndMaterialData(bool) {
    return Lines({
        "-- product codes, names and base unit",
        "UPDATE t1 SET t1.FNumber=t2.FNumber,t1.FName=t2.FName,t1.FShortNumber=t2.FShortNumber,",
        " t1.FModel=isnull(t2.FModel,''),t1.FProQtyDecimal=t2.FQtyDecimal,",
        " t1.FPriceDecimal=t2.FPriceDecimal,t1.FUnitName=t3.FName",
        "FROM #DATA t1,t_ICItem t2,t_MeasureUnit t3",
        "WHERE t1.FItemId=t2.FItemID AND t2.FUnitGroupID=t3.FUnitGroupID AND "
        "t2.FUnitId=t3.FMeasureUnitId",
        "-- product common unit",
        "UPDATE t1 SET t1.FUnitNameCu=t3.FName,",
        " t1.FPlanQtyCu=round(t1.FPlanQty/isnull(t3.FCoefficient,1),t1.FProQtyDecimal),",
        " t1.FProInQtyCu=round(t1.FProInQty/isnull(t3.FCoefficient,1),t1.FProQtyDecimal),",
        " t1.FLeaveQtyCu=round(t1.FLeaveQty/isnull(t3.FCoefficient,1),t1.FProQtyDecimal)",
        "FROM #DATA t1,t_ICItem t2,t_MeasureUnit t3",
        "WHERE t1.FNumber=t2.FNumber AND t2.FProductUnitID=t3.FMeasureUnitID",
        " AND t2.FUnitGroupID=t3.FUnitGroupID AND t3.FCoefficient<>0",
        "-- material codes, names and base unit",
        "UPDATE t1 SET t1.FChildNumber=tt1.FNumber,t1.FChildShortNumber=tt1.FShortNumber,",
        " t1.FChildName=tt1.FName,t1.FChildModel=tt1.FModel,t1.FChildUnitName=tt2.FName,",
        " t1.FQtyDecimal=tt1.FQtyDecimal",
        "FROM #DATA t1,t_ICItem tt1,t_MeasureUnit tt2",
        "WHERE t1.FChildItemID=tt1.FItemID AND tt1.FUnitGroupID=tt2.FUnitGroupID AND "
        "tt1.fUnitId=tt2.FMeasureUnitId",
        "-- detail rows rounded to their decimals",
        "UPDATE #DATA SET FChildNeedQty=round(FChildNeedQty,FQtyDecimal),",
        " FChildOutQty=round(FChildOutQty,FQtyDecimal),",
        " FChildDiscardQty=round(FChildDiscardQty,FQtyDecimal),",
        " FChildWIPQty=round(FChildWIPQty,FQtyDecimal),FPlanQty=round(FPlanQty,FProQtyDecimal),",
        " FProInQty=round(FProInQty,FProQtyDecimal),FLeaveQty=round(FLeaveQty,FProQtyDecimal)",
        "WHERE FSumSort=0",
        "-- material common unit",
        "UPDATE t1 SET t1.FChildUnitNameCu=tt2.FName,",
        " t1.FChildNeedQtyCu=round(t1.FChildNeedQty/isnull(tt2.FCoefficient,1),t1.FQtyDecimal),",
        " t1.FChildOutQtyCu=round(t1.FChildOutQty/isnull(tt2.FCoefficient,1),t1.FQtyDecimal),",
        " t1.FChildDiscardQtyCu=round(t1.FChildDiscardQty/isnull(tt2.FCoefficient,1),"
        "t1.FQtyDecimal),",
        " t1.FChildWIPQtyCu=round(t1.FChildWIPQty/isnull(tt2.FCoefficient,1),t1.FQtyDecimal)",
        "FROM #DATA t1,t_ICItem tt1,t_MeasureUnit tt2",
        "WHERE t1.FChildNumber=tt1.FNumber AND tt1.FProductUnitID=tt2.FMeasureUnitID",
        " AND tt1.FUnitGroupID=tt2.FUnitGroupID AND tt2.FCoefficient<>0",
    });
}

std::string Rpt409Batch::CommonUnitSums() {
    // Sums match a department by its side and id and an order by its department as well, so
    // that an order reported under its workshop and under its processing unit, or a workshop
    // and a supplier with the same id, are not counted into each other's rows.
    return Lines({
        "-- common-unit sums: product quantities of the department rows and the totals",
        "UPDATE t1 SET t1.FPlanQtyCu=t2.FPlanQtyCu,t1.FProInQtyCu=t2.FProInQtyCu,",
        " t1.FLeaveQtyCu=t2.FLeaveQtyCu",
        "FROM #DATA t1,(SELECT FDeptType,FDeptID,sum(FPlanQtyCu) AS FPlanQtyCu,",
        "  sum(FProInQtyCu) AS FProInQtyCu,sum(FLeaveQtyCu) AS FLeaveQtyCu",
        "  FROM #DATA WHERE FSumSort=101 GROUP BY FDeptType,FDeptID) t2",
        "WHERE t1.FSumSort=110 AND t1.FDeptID=t2.FDeptID AND t1.FDeptType=t2.FDeptType",
        "UPDATE t1 SET t1.FPlanQtyCu=t2.FPlanQtyCu,t1.FProInQtyCu=t2.FProInQtyCu,",
        " t1.FLeaveQtyCu=t2.FLeaveQtyCu",
        "FROM #DATA t1,(SELECT FRow,sum(FPlanQtyCu) AS FPlanQtyCu,",
        "  sum(FProInQtyCu) AS FProInQtyCu,sum(FLeaveQtyCu) AS FLeaveQtyCu",
        "  FROM #DATA WHERE FSumSort=110 GROUP BY FRow) t2",
        "WHERE t1.FSumSort=100 AND t1.FRow=t2.FRow",
        "-- common-unit sums: material quantities of the order, department and total rows",
        "UPDATE t1 SET t1.FChildNeedQtyCu=t2.FChildNeedQtyCu,t1.FChildOutQtyCu=t2.FChildOutQtyCu,",
        " t1.FChildDiscardQtyCu=t2.FChildDiscardQtyCu,t1.FChildWIPQtyCu=t2.FChildWIPQtyCu",
        "FROM #DATA t1,(SELECT FDeptType,FDeptID,FICMOInterID,sum(FChildNeedQtyCu) AS "
        "FChildNeedQtyCu,",
        "  sum(FChildOutQtyCu) AS FChildOutQtyCu,sum(FChildDiscardQtyCu) AS FChildDiscardQtyCu,",
        "  sum(FChildWIPQtyCu) AS FChildWIPQtyCu",
        "  FROM #DATA WHERE FSumSort=0 AND FRow=0 GROUP BY FDeptType,FDeptID,FICMOInterID) t2",
        "WHERE t1.FSumSort=101 AND t1.FICMOInterID=t2.FICMOInterID",
        " AND t1.FDeptType=t2.FDeptType AND t1.FDeptID=t2.FDeptID",
        "UPDATE t1 SET t1.FChildNeedQtyCu=t2.FChildNeedQtyCu,t1.FChildOutQtyCu=t2.FChildOutQtyCu,",
        " t1.FChildDiscardQtyCu=t2.FChildDiscardQtyCu,t1.FChildWIPQtyCu=t2.FChildWIPQtyCu",
        "FROM #DATA t1,(SELECT FDeptType,FDeptID,sum(FChildNeedQtyCu) AS FChildNeedQtyCu,",
        "  sum(FChildOutQtyCu) AS FChildOutQtyCu,sum(FChildDiscardQtyCu) AS FChildDiscardQtyCu,",
        "  sum(FChildWIPQtyCu) AS FChildWIPQtyCu",
        "  FROM #DATA WHERE FSumSort=101 GROUP BY FDeptType,FDeptID) t2",
        "WHERE t1.FSumSort=110 AND t1.FDeptID=t2.FDeptID AND t1.FDeptType=t2.FDeptType",
        "UPDATE t1 SET t1.FChildNeedQtyCu=t2.FChildNeedQtyCu,t1.FChildOutQtyCu=t2.FChildOutQtyCu,",
        " t1.FChildDiscardQtyCu=t2.FChildDiscardQtyCu,t1.FChildWIPQtyCu=t2.FChildWIPQtyCu",
        "FROM #DATA t1,(SELECT FRow,sum(FChildNeedQtyCu) AS FChildNeedQtyCu,",
        "  sum(FChildOutQtyCu) AS FChildOutQtyCu,sum(FChildDiscardQtyCu) AS FChildDiscardQtyCu,",
        "  sum(FChildWIPQtyCu) AS FChildWIPQtyCu",
        "  FROM #DATA WHERE FSumSort=110 GROUP BY FRow) t2",
        "WHERE t1.FSumSort=100 AND t1.FRow=t2.FRow",
    });
}

std::string Rpt409Batch::BuildSqlNames() const {
    return DeptNames() + SumLabels() + StatusTexts(false) + ProductAndMaterialData(false) +
           CommonUnitSums();
}

std::string Rpt409Batch::BuildSqlNamesSubc() const {
    return DeptNames() + StatusTexts(true) + ProductAndMaterialData(true) + CommonUnitSums() +
           Lines({
               "-- common-unit material quantities of the order-line subtotals",
               "UPDATE t1 SET t1.FChildNeedQtyCu=t2.FChildNeedQtyCu,"
               "t1.FChildOutQtyCu=t2.FChildOutQtyCu,",
               " t1.FChildDiscardQtyCu=t2.FChildDiscardQtyCu,t1.FChildWIPQtyCu=t2.FChildWIPQtyCu",
               "FROM #DATA t1,(SELECT FICMOInterID,FOrderEntryID,sum(FChildNeedQtyCu) AS "
               "FChildNeedQtyCu,",
               "  sum(FChildOutQtyCu) AS FChildOutQtyCu,sum(FChildDiscardQtyCu) AS "
               "FChildDiscardQtyCu,",
               "  sum(FChildWIPQtyCu) AS FChildWIPQtyCu",
               "  FROM #DATA WHERE FSumSort=0 AND FRow=0 GROUP BY FICMOInterID,FOrderEntryID) t2",
               "WHERE t1.FSumSort=102 AND t1.FICMOInterID=t2.FICMOInterID",
               " AND t1.FOrderEntryID=t2.FOrderEntryID",
           }) +
           SumLabels() +
           Lines({"UPDATE #DATA SET FOrderEntryID=FOrderEntryID+'('+" + Label("小计") +
                  "+')' WHERE FSumSort=102"});
}

// --- Finish -------------------------------------------------------------------------------

std::string Rpt409Batch::FinishDecimals() {
    return Lines({
        "-- order subtotals of orders with several materials carry no product data",
        "UPDATE t1 SET t1.FItemID=NULL,t1.FNumber=NULL,t1.FShortNumber=NULL,t1.FName=NULL,",
        " t1.FModel=NULL,t1.FUnitName=NULL,t1.FUnitNameCu=NULL",
        "FROM #DATA t1,#Repdata t2 WHERE t1.FICMOInterID=t2.FICMOInterID AND t1.FChildItemID IS "
        "NULL",
        "-- decimals: detail rows the larger of product and material, sum rows the largest",
        "UPDATE t1 SET t1.FQtyDecimal=CASE WHEN t2.FQtyDecimal>t3.FQtyDecimal THEN t2.FQtyDecimal",
        " ELSE t3.FQtyDecimal END",
        "FROM #DATA t1,t_icitembase t2,t_icitembase t3",
        "WHERE t1.FSumSort=0 AND t1.FItemID=t2.FItemID AND t1.FChildItemID=t3.FItemID",
        "UPDATE #DATA SET FQtyDecimal=(SELECT max(FQtyDecimal) FROM #DATA) WHERE FSumSort<>0",
    });
}

std::string Rpt409Batch::Drops() {
    return Lines({"Drop Table #DATA2", "drop table #RepData", "DROP TABLE #DATA"});
}

std::string Rpt409Batch::BuildSqlFinish() const {
    const std::string select =
        GroupingChoice() == 0
            ? "SELECT * FROM #DATA WHERE FRow=0 order by FDeptType,FDeptName,FICMOBillNo"
            : "SELECT * FROM #DATA WHERE FRow=1 order by FDeptType,FDeptName";
    return FinishDecimals() + Lines({select}) + Drops();
}

std::string Rpt409Batch::BuildSqlFinishSubc() const {
    std::string select;
    switch (GroupingChoice()) {
    case 0:
        select = "SELECT * FROM #DATA WHERE FRow=0 AND FSumSort<>102 order by "
                 "FDeptType,FDeptName,FICMOBillNo";
        break;
    case 1:
        select = "SELECT * FROM #DATA WHERE FRow=1 AND FSumSort<>102 order by FDeptType,FDeptName";
        break;
    default:
        select = "SELECT * FROM #DATA WHERE FRow=0 order by "
                 "FDeptType,FDeptName,FICMOBillNo,FOrderEntryID";
    }
    return FinishDecimals() + Lines({select}) + Drops();
}
