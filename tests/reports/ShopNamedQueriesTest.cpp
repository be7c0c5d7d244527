// The middle tier's named queries behind the task-order reports, run through the T-SQL runner
// on a small database whose figures are worked out by hand.
#include "platform/suite/ShopNamedQueries.h"
#include "demo/DemoSchema.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/tsql/Session.h"
#include "reports/frame/Module.h"
#include "reports/materialplan/frmFirter409Rules.h"
#include "reports/taskorder/frmFilter400Rules.h"
#include "tests/support/CriteriaRecord.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Units: PCS 1 and BOX 10 (pieces), KG 1 and G 0.001 (weight). Product P.01 counts in PCS
// and is made in BOX; material M.01 in KG, made in G; material M.02 in PCS, made in BOX.
// Task orders WORK001 (released 2024-03-05, type 1054, workshop D.01) and WORK002 (repair
// type 11060, released 2024-04-01, workshop D.02); subcontract order WW001 line 1.
const char* const kFixture = R"SQL(
INSERT INTO t_MeasureUnit (FMeasureUnitID,FUnitGroupID,FNumber,FName,FCoefficient) VALUES (1,1,'PCS',N'个',1)
INSERT INTO t_MeasureUnit (FMeasureUnitID,FUnitGroupID,FNumber,FName,FCoefficient) VALUES (2,1,'BOX',N'盒',10)
INSERT INTO t_MeasureUnit (FMeasureUnitID,FUnitGroupID,FNumber,FName,FCoefficient) VALUES (4,2,'KG',N'千克',1)
INSERT INTO t_MeasureUnit (FMeasureUnitID,FUnitGroupID,FNumber,FName,FCoefficient) VALUES (5,2,'G',N'克',0.001)
INSERT INTO t_ICItem (FItemID,FNumber,FShortNumber,FName,FModel,FUnitGroupID,FUnitID,FProductUnitID,FOrderUnitID,FSaleUnitID,FStoreUnitID,FQtyDecimal) VALUES (100,'P.01','P01',N'产品A','A-1',1,1,2,1,1,1,0)
INSERT INTO t_ICItem (FItemID,FNumber,FShortNumber,FName,FModel,FUnitGroupID,FUnitID,FProductUnitID,FOrderUnitID,FSaleUnitID,FStoreUnitID,FQtyDecimal) VALUES (200,'M.01','M01',N'材料一','M-1',2,4,5,4,4,4,2)
INSERT INTO t_ICItem (FItemID,FNumber,FShortNumber,FName,FModel,FUnitGroupID,FUnitID,FProductUnitID,FOrderUnitID,FSaleUnitID,FStoreUnitID,FQtyDecimal) VALUES (201,'M.02','M02',N'材料二','M-2',1,1,2,1,1,1,0)
INSERT INTO t_Department (FItemID,FNumber,FShortNumber,FName) VALUES (10,'D.01','D01',N'一车间')
INSERT INTO t_Department (FItemID,FNumber,FShortNumber,FName) VALUES (11,'D.02','D02',N'二车间')
INSERT INTO t_Supplier (FItemID,FNumber,FShortNumber,FName) VALUES (30,'V.01','V01',N'供应商甲')
INSERT INTO t_Stock (FItemID,FNumber,FShortNumber,FName) VALUES (40,'S.01','S01',N'原料仓')
INSERT INTO t_WorkType (FInterID,FName,FICMOTypeID) VALUES (1,N'普通生产',1065)
INSERT INTO t_WorkType (FInterID,FName,FICMOTypeID) VALUES (2,N'返工生产',1066)
INSERT INTO ICMO (FInterID,FBillNo,FTranType,FStatus,FDate,FCommitDate,FType,FWorkTypeID,FItemID,FUnitID,FQty,FWorkShop,FPlanCommitDate,FPlanFinishDate,FStartDate,FQtyFinish,FQtyPass,FStockQty,FQtyLost,FQtyScrap,FOrderBillNo)
 VALUES (1000,'WORK001',85,1,'2024-03-01','2024-03-05',1054,1,100,1,10,10,'2024-03-06','2024-03-10','2024-03-06',8,6,4,1,1,'SO001')
INSERT INTO ICMO (FInterID,FBillNo,FTranType,FStatus,FDate,FCommitDate,FType,FWorkTypeID,FItemID,FUnitID,FQty,FWorkShop,FPlanCommitDate,FPlanFinishDate)
 VALUES (1001,'WORK002',85,1,'2024-03-30','2024-04-01',11060,2,100,1,5,11,'2024-04-02','2024-04-09')
INSERT INTO ICMO (FInterID,FBillNo,FTranType,FStatus,FDate,FType,FWorkTypeID,FItemID,FUnitID,FQty,FWorkShop)
 VALUES (1002,'WORK003',85,0,'2024-03-30',1054,1,100,1,7,10)
INSERT INTO ICSubContract (FInterID,FBillNo,FStatus,FDate,FSupplyID,FInvStyle,FCheckDate) VALUES (2000,'WW001',1,'2024-03-06',30,0,'2024-03-07')
INSERT INTO ICSubContractEntry (FInterID,FEntryID,FItemID,FUnitID,FQty) VALUES (2000,1,100,1,4)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust,FStockQty,FDiscardQty,FStockID) VALUES (500,1,1000,0,200,4,371,2,10,22,25,2,40)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust,FStockQty,FDiscardQty,FStockID) VALUES (500,2,1000,0,201,1,371,1,0,10,8,0,0)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust,FStockQty,FDiscardQty,FStockID) VALUES (500,3,1000,0,201,1,373,1,0,0,0,0,0)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust,FStockQty,FDiscardQty,FStockID) VALUES (501,1,1001,0,200,4,371,1,0,5,0,0,0)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust,FStockQty,FDiscardQty,FStockID) VALUES (502,1,2000,1,201,1,371,3,0,12,15,0,0)
INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust,FStockQty,FDiscardQty,FStockID) VALUES (503,1,1002,0,200,4,371,1,0,7,0,0,0)
INSERT INTO ICInventory (FItemID,FStockID,FQty) VALUES (200,40,2)
INSERT INTO ICInventory (FItemID,FStockID,FBatchNo,FQty) VALUES (200,40,'B2',1)
)SQL";

using Row = std::map<std::string, Variant>;

class NamedQueries : public ::testing::Test {
protected:
    void SetUp() override {
        session.Execute(DemoSchemaSql());
        session.Execute(kFixture);
    }

    std::vector<Row> Run(const std::string& query, const std::shared_ptr<NamedValues>& criteria) {
        VariantArgs args{Variant("Data={x};SubID=CJ"), Variant(criteria)};
        Variant result = ShopNamedQueries::Call(
            query, args, [this](const std::string& batch) { return session.Execute(batch); });
        auto rs = result.As<Recordset>();
        std::vector<Row> rows;
        if (!rs) {
            ADD_FAILURE() << "no recordset";
            return rows;
        }
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
        }
        while (!rs->IsEOF()) {
            Row row;
            for (long i = 0; i < rs->Fields().Count(); ++i) {
                row[rs->Fields().Item(static_cast<size_t>(i))->Name()] =
                    rs->Value(static_cast<size_t>(i));
            }
            rows.push_back(std::move(row));
            rs->MoveNext();
        }
        return rows;
    }

    static double Num(const Row& row, const char* field) {
        auto it = row.find(field);
        if (it == row.end()) {
            ADD_FAILURE() << "no field " << field;
            return -999999;
        }
        return it->second.IsNull() ? -999999 : it->second.ToDouble();
    }
    static std::string Text(const Row& row, const char* field) {
        auto it = row.find(field);
        if (it == row.end()) {
            ADD_FAILURE() << "no field " << field;
            return "?";
        }
        return it->second.IsNull() ? "<null>" : it->second.ToString();
    }

    tsql::Session session{":memory:"};
};

TEST_F(NamedQueries, IssueVarianceFiguresPerTaskOrderAndMaterial) {
    // With the loss rate added to the due quantity (the default). M.01 of WORK001 has a loss
    // rate of 10% and 2 KG scrapped: the scrapped material is shown, never due.
    std::vector<Row> rows = Run("GetICMODataDiff", Criteria({}));
    ASSERT_EQ(rows.size(), 3u); // the co-product line and the planned order are left out
    const Row& m01 = rows[0];
    EXPECT_EQ(Text(m01, "FICMONumber"), "WORK001");
    EXPECT_EQ(Text(m01, "FCItemNumber"), "M.01");
    EXPECT_EQ(Text(m01, "FCItemShortNumber"), "M01");
    EXPECT_EQ(Text(m01, "FNumber"), "P.01");
    EXPECT_EQ(Text(m01, "FUnitName"), "个");
    EXPECT_EQ(Text(m01, "FCUnitName"), "千克");
    EXPECT_EQ(Text(m01, "FCUnitNameCu"), "克");
    EXPECT_DOUBLE_EQ(Num(m01, "FStandardQty"), 20); // 10 x 2
    EXPECT_DOUBLE_EQ(Num(m01, "FRequestQty"), 22);  // 20 + 10% loss
    EXPECT_DOUBLE_EQ(Num(m01, "FTrueQty"), 25);
    EXPECT_DOUBLE_EQ(Num(m01, "FScrapQty"), 2);
    EXPECT_DOUBLE_EQ(Num(m01, "FQtyDiff"), 2);
    EXPECT_DOUBLE_EQ(Num(m01, "FStockQtyDiff"), 3);
    EXPECT_DOUBLE_EQ(Num(m01, "FDiffPer"), 10);
    EXPECT_DOUBLE_EQ(Num(m01, "FPer"), 13.64); // 3 / 22
    EXPECT_DOUBLE_EQ(Num(m01, "FStandardQtyCu"), 20000);
    EXPECT_DOUBLE_EQ(Num(m01, "FTrueQtyCu"), 25000);

    const Row& m02 = rows[1];
    EXPECT_EQ(Text(m02, "FCItemNumber"), "M.02");
    EXPECT_DOUBLE_EQ(Num(m02, "FStandardQty"), 10);
    EXPECT_DOUBLE_EQ(Num(m02, "FRequestQty"), 10);
    EXPECT_DOUBLE_EQ(Num(m02, "FStockQtyDiff"), -2);
    EXPECT_DOUBLE_EQ(Num(m02, "FPer"), -20);
    EXPECT_DOUBLE_EQ(Num(m02, "FTrueQtyCu"), 0.8); // 8 PCS in boxes of 10
    EXPECT_EQ(Text(rows[2], "FICMONumber"), "WORK002");
    EXPECT_DOUBLE_EQ(Num(rows[2], "FPer"), -100);

    // Without the loss rate the standard input is due.
    rows = Run("GetICMODataDiff", Criteria({{"PlusScrap", false}}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FRequestQty"), 20);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FScrapQty"), 2);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyDiff"), 0);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FStockQtyDiff"), 5);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FDiffPer"), 0);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FPer"), 25); // 5 / 20
}

// The quantity due comes from the order quantity, the line's usage and its loss rate, in the
// material's quantity decimals, not from the plan line's stored due quantity, for task orders
// and subcontract lines alike.
TEST_F(NamedQueries, QuantityDueFollowsUsageAndLossRate) {
    // A due quantity maintained by hand on M.01's plan line; a loss rate of 6% on M.02 (whole
    // pieces: 10.6 due is 11) and of 25% on the subcontract line (4 x 3 = 12 standard).
    session.Execute("UPDATE PPBOMEntry SET FQtyMust=30 WHERE FInterID=500 AND FEntryID=1\r\n"
                    "UPDATE PPBOMEntry SET FScrap=6 WHERE FInterID=500 AND FEntryID=2\r\n"
                    "UPDATE PPBOMEntry SET FScrap=25 WHERE FInterID=502");
    struct Case {
        const char* query;
        size_t row;
        bool plusScrap;
        double request, qtyDiff, stockQtyDiff, diffPer, per;
    };
    const Case cases[] = {
        {"GetICMODataDiff", 0, true, 22, 2, 3, 10, 13.64},
        {"GetICMODataDiff", 0, false, 20, 0, 5, 0, 25},
        {"GetICMODataDiff", 1, true, 11, 1, -3, 10, -27.27},
        {"GetICMODataDiff", 1, false, 10, 0, -2, 0, -20},
        {"GetWWOrderDataDiff", 0, true, 15, 3, 0, 25, 0},
        {"GetWWOrderDataDiff", 0, false, 12, 0, 3, 0, 25},
    };
    for (const Case& c : cases) {
        const std::vector<Row> rows = Run(c.query, Criteria({{"PlusScrap", c.plusScrap}}));
        ASSERT_GT(rows.size(), c.row) << c.query;
        const Row& row = rows[c.row];
        const std::string name = std::string(c.query) + " row " + std::to_string(c.row) +
                                 (c.plusScrap ? " with" : " without");
        EXPECT_DOUBLE_EQ(Num(row, "FRequestQty"), c.request) << name;
        EXPECT_DOUBLE_EQ(Num(row, "FQtyDiff"), c.qtyDiff) << name;
        EXPECT_DOUBLE_EQ(Num(row, "FStockQtyDiff"), c.stockQtyDiff) << name;
        EXPECT_DOUBLE_EQ(Num(row, "FDiffPer"), c.diffPer) << name;
        EXPECT_DOUBLE_EQ(Num(row, "FPer"), c.per) << name;
    }
}

TEST_F(NamedQueries, IssueVarianceCriteria) {
    struct Case {
        const char* name;
        std::shared_ptr<NamedValues> criteria;
        std::vector<std::string> orders; // FICMONumber/FCItemNumber
    };
    auto list = std::make_shared<ItemList>();
    list->Add(Variant("WORK002"));
    const Case cases[] = {
        {"module CJ leaves the repair orders out",
         Criteria({{"SubID", "CJ"}}),
         {"WORK001/M.01", "WORK001/M.02"}},
        {"module REPM keeps them alone", Criteria({{"SubID", "repm"}}), {"WORK002/M.01"}},
        {"rate range",
         Criteria({{"BPer", "-50"}, {"EPer", " 10 "}}),
         {"WORK001/M.02"}}, // M.01 at 13.64, WORK002 at -100
        // A lone minus sign, as the dialog lets it through, bounds the rate at 0.
        {"rates up to a lone minus", Criteria({{"EPer", "-"}}), {"WORK001/M.02", "WORK002/M.01"}},
        {"rates from a lone minus", Criteria({{"BPer", " - "}}), {"WORK001/M.01"}},
        {"release dates",
         Criteria({{"BDate", "2024-03-05"}, {"EDate", "2024-03-05"}}),
         {"WORK001/M.01", "WORK001/M.02"}},
        {"material range on short codes",
         Criteria({{"BItemNumber", "M02"}, {"EItemNumber", "M02"}, {"bLongNumber", false}}),
         {"WORK001/M.02"}},
        {"order range", Criteria({{"BBill", " WORK002"}, {"EBill", ""}}), {"WORK002/M.01"}},
        {"an apostrophe is only text",
         Criteria({{"BItemNumber", "M'01"}, {"EItemNumber", "M'01"}}),
         {}},
        {"the host's selection",
         Criteria({{"FromList", true}, {"MOBillNo", Variant(list)}}),
         {"WORK002/M.01"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const Row& row : Run("GetICMODataDiff", c.criteria)) {
            got.push_back(Text(row, "FICMONumber") + "/" + Text(row, "FCItemNumber"));
        }
        EXPECT_EQ(got, c.orders) << c.name;
    }
}

// Each module's variance rows are the orders its dialog's picker can list: task orders of
// transaction type 85 only, in "CJ" every type but 11060, in "REPM" type 11060 and in other
// modules every type; the execution detail keeps 571 too.
TEST_F(NamedQueries, TaskOrdersOfTheModule) {
    session.Execute(
        "INSERT INTO ICMO (FInterID,FBillNo,FTranType,FStatus,FDate,FCommitDate,FType,FWorkTypeID,"
        "FItemID,FUnitID,FQty,FWorkShop) VALUES (1003,'WORK004',571,1,'2024-03-01','2024-03-08',"
        "1054,1,100,1,3,10)\r\n"
        "INSERT INTO ICMO (FInterID,FBillNo,FTranType,FStatus,FDate,FCommitDate,FType,FWorkTypeID,"
        "FItemID,FUnitID,FQty,FWorkShop) VALUES (1004,'WORK005',571,1,'2024-03-01','2024-03-08',"
        "11060,2,100,1,3,11)\r\n"
        "INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,FUnitID,"
        "FMaterielType,FQtyScrap,FQtyMust) VALUES (504,1,1003,0,201,1,371,1,3)\r\n"
        "INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,FUnitID,"
        "FMaterielType,FQtyScrap,FQtyMust) VALUES (505,1,1004,0,201,1,371,1,3)");
    struct Case {
        const char* query;
        const char* module;
        std::vector<std::string> orders;
    };
    const Case cases[] = {
        {"GetICMODataDiff", "CJ", {"WORK001", "WORK001"}},
        {"GetICMODataDiff", " cj ", {"WORK001", "WORK001"}},
        {"GetICMODataDiff", "REPM", {"WORK002"}},
        {"GetICMODataDiff", "JH", {"WORK001", "WORK001", "WORK002"}},
        {"GetICMODataDiff", "", {"WORK001", "WORK001", "WORK002"}},
        {"GetICMOExec", "CJ", {"WORK001", "WORK002", "WORK004", "WORK005"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const Row& row : Run(c.query, Criteria({{"SubID", c.module}}))) {
            got.push_back(
                Text(row, c.query == std::string("GetICMOExec") ? "FBillNo" : "FICMONumber"));
        }
        EXPECT_EQ(got, c.orders) << c.query << " " << c.module;
    }
}

// The task-order pickers of the issue-variance and work-in-process dialogs list an order
// released or checked late on the range's last day, as the reports themselves take it.
TEST_F(NamedQueries, TheOrderPickersTakeTheWholeLastDay) {
    session.Execute("UPDATE ICMO SET FCommitDate='2024-03-05 15:30', FCheckDate='2024-03-05 "
                    "23:59:59.997' WHERE FInterID=1000");
    std::vector<std::string> reported;
    for (const Row& row :
         Run("GetICMODataDiff", Criteria({{"BDate", "2024-03-05"}, {"EDate", "2024-03-05"}}))) {
        reported.push_back(Text(row, "FICMONumber"));
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"WORK001", "WORK001"}));
    const std::string filters[] = {
        frmFilter400Rules::TaskOrderFilter(Module("CJ"), "2024-03-05", "2024-03-05"),
        frmFirter409Rules::TaskOrderFilter(Module("CJ"), 0, 0, "2024-03-05", "2024-03-05"),
    };
    for (const std::string& filter : filters) {
        auto rs = session.Execute("SELECT v1.FBillNo FROM ICMO v1 WHERE" + filter);
        ASSERT_EQ(rs->RecordCount(), 1) << filter;
        rs->MoveFirst();
        EXPECT_EQ(rs->Value(size_t{0}).ToString(), "WORK001") << filter;
    }
}

// Two plan lines of one material make one row of their order (subcontract: of their order
// line), their quantities added, so the rates and the rate range are those of the material.
TEST_F(NamedQueries, IssueVarianceOneRowPerOrderAndMaterial) {
    // A second line of M.02 on WORK001 (usage 0.5, nothing issued) and on WW001's line 1
    // (usage 1, 2 issued, 20% loss).
    session.Execute("INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,"
                    "FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust,FStockQty,FDiscardQty) VALUES "
                    "(500,4,1000,0,201,1,371,0.5,0,5,0,0)\r\n"
                    "INSERT INTO PPBOMEntry (FInterID,FEntryID,FICMOInterID,FOrderEntryID,FItemID,"
                    "FUnitID,FMaterielType,FQtyScrap,FScrap,FQtyMust,FStockQty,FDiscardQty) VALUES "
                    "(502,2,2000,1,201,1,371,1,20,4,2,1)");
    struct Case {
        const char* query;
        std::shared_ptr<NamedValues> criteria;
        std::vector<std::string> rows; // order/material: standard, due, issued, scrapped, rate
    };
    const Case cases[] = {
        // WORK001's M.02: 10 + 5 standard and due, 8 issued: -7 of 15.
        {"GetICMODataDiff",
         Criteria({}),
         {"WORK001/M.01:20,22,25,2,13.64", "WORK001/M.02:15,15,8,0,-46.67",
          "WORK002/M.01:5,5,0,0,-100"}},
        {"GetICMODataDiff",
         Criteria({{"BPer", "-50"}, {"EPer", "-40"}}),
         {"WORK001/M.02:15,15,8,0,-46.67"}},
        // The first line alone (-20) would be in this range; the material is not.
        {"GetICMODataDiff", Criteria({{"BPer", "-30"}, {"EPer", "-10"}}), {}},
        // WW001 line 1: 12 + 4 standard, 12 + 4.8 rounded to 5 due, 15 + 2 issued.
        {"GetWWOrderDataDiff",
         Criteria({{"PlusScrap", true}}),
         {"WW001/M.02:16,17,17,1,0"}},
        {"GetWWOrderDataDiff",
         Criteria({{"PlusScrap", false}}),
         {"WW001/M.02:16,16,17,1,6.25"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const Row& row : Run(c.query, c.criteria)) {
            got.push_back(Text(row, "FICMONumber") + "/" + Text(row, "FCItemNumber") + ":" +
                          FormatDouble(Num(row, "FStandardQty")) + "," +
                          FormatDouble(Num(row, "FRequestQty")) + "," +
                          FormatDouble(Num(row, "FTrueQty")) + "," +
                          FormatDouble(Num(row, "FScrapQty")) + "," +
                          FormatDouble(Num(row, "FPer")));
        }
        EXPECT_EQ(got, c.rows) << c.query << " case " << (&c - cases);
    }
}

TEST_F(NamedQueries, CriteriaOfTheWrongFormFailAsTheDatabaseWould) {
    struct Case {
        const char* key;
        const char* value;
        long number;
    };
    const Case cases[] = {{"BDate", "2024-13-45", 241},
                          {"EDate", "x'; DROP TABLE ICMO --", 241},
                          {"BPer", "1; DELETE FROM ICMO", 8114},
                          {"EPer", "abc", 8114}};
    for (const Case& c : cases) {
        try {
            Run("GetICMODataDiff", Criteria({{c.key, c.value}}));
            ADD_FAILURE() << c.key;
        } catch (const AutomationError& error) {
            EXPECT_EQ(error.Number(), c.number) << c.key;
        }
    }
    EXPECT_EQ(Run("GetICMOExec", Criteria({})).size(), 2u); // nothing was dropped
}

TEST_F(NamedQueries, SubcontractVariancePerOrderLine) {
    std::vector<Row> rows = Run("GetWWOrderDataDiff", Criteria({}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Text(rows[0], "FICMONumber"), "WW001");
    EXPECT_DOUBLE_EQ(Num(rows[0], "FOrderEntryID"), 1);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FStandardQty"), 12); // 4 x 3
    EXPECT_DOUBLE_EQ(Num(rows[0], "FTrueQty"), 15);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FPer"), 25);
    EXPECT_TRUE(Run("GetWWOrderDataDiff", Criteria({{"BDate", "2024-03-08"}})).empty());
}

TEST_F(NamedQueries, ExecutionFiguresPerTaskOrder) {
    std::vector<Row> rows = Run("GetICMOExec", Criteria({{"FOrderType", "全部"}}));
    ASSERT_EQ(rows.size(), 2u);
    const Row& w = rows[0];
    EXPECT_EQ(Text(w, "FBillNo"), "WORK001");
    EXPECT_EQ(Text(w, "FWorkShop"), "一车间");
    EXPECT_EQ(Text(w, "FOrderType"), "普通生产");
    EXPECT_EQ(Text(w, "FOrderBillNo"), "SO001");
    EXPECT_EQ(Text(w, "FPlanCommitDate"), "2024-03-06");
    EXPECT_EQ(Text(w, "FCommitDate"), "2024-03-05");
    EXPECT_EQ(Text(w, "FFinishDate"), "<null>");
    EXPECT_EQ(Text(w, "FUnitNameCu"), "盒");
    EXPECT_DOUBLE_EQ(Num(w, "FPlanQty"), 10);
    EXPECT_DOUBLE_EQ(Num(w, "FFinishQty"), 8);
    EXPECT_DOUBLE_EQ(Num(w, "FDiffQty"), 2); // 2 still to make
    EXPECT_DOUBLE_EQ(Num(w, "FInStockQty"), 4);
    EXPECT_DOUBLE_EQ(Num(w, "FPlanQtyCu"), 1);
    EXPECT_DOUBLE_EQ(Num(w, "FPlanPer"), 80);
    EXPECT_DOUBLE_EQ(Num(w, "FInStockPer"), 50);
    EXPECT_DOUBLE_EQ(Num(w, "FPassPer"), 75);
    EXPECT_DOUBLE_EQ(Num(w, "FScrapPer"), 12.5);
    EXPECT_DOUBLE_EQ(Num(w, "FLostPer"), 12.5);
    EXPECT_DOUBLE_EQ(Num(rows[1], "FPassPer"), 0); // nothing made yet
    EXPECT_DOUBLE_EQ(Num(rows[1], "FDiffQty"), 5);

    struct Case {
        const char* name;
        std::shared_ptr<NamedValues> criteria;
        std::vector<std::string> bills;
    };
    const Case cases[] = {
        {"type", Criteria({{"FOrderType", "返工生产"}}), {"WORK002"}},
        {"workshop", Criteria({{"BWorkShop", "D.01"}, {"EWorkshop", "D.01"}}), {"WORK001"}},
        {"planned start",
         Criteria({{"PlanBDate", "2024-04-01"}, {"PlanEDate", "2024-04-30"}}),
         {"WORK002"}},
        {"planned finish",
         Criteria({{"FinBDate", "2024-03-01"}, {"FinEDate", "2024-03-10"}}),
         {"WORK001"}},
        {"sales order", Criteria({{"BORDER", "SO001"}, {"EORDER", "SO001"}}), {"WORK001"}},
        {"product on short codes",
         Criteria({{"BItemNumber", "P01"}, {"bLongNumber", false}}),
         {"WORK001", "WORK002"}},
        {"a quote in the type", Criteria({{"FOrderType", "普通'生产"}}), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const Row& row : Run("GetICMOExec", c.criteria)) {
            got.push_back(Text(row, "FBillNo"));
        }
        EXPECT_EQ(got, c.bills) << c.name;
    }
}

// Scrap is work scrap and material scrap together; the difference is planned less made, in
// both units, negative once more was made than planned.
TEST_F(NamedQueries, ExecutionScrapAndDifference) {
    session.Execute("UPDATE ICMO SET FQtyForItem=1 WHERE FInterID=1000\r\n"
                    "UPDATE ICMO SET FQtyFinish=7,FQtyScrap=0,FQtyForItem=2 WHERE FInterID=1001");
    const std::vector<Row> rows = Run("GetICMOExec", Criteria({}));
    ASSERT_EQ(rows.size(), 2u);
    struct Expected {
        double scrap, scrapCu, scrapPer, diff, diffCu;
    };
    const Expected expected[] = {
        {2, 0.2, 25, 2, 0.2},      // WORK001: 1 + 1 of 8 made, 10 planned
        {2, 0.2, 28.57, -2, -0.2}, // WORK002: 0 + 2 of 7 made, 5 planned
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(Num(rows[i], "FScrapQty"), expected[i].scrap) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i], "FScrapQtyCu"), expected[i].scrapCu) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i], "FScrapPer"), expected[i].scrapPer) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i], "FDiffQty"), expected[i].diff) << i;
        EXPECT_DOUBLE_EQ(Num(rows[i], "FDiffQtyCu"), expected[i].diffCu) << i;
    }
}

TEST_F(NamedQueries, MaterialNeedWithStockServingOrdersInTurn) {
    std::vector<Row> rows = Run("PPBOMMaterialNeed", Criteria({}));
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> keys;
    for (const Row& row : rows) {
        keys.push_back(Text(row, "FNumber") + "/" + Text(row, "FIcmoBillNo"));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"M.01/WORK001", "M.01/WORK002", "M.02/WORK001",
                                              "M.02/WW001"}));
    // M.01: 3 on hand; WORK001 has all it needs, WORK002 still lacks 5 - 3.
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQty"), 22);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyOut"), 25);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyPro"), 0);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyInv"), 3);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyInvCu"), 3000);
    EXPECT_EQ(Text(rows[0], "FStockNumber"), "S.01");
    EXPECT_EQ(Text(rows[0], "FStockName"), "原料仓");
    EXPECT_EQ(Text(rows[0], "FWorkShopName"), "一车间");
    EXPECT_EQ(Text(rows[0], "FWorkTypeName"), "普通生产");
    EXPECT_DOUBLE_EQ(Num(rows[0], "FProcQty"), 10);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FProcQtyCu"), 1);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyLack"), 0);
    EXPECT_DOUBLE_EQ(Num(rows[1], "FQtyPro"), 5);
    EXPECT_DOUBLE_EQ(Num(rows[1], "FQtyLack"), 2);
    EXPECT_DOUBLE_EQ(Num(rows[1], "FQtyLackCu"), 2000);
    // M.02: none on hand.
    EXPECT_DOUBLE_EQ(Num(rows[2], "FQtyPro"), 2);
    EXPECT_DOUBLE_EQ(Num(rows[2], "FQtyLack"), 2);
    EXPECT_EQ(Text(rows[2], "FStockNumber"), "<null>");
    EXPECT_EQ(Text(rows[3], "FWorkShopName"), "供应商甲");
    EXPECT_DOUBLE_EQ(Num(rows[3], "FQtyLack"), 0);
    EXPECT_DOUBLE_EQ(Num(rows[3], "FSumSort"), 0);
    EXPECT_DOUBLE_EQ(Num(rows[0], "FQtyDecimal"), 2);

    EXPECT_EQ(Run("PPBOMMaterialNeed", Criteria({{"BBill", "WW001"}})).size(), 1u);
}

// The stock serves every open line in turn whatever the criteria show, so a line's suggested
// order quantity is the same in every range that shows it, and the suggestions of two adjacent
// ranges add up to those of both together.
TEST_F(NamedQueries, MaterialNeedSuggestionDoesNotDependOnTheRange) {
    // WORK001 (March) still lacks 2 KG of M.01; the 3 KG on hand cover it, and WORK002
    // (April) then lacks 2 + 5 - 3 = 4.
    session.Execute("UPDATE PPBOMEntry SET FStockQty=20 WHERE FInterID=500 AND FEntryID=1");
    struct Case {
        const char* name;
        std::shared_ptr<NamedValues> criteria;
        std::vector<std::string> lacks; // material/order:lack
    };
    const Case cases[] = {
        {"every line",
         Criteria({}),
         {"M.01/WORK001:0", "M.01/WORK002:4", "M.02/WORK001:2", "M.02/WW001:0"}},
        {"March", // WW001 by its check date
         Criteria({{"BDate", "2024-03-01"}, {"EDate", "2024-03-31"}}),
         {"M.01/WORK001:0", "M.02/WORK001:2", "M.02/WW001:0"}},
        {"April", Criteria({{"BDate", "2024-04-01"}, {"EDate", "2024-04-30"}}), {"M.01/WORK002:4"}},
        {"one order", Criteria({{"BBill", "WORK002"}, {"EBill", "WORK002"}}), {"M.01/WORK002:4"}},
        {"one material",
         Criteria({{"BItemNumber", "M.01"}, {"EItemNumber", "M.01"}}),
         {"M.01/WORK001:0", "M.01/WORK002:4"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const Row& row : Run("PPBOMMaterialNeed", c.criteria)) {
            EXPECT_DOUBLE_EQ(Num(row, "FQtyInv"), Text(row, "FNumber") == "M.01" ? 3 : 0) << c.name;
            got.push_back(Text(row, "FNumber") + "/" + Text(row, "FIcmoBillNo") + ":" +
                          FormatDouble(Num(row, "FQtyLack")));
        }
        EXPECT_EQ(got, c.lacks) << c.name;
    }
}

} // namespace
