// The consumption-detail batch on a small production database whose figures are worked by hand
// (Rpt415Fixture.h): every detail row beside the plan lines, issues, consumption and receipts it
// comes from, the sum rows and the rules that count each quantity once.
#include "reports/materialplan/Rpt415Batch.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/NamedValues.h"
#include "platform/tsql/Session.h"
#include "reports/frame/BatchText.h"
#include "reports/materialplan/Rpt415Clauses.h"
#include "tests/reports/Rpt415Fixture.h"
#include "tests/support/BatchSessionTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <map>

namespace {

std::string Cell(const Variant& value) {
    if (value.IsNull() || value.IsEmpty()) {
        return "";
    }
    if (value.IsNumeric()) {
        // Quantities pass through binary floating point: 10 digits are what the columns hold.
        const double rounded = std::round(value.ToDouble() * 1e10) / 1e10;
        return FormatDouble(rounded);
    }
    return value.ToString();
}

using Row = std::map<std::string, Variant>;

std::vector<Row> ReadAll(Recordset& rs) {
    std::vector<Row> rows;
    if (rs.RecordCount() == 0) {
        return rows;
    }
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        Row row;
        for (size_t i = 0; i < static_cast<size_t>(rs.Fields().Count()); ++i) {
            row[rs.Fields().Item(i)->Name()] = rs.Value(i);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The fields given, joined by "|", one line per row in the batch's order.
std::vector<std::string> Lines(const std::vector<Row>& rows, const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    for (const Row& row : rows) {
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i) {
            line += (i ? "|" : "") + Cell(row.at(fields[i]));
        }
        out.push_back(line);
    }
    return out;
}

double Number(const Row& row, const std::string& field) {
    const Variant& v = row.at(field);
    return v.IsNull() || v.IsEmpty() ? 0 : v.ToDouble();
}

class Rpt415BatchTest : public BatchSessionTest {
protected:
    Rpt415BatchTest() : BatchSessionTest(kRpt415Fixture) {}

    static std::shared_ptr<NamedValues> Criteria() {
        auto f = std::make_shared<NamedValues>();
        f->SetValue("OK", true);
        f->SetValue("BDate", "2024-03-01");
        f->SetValue("EDate", "2024-03-31");
        for (const char* key :
             {"BItemNumber", "EItemNumber", "BPItemNumber", "EPItemNumber", "BCustNumber",
              "ECustNumber", "BDeptNumber", "EDeptNumber", "BSuplyNumber", "ESuplyNumber"}) {
            f->SetValue(key, "");
        }
        f->SetValue("CheckState", int16_t(0));
        f->SetValue("CheckMode", int16_t(0));
        f->SetValue("cobSum", int16_t(0));
        f->SetValue("SuspendState", int16_t(0));
        return f;
    }

    std::vector<Row> Run(const NamedValues& criteria, bool subcontract, bool longNumber = true,
                         const std::string& language = "CHS") {
        const Rpt415Clauses clauses = Rpt415Clauses::Build(criteria, subcontract, longNumber);
        Rpt415Batch::Inputs in;
        in.where = clauses.m_sWhere;
        in.itemWhere = clauses.m_sItemWhere;
        in.joinFlags = clauses.m_iJoinFlags;
        in.subcontract = subcontract;
        in.longNumber = longNumber;
        in.language = language;
        std::shared_ptr<Recordset> rs = session->Execute(Rpt415Batch(in).BuildSql());
        return ReadAll(*rs);
    }
};

const std::vector<std::string> kFigures = {
    "FSumSort",      "FDeptName",        "FICMOBillNo",       "FItemNumber",  "FCheckStatus",
    "FPlanQty",      "FPlanQtyCU",       "FPPBOMQtyMust",     "FPPBOMAuxQtyMust",
    "FPPBOMStockQty", "FPPBOMAuxStockQty", "FPPBOMScrapQty",  "FSupplyQty",   "FWIPQty",
    "FAuxWIPQty",    "FSourceBillNo",    "FSourceEntryID",    "FFinishQty",   "FAuxFinishQty",
    "FConsumeQty",   "FAuxConsumeQty"};

// The file asks for exactly what the report fills in; as it stands it is the batch of task orders
// on all orders, with long codes and Chinese type names.
TEST_F(Rpt415BatchTest, FileAsksForWhatTheReportFillsAndRunsAsItStands) {
    const BatchText file(Rpt415Batch::Text());
    EXPECT_EQ(file.SlotNames(), (std::set<std::string>{"itemFilter", "where"}));
    EXPECT_EQ(file.KeyValues(), (std::map<std::string, std::set<std::string>>{
                                    {"codes", {"long", "short"}},
                                    {"deptJoin", {"no", "yes"}},
                                    {"itemJoin", {"no", "yes"}},
                                    {"lang", {"chs", "cht", "en"}},
                                    {"module", {"task", "subc"}},
                                    {"prodJoin", {"no", "yes"}}}));
    EXPECT_NO_THROW(session->Execute(Rpt415Batch::Text()));
}

// Task orders, worked by hand: WO001's three consumption records on each of its two plan lines,
// WO002's two plan lines without consumption, order, workshop and total rows.
TEST_F(Rpt415BatchTest, TaskOrderRowsAgreeWithTheProductionTables) {
    const std::vector<Row> rows = Run(*Criteria(), false);
    const std::vector<std::string> expected = {
        // plan line 50/1 (501, BOX of 10): consumed 24 + 4 + 2 of its 30
        "0|机加车间|WO001|03.501|下达|20|2|40|4|42|4.2|1|2|11|1.1|CIN900|1|12|1|24|2.4",
        // the graded receipt line 901/2 holds no work in process; 1 received / usage 0.5 = 2
        "0|机加车间|WO001|03.501|下达|20|2|40|4|42|4.2|1|2|0|0|CIN901|2|2|0|4|0.4",
        // transfer-out 970, line number 7: 0.5 BOX = 5; its line 2 is no graded receipt line
        "0|机加车间|WO001|03.501|下达|20|2|40|4|42|4.2|1|2|11|1.1|TOUT970|7|5|1|2|0.2",
        // 502's production unit has coefficient 0: its common-unit figures stay in base units
        "0|机加车间|WO001|03.502|下达|20|2|20|20|20|20|0|0|5|5|CIN900|1|12|1|12|12",
        "0|机加车间|WO001|03.502|下达|20|2|20|20|20|20|0|0|0|0|CIN901|2|2|0|2|2",
        "0|机加车间|WO001|03.502|下达|20|2|20|20|20|20|0|0|5|5|TOUT970|7|5|1|1|1",
        // each plan line once, each source line once; planned 20 = 2 BOX
        "100|机加车间|WO001(小计)|||20|2|60|24|62|24.2|1|2|||||19|2|45|18",
        "101|机加车间(小计)||||20|2|60|24|62|24.2|1|0|||||19|2|45|18",
        // two plan lines of one material with equal figures both count
        "0|装配车间|WO002|03.501|结案|10|1|10|1|10|1|0|0|10|1|||0|0|0|0",
        "0|装配车间|WO002|03.501|结案|10|1|10|1|10|1|0|0|10|1|||0|0|0|0",
        "100|装配车间|WO002(小计)|||10|1|20|2|20|2|0|0|||||0|0|0|0",
        "101|装配车间(小计)||||10|1|20|2|20|2|0|0|||||0|0|0|0",
        "102|总计||||30|3|80|26|82|26.2|1|0|||||19|2|45|18",
    };
    EXPECT_EQ(Lines(rows, kFigures), expected);
    // The detail rows' names, units, source types and makers.
    const Row& first = rows.front();
    EXPECT_EQ(Cell(first.at("FProductNumber")), "01.100");
    EXPECT_EQ(Cell(first.at("FProductName")), "齿轮箱");
    EXPECT_EQ(Cell(first.at("FProductUnitName")), "个");
    EXPECT_EQ(Cell(first.at("FProductCUUnitName")), "箱");
    EXPECT_EQ(Cell(first.at("FItemName")), "轴承");
    EXPECT_EQ(Cell(first.at("FUnitName")), "个");
    EXPECT_EQ(Cell(first.at("FCUUnitName")), "箱");
    EXPECT_EQ(Cell(first.at("FTranTypeName")), "产品入库");
    EXPECT_EQ(Cell(first.at("FBillerName")), "管理员");
    EXPECT_EQ(Cell(first.at("FNote")), "首批");
    EXPECT_EQ(Cell(first.at("FPPBOMBillNo")), "PP050");
    EXPECT_EQ(Cell(first.at("FQtyDecimal")), "2");
    EXPECT_EQ(Cell(rows[2].at("FTranTypeName")), "工序转出单");
    EXPECT_EQ(Cell(rows.back().at("FDataType")), "1");
    EXPECT_EQ(Cell(rows.back().at("FQtyDecimal")), "2");
}

// Subcontract order lines, worked by hand: two lines of one product, each summed on its own;
// both graded receipt lines of line 1 added to its received quantity.
TEST_F(Rpt415BatchTest, SubcontractRowsAgreeWithTheProductionTables) {
    const std::vector<Row> rows = Run(*Criteria(), true);
    const std::vector<std::string> fields = {
        "FSumSort",      "FDeptName",         "FICMOBillNo",    "FICMOEntryID", "FProductNumber",
        "FCheckStatus",  "FPlanQty",          "FPlanQtyCU",     "FPPBOMQtyMust", "FPPBOMAuxQtyMust",
        "FPPBOMStockQty", "FWIPQty",          "FAuxWIPQty",     "FTranTypeName", "FSourceBillNo",
        "FFinishQty",    "FAuxFinishQty",     "FConsumeQty",    "FAuxConsumeQty", "FICMOType",
        "FDeptType",     "FDataType"};
    const std::vector<std::string> expected = {
        "0|华东五金厂|SC001|1|01.100|审核|6|6|12|1.2|12|4|0.4|委外加工入库|WWIN910|4|4|8|0.8|0|0|0",
        // received 4 plus graded 1 / 0.5 + 0.5 / 0.5
        "100|华东五金厂|SC001|1|01.100(小计)||6|6|12|1.2|12|||||7|7|8|0.8|0|0|0",
        "0|华东五金厂|SC001|2|01.100|关闭|4|4|8|0.8|8|6|0.6|委外加工入库|WWIN911|2|2|2|0.2|0|0|0",
        "100|华东五金厂|SC001|2|01.100(小计)||4|4|8|0.8|8|||||2|2|2|0.2|0|0|0",
        "101|华东五金厂|SC001(小计)|0|||10|10|20|2|20|||||9|9|10|1|1|0|0",
        "102|华东五金厂(小计)||0|||10|10|20|2|20|||||9|9|10|1|0|1|0",
        "102|总计||0|||10|10|20|2|20|||||9|9|10|1|0|0|1",
    };
    EXPECT_EQ(Lines(rows, fields), expected);
}

// Every sum row equals the sum of the rows it sums, in both modules.
TEST_F(Rpt415BatchTest, EveryTotalIsTheSumOfItsRows) {
    const std::vector<std::string> summed = {
        "FPlanQty",       "FPlanQtyCU",        "FPPBOMQtyMust", "FPPBOMAuxQtyMust",
        "FPPBOMStockQty", "FPPBOMAuxStockQty", "FPPBOMScrapQty", "FPPBOMAuxScrapQty",
        "FFinishQty",     "FAuxFinishQty",     "FConsumeQty",   "FAuxConsumeQty"};
    for (bool subc : {false, true}) {
        SCOPED_TRACE(subc ? "subcontract" : "task orders");
        const std::vector<Row> rows = Run(*Criteria(), subc);
        // The sum rows in order of their level: each sums the rows of the level below.
        const std::vector<std::pair<int, int>> levels =
            subc ? std::vector<std::pair<int, int>>{{101, 100}, {102, 101}}
                 : std::vector<std::pair<int, int>>{{101, 100}};
        for (const auto& [upper, lower] : levels) {
            for (const Row& sum : rows) {
                if (Number(sum, "FSumSort") != upper || Number(sum, "FDataType") != 0) {
                    continue;
                }
                for (const std::string& field : summed) {
                    double total = 0;
                    for (const Row& r : rows) {
                        const bool below = Number(r, "FSumSort") == lower &&
                                           Number(r, "FDeptID") == Number(sum, "FDeptID") &&
                                           (upper != 101 || !subc ||
                                            Number(r, "FICMOInterID") == Number(sum, "FICMOInterID"));
                        total += below ? Number(r, field) : 0;
                    }
                    EXPECT_NEAR(Number(sum, field), total, 1e-9) << upper << " " << field;
                }
            }
        }
        const Row& grand = rows.back();
        ASSERT_EQ(Number(grand, "FDataType"), 1);
        const int top = subc ? 102 : 101;
        for (const std::string& field : summed) {
            double total = 0;
            for (const Row& r : rows) {
                total += Number(r, "FSumSort") == top && Number(r, "FDataType") == 0 ? Number(r, field) : 0;
            }
            EXPECT_NEAR(Number(grand, field), total, 1e-9) << field;
        }
        // Consumed quantities of the line or order rows are their detail rows'.
        for (const Row& sum : rows) {
            if (Number(sum, "FSumSort") != 100) {
                continue;
            }
            double consumed = 0;
            for (const Row& r : rows) {
                if (Number(r, "FSumSort") == 0 &&
                    Number(r, "FICMOInterID") == Number(sum, "FICMOInterID") &&
                    Number(r, "FICMOEntryID") == Number(sum, "FICMOEntryID")) {
                    consumed += Number(r, "FConsumeQty");
                }
            }
            EXPECT_NEAR(Number(sum, "FConsumeQty"), consumed, 1e-9);
        }
    }
}

// A material range keeps the plan lines of its materials, with or without consumption, and only
// the consumption entries of its materials.
TEST_F(Rpt415BatchTest, MaterialRangeKeepsPlanLinesWithoutConsumption) {
    auto criteria = Criteria();
    criteria->SetValue("EItemNumber", "03.501");
    const std::vector<Row> rows = Run(*criteria, false);
    const std::vector<std::string> expected = {
        "0|WO001|03.501|24", "0|WO001|03.501|4", "0|WO001|03.501|2", "100|WO001(小计)||30",
        "101|||30",          "0|WO002|03.501|0", "0|WO002|03.501|0", "100|WO002(小计)||0",
        "101|||0",           "102|||30"};
    EXPECT_EQ(Lines(rows, {"FSumSort", "FICMOBillNo", "FItemNumber", "FConsumeQty"}), expected);
}

// Consumption from an unapproved product receipt shows 0 only when stock moves on saving.
TEST_F(Rpt415BatchTest, UnapprovedReceiptConsumesNothingWhenStockMovesOnSaving) {
    auto consumed = [&] {
        std::vector<std::string> out;
        for (const Row& r : Run(*Criteria(), false)) {
            if (Cell(r.at("FSourceBillNo")) == "CIN901") {
                out.push_back(Cell(r.at("FConsumeQty")));
            }
        }
        return out;
    };
    EXPECT_EQ(consumed(), (std::vector<std::string>{"4", "2"}));
    Exec("INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES ('IC', 'UPSTOCKWHENSAVE', '1')");
    EXPECT_EQ(consumed(), (std::vector<std::string>{"4", "2"}));
    Exec("UPDATE t_SystemProfile SET FValue = '0' WHERE FKey = 'UPSTOCKWHENSAVE'");
    EXPECT_EQ(consumed(), (std::vector<std::string>{"0", "0"}));
}

// Only a live, unapproved receipt line of the consumption's own order (line) counts it as 0, in
// both modules: an approved or cancelled receipt, or a line of another order, leaves it whole.
TEST_F(Rpt415BatchTest, ReceiptStateDecidesEachModulesConsumption) {
    struct Case {
        const char* name;
        bool subcontract;
        const char* bill; // the consumption's source bill
        const char* change;
        const char* whenSave; // UPSTOCKWHENSAVE, or nullptr for none
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"task unapproved", false, "CIN901", "", "0", {"0", "0"}},
        {"task approved", false, "CIN901", "UPDATE ICStockBill SET FStatus = 1 WHERE FInterID = 901",
         "0", {"4", "2"}},
        {"task cancelled", false, "CIN901",
         "UPDATE ICStockBill SET FCancellation = 1 WHERE FInterID = 901", "0", {"4", "2"}},
        {"task line of another order", false, "CIN901",
         "UPDATE ICStockBillEntry SET FICMOInterID = 2 WHERE FInterID = 901 AND FEntryID = 2", "0",
         {"4", "2"}},
        {"subcontract unapproved", true, "WWIN910",
         "UPDATE ICStockBill SET FStatus = 0 WHERE FInterID = 910", "0", {"0"}},
        {"subcontract unapproved, stock moves on approval", true, "WWIN910",
         "UPDATE ICStockBill SET FStatus = 0 WHERE FInterID = 910", "1", {"8"}},
        {"subcontract approved", true, "WWIN910", "", "0", {"8"}},
        {"subcontract cancelled", true, "WWIN910",
         "UPDATE ICStockBill SET FStatus = 0, FCancellation = 1 WHERE FInterID = 910", "0", {"8"}},
        {"subcontract line of another order line", true, "WWIN910",
         "UPDATE ICStockBill SET FStatus = 0 WHERE FInterID = 910;"
         "UPDATE ICStockBillEntry SET FOrderEntryID = 2 WHERE FInterID = 910",
         "0", {"8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("UPDATE ICStockBill SET FStatus = CASE FInterID WHEN 901 THEN 0 ELSE 1 END, "
             "FCancellation = 0;"
             "UPDATE ICStockBillEntry SET FICMOInterID = 1 WHERE FInterID = 901 AND FEntryID = 2;"
             "UPDATE ICStockBillEntry SET FOrderEntryID = 1 WHERE FInterID = 910;"
             "DELETE FROM t_SystemProfile WHERE FKey = 'UPSTOCKWHENSAVE';");
        Exec(c.change);
        if (c.whenSave) {
            Exec(std::string("INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES "
                             "('IC', 'UPSTOCKWHENSAVE', '") +
                 c.whenSave + "')");
        }
        std::vector<std::string> consumed;
        for (const Row& r : Run(*Criteria(), c.subcontract)) {
            if (Cell(r.at("FSumSort")) == "0" && Cell(r.at("FSourceBillNo")) == c.bill) {
                consumed.push_back(Cell(r.at("FConsumeQty")));
            }
        }
        EXPECT_EQ(consumed, c.expected);
    }
}

// Short codes, the type names in each language, and the criteria that choose orders.
TEST_F(Rpt415BatchTest, CodesLanguagesAndOrderCriteria) {
    EXPECT_EQ(Cell(Run(*Criteria(), false, false).front().at("FItemNumber")), "M501");
    EXPECT_EQ(Cell(Run(*Criteria(), false, false).front().at("FProductNumber")), "P100");
    EXPECT_EQ(Cell(Run(*Criteria(), false, true, "cht").front().at("FTranTypeName")), "產品入庫");
    EXPECT_EQ(Cell(Run(*Criteria(), false, true, "en").front().at("FTranTypeName")),
              "Product receipt");
    EXPECT_EQ(Cell(Run(*Criteria(), false, true, "de").front().at("FTranTypeName")), "产品入库");

    struct Case {
        const char* key;
        const char* value;
        bool subcontract;
        std::vector<std::string> orders; // the orders of the detail rows, in order
    };
    const std::vector<Case> cases = {
        {"BCustNumber", "WO002", false, {"WO002"}},
        {"EDeptNumber", "D01", false, {"WO001"}},
        {"BPItemNumber", "01.101", false, {}},
        {"CheckState", "2", false, {"WO002"}},
        {"CheckState", "1", true, {"SC001"}},
        {"CheckState", "2", true, {"SC001"}},
        {"BSuplyNumber", "S0002", true, {}},
        {"EDate", "2024-03-05", false, {"WO001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        auto criteria = Criteria();
        if (std::string(c.key).rfind("Check", 0) == 0) {
            criteria->SetValue(c.key, int16_t(std::stoi(c.value)));
        } else {
            criteria->SetValue(c.key, std::string(c.value));
        }
        std::vector<std::string> orders;
        for (const Row& r : Run(*criteria, c.subcontract)) {
            const std::string order = Cell(r.at("FICMOBillNo"));
            if (Number(r, "FSumSort") == 0 && (orders.empty() || orders.back() != order)) {
                orders.push_back(order);
            }
        }
        EXPECT_EQ(orders, c.orders);
    }
}

// A graded line whose usage is 0 converts its receipts one for one instead of dividing by zero:
// the run goes on and no total loses the quantity to an empty value.
TEST_F(Rpt415BatchTest, ZeroUsageOfAGradedLineCountsAsOne) {
    Exec("UPDATE PPBOMEntry SET FQtyScrap = 0 WHERE FMaterielType = 374");
    std::vector<std::string> finished;
    for (const Row& r : Run(*Criteria(), true)) {
        finished.push_back(Cell(r.at("FFinishQty")));
    }
    // line 1: received 4 + graded 1 + 0.5
    EXPECT_EQ(finished, (std::vector<std::string>{"4", "5.5", "2", "2", "7.5", "7.5", "7.5"}));
    for (const Row& r : Run(*Criteria(), false)) {
        if (Cell(r.at("FSourceBillNo")) == "CIN901") {
            EXPECT_EQ(Cell(r.at("FFinishQty")), "1");
        }
    }
}

// A subcontract plan line shows the names and the plan-line quantities only when its product and
// material are both items, and counts its quantities only when it carries an order line.
TEST_F(Rpt415BatchTest, SubcontractPlanLineNamesAndQuantitiesNeedItemsAndAnOrderLine) {
    struct Case {
        const char* name;
        const char* line; // a second plan line of PP061 (order line 2, product 01.100)
        const char* expected; // FItemNumber|FItemName|FProductName|FModel|FQtyDecimal|FPPBOMQtyMust|
                              // FPPBOMAuxQtyMust|FWIPQty|FPPBOMStockQty|FAuxConsumeQty
    };
    const Case cases[] = {
        {"an item carrying the order line", "(61, 2, 1001, 2, 502, 10, 371, 1, 5, 3, 0, 0, 2, 0)",
         "03.502|螺栓|齿轮箱|M8|0|5|5|2|3|0"},
        {"an item without the order line", "(61, 2, 1001, 0, 502, 10, 371, 1, 5, 3, 0, 0, 2, 0)",
         "03.502|螺栓|齿轮箱|M8|0|0|0|0|0|0"},
        {"a material that is no item", "(61, 2, 1001, 2, 999, 10, 371, 1, 5, 3, 0, 0, 2, 0)",
         "||||0|0|0|0|0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Exec(std::string("INSERT INTO PPBOMEntry (FInterID, FEntryID, FICMOInterID, FOrderEntryID, "
                         "FItemID, FUnitID, FMaterielType, FQtyScrap, FQtyMust, FStockQty, "
                         "FDiscardQty, FQtyConsume, FWIPQty, FQtySupply) VALUES ") +
             c.line);
        std::vector<Row> added;
        for (const Row& r : Run(*Criteria(), true)) {
            if (Cell(r.at("FSumSort")) == "0" && Cell(r.at("FPPBOMInterID")) == "61" &&
                Cell(r.at("FPPBomEntryId")) == "2") {
                added.push_back(r);
            }
        }
        EXPECT_EQ(Lines(added, {"FItemNumber", "FItemName", "FProductName", "FModel", "FQtyDecimal",
                                "FPPBOMQtyMust", "FPPBOMAuxQtyMust", "FWIPQty", "FPPBOMStockQty",
                                "FAuxConsumeQty"}),
                  std::vector<std::string>{c.expected});
    }
}

// No chosen order: no rows at all, not even a total.
TEST_F(Rpt415BatchTest, NoOrdersGiveNoRows) {
    auto criteria = Criteria();
    criteria->SetValue("BCustNumber", "ZZZ");
    EXPECT_TRUE(Run(*criteria, false).empty());
    EXPECT_TRUE(Run(*criteria, true).empty());
}

} // namespace
