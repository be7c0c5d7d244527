// The work-in-process batch on a small production database whose figures are known by hand:
// task orders under workshops and processing units, subcontract order lines, every grouping
// choice, and the sums that must count each quantity once.
#include "reports/materialplan/Rpt409Batch.h"
#include "reports/frame/BatchText.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/NamedValues.h"
#include "platform/tsql/Session.h"
#include "reports/materialplan/Rpt409Clauses.h"
#include "tests/reports/Rpt409Fixture.h"
#include "tests/support/BatchSessionTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace {

std::string Cell(const Variant& value) {
    if (value.IsNull() || value.IsEmpty()) {
        return "";
    }
    if (value.IsNumeric()) {
        return FormatDouble(value.ToDouble());
    }
    return value.ToString();
}

struct Rows {
    std::vector<std::string> fields;
    std::vector<std::map<std::string, Variant>> rows;
};

Rows ReadAll(Recordset& rs) {
    Rows out;
    for (size_t i = 0; i < static_cast<size_t>(rs.Fields().Count()); ++i) {
        out.fields.push_back(rs.Fields().Item(i)->Name());
    }
    if (rs.RecordCount() == 0) {
        return out;
    }
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        std::map<std::string, Variant> row;
        for (size_t i = 0; i < out.fields.size(); ++i) {
            row[out.fields[i]] = rs.Value(i);
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

class Rpt409BatchTest : public BatchSessionTest {
protected:
    Rpt409BatchTest() : BatchSessionTest(kRpt409Fixture) {}

    static std::shared_ptr<NamedValues> Criteria(int cobSum, int checkMode, int checkState,
                                                 int suspend) {
        auto f = std::make_shared<NamedValues>();
        f->SetValue("OK", true);
        f->SetValue("BDate", "2024-03-01");
        f->SetValue("EDate", "2024-03-31");
        for (const char* key :
             {"BItemNumber", "EItemNumber", "BPItemNumber", "EPItemNumber", "BCustNumber",
              "ECustNumber", "BDeptNumber", "EDeptNumber", "BSuplyNumber", "ESuplyNumber"}) {
            f->SetValue(key, "");
        }
        f->SetValue("CheckState", int16_t(checkState));
        f->SetValue("CheckMode", int16_t(checkMode));
        f->SetValue("cobSum", int16_t(cobSum));
        f->SetValue("SuspendState", int16_t(suspend));
        return f;
    }

    Rows Run(const NamedValues& criteria, const std::string& module) {
        const Rpt409Clauses clauses = Rpt409Clauses::Build(criteria, module, module, true);
        Rpt409Batch::Inputs in{clauses.m_sDeptWhere, clauses.m_sUnitWhere, clauses.m_sItemWhere,
                               criteria.Value("cobSum")};
        std::shared_ptr<Recordset> rs = session->Execute(Rpt409Batch(in).BuildSql(module));
        return ReadAll(*rs);
    }

    // One line per row: the given fields joined by "|"; the detail rows of one group sorted,
    // since their order within the group is not defined.
    static std::vector<std::string> Lines(const Rows& rows, const std::vector<std::string>& fields,
                                          const std::vector<std::string>& groupKeys) {
        std::vector<std::pair<std::string, std::string>> keyed;
        for (const auto& row : rows.rows) {
            std::string key, line;
            for (const std::string& k : groupKeys) {
                key += Cell(row.at(k)) + "|";
            }
            for (size_t i = 0; i < fields.size(); ++i) {
                line += (i ? "|" : "") + Cell(row.at(fields[i]));
            }
            keyed.push_back({key, line});
        }
        std::vector<std::string> out;
        for (size_t i = 0; i < keyed.size();) {
            size_t j = i;
            while (j < keyed.size() && keyed[j].first == keyed[i].first) {
                ++j;
            }
            std::vector<std::string> group;
            for (size_t k = i; k < j; ++k) {
                group.push_back(keyed[k].second);
            }
            std::sort(group.begin(), group.end());
            out.insert(out.end(), group.begin(), group.end());
            i = j;
        }
        return out;
    }
};

const std::vector<std::string> kDataFields = {"FRow",
                                              "FDeptID",
                                              "FDeptNumber",
                                              "FDeptName",
                                              "FDeptType",
                                              "FICMOInterID",
                                              "FICMOBillNo",
                                              "FBillNo",
                                              "FPosPlace",
                                              "FItemId",
                                              "FChildItemId",
                                              "FNumber",
                                              "FShortNumber",
                                              "FName",
                                              "FModel",
                                              "FUnitName",
                                              "FProQtyDecimal",
                                              "FPriceDecimal",
                                              "FBillInterID",
                                              "FStatus",
                                              "FSuspend",
                                              "FPlanQty",
                                              "FProInQty",
                                              "FLeaveQty",
                                              "FQtyDecimal",
                                              "FChildNumber",
                                              "FChildShortNumber",
                                              "FChildName",
                                              "FChildModel",
                                              "FChildUnitName",
                                              "FChildNeedQty",
                                              "FChildOutQty",
                                              "FChildDiscardQty",
                                              "FChildWIPQty",
                                              "FUnitNameCu",
                                              "FPlanQtyCu",
                                              "FProInQtyCu",
                                              "FLeaveQtyCu",
                                              "FChildUnitNameCu",
                                              "FChildNeedQtyCu",
                                              "FChildOutQtyCu",
                                              "FChildDiscardQtyCu",
                                              "FChildWIPQtyCu",
                                              "FSumSort",
                                              "FInterID",
                                              "FTranType"};

const std::vector<std::string> kOrderFields = {"FDeptName",     "FICMOBillNo",  "FChildNumber",
                                               "FChildNeedQty", "FChildOutQty", "FChildDiscardQty",
                                               "FChildWIPQty",  "FPlanQty",     "FProInQty",
                                               "FLeaveQty",     "FSumSort"};

// The file asks for exactly what the report fills in, and as it stands it is the batch of task
// orders by order on all orders: what a reader runs with tsqlrun is what the report runs.
TEST_F(Rpt409BatchTest, FileAsksForWhatTheReportFillsAndRunsAsItStands) {
    const BatchText file(Rpt409Batch::Text());
    EXPECT_EQ(file.SlotNames(), (std::set<std::string>{"deptWhere", "itemWhere", "unitWhere"}));
    EXPECT_EQ(file.KeyValues(), (std::map<std::string, std::set<std::string>>{
                                    {"grouping", {"order", "dept", "line"}},
                                    {"module", {"task", "subc"}}}));
    for (const char* module : {"CJ", "SUBC", "REPM"}) {
        for (int cobSum : {0, 1, 2}) {
            EXPECT_NO_THROW(Rpt409Batch({"", "", "", Variant(int32_t{cobSum})}).BuildSql(module))
                << module << " " << cobSum;
        }
    }
    const Rows asItStands = ReadAll(*session->Execute(Rpt409Batch::Text()));
    const Rows filled =
        ReadAll(*session->Execute(Rpt409Batch({"", "", "", Variant(int32_t{0})}).BuildSql("CJ")));
    ASSERT_FALSE(filled.rows.empty());
    EXPECT_EQ(asItStands.fields, filled.fields);
    EXPECT_EQ(Lines(asItStands, kOrderFields, {"FDeptType", "FDeptName", "FICMOBillNo"}),
              Lines(filled, kOrderFields, {"FDeptType", "FDeptName", "FICMOBillNo"}));
}

TEST_F(Rpt409BatchTest, TaskOrdersByWorkshopAndOrder) {
    const Rows rows = Run(*Criteria(0, 1, 0, 0), "CJ");
    ASSERT_FALSE(rows.fields.empty());
    EXPECT_EQ(rows.fields, kDataFields);
    const std::vector<std::string> expected = {
        // WO002 has two plan lines of its smallest material: the product counts once
        "机加车间|WO001|03.501|20|15|1|14|10|4|6|0",
        "机加车间|WO001|03.502|10|10|0|10|10|4|6|0",
        "机加车间|WO001(小计)||30|25|1|24|10|4|6|101",
        "机加车间|WO002|03.501|3|3|1|2|5|0|5|0",
        "机加车间|WO002|03.501|5|2|0|2|5|0|5|0",
        "机加车间|WO002(小计)||8|5|1|4|5|0|5|101",
        "机加车间(小计)|||38|30|2|28|15|4|11|110",
        "装配车间|WO003|03.502|8|8|0|8|8|8|0|0",
        "装配车间|WO003(小计)||8|8|0|8|8|8|0|101",
        "装配车间(小计)|||8|8|0|8|8|8|0|110",
        // WO002 is also given out to a processing unit
        "华东五金厂|WO002|03.501|3|3|1|2|5|0|5|0",
        "华东五金厂|WO002|03.501|5|2|0|2|5|0|5|0",
        "华东五金厂|WO002(小计)||8|5|1|4|5|0|5|101",
        "华东五金厂(小计)|||8|5|1|4|5|0|5|110",
        "总计|||54|43|3|40|28|12|16|100",
    };
    EXPECT_EQ(Lines(rows, kOrderFields, {"FDeptType", "FDeptName", "FICMOBillNo"}), expected);
}

TEST_F(Rpt409BatchTest, TaskOrdersByWorkshopAndMaterial) {
    const Rows rows = Run(*Criteria(1, 1, 0, 0), "CJ");
    const std::vector<std::string> expected = {
        "机加车间|03.501|28|20|2|18|0",   "机加车间|03.502|10|10|0|10|0",
        "机加车间(小计)||38|30|2|28|110", "装配车间|03.502|8|8|0|8|0",
        "装配车间(小计)||8|8|0|8|110",    "华东五金厂|03.501|8|5|1|4|0",
        "华东五金厂(小计)||8|5|1|4|110",  "总计||54|43|3|40|100",
    };
    EXPECT_EQ(Lines(rows,
                    {"FDeptName", "FChildNumber", "FChildNeedQty", "FChildOutQty",
                     "FChildDiscardQty", "FChildWIPQty", "FSumSort"},
                    {"FDeptType", "FDeptName"}),
              expected);
}

TEST_F(Rpt409BatchTest, SubcontractOrdersByUnitOrderAndLine) {
    const std::vector<std::string> fields = {"FDeptName",        "FICMOBillNo",   "FOrderEntryID",
                                             "FChildNumber",     "FChildNeedQty", "FChildOutQty",
                                             "FChildDiscardQty", "FChildWIPQty",  "FPlanQty",
                                             "FProInQty",        "FLeaveQty",     "FSumSort"};
    const std::vector<std::string> keys = {"FDeptType", "FDeptName", "FICMOBillNo",
                                           "FOrderEntryID"};
    // Line 2 has two plan lines of its smallest material: its product counts once.
    const std::vector<std::string> lines = {
        "华东五金厂|SC001|1|03.501|12|6|0|6|6|2|4|0",
        "华东五金厂|SC001|1|03.502|6|6|0|6|6|2|4|0",
        "华东五金厂|SC001|1(小计)||18|12|0|12|6|2|4|102",
        "华东五金厂|SC001|2|03.502|2|1|1|0|4|1|3|0",
        "华东五金厂|SC001|2|03.502|4|4|0|4|4|1|3|0",
        "华东五金厂|SC001|2(小计)||6|5|1|4|4|1|3|102",
        "华东五金厂|SC001(小计)|||24|17|1|16|10|3|7|101",
        "华东五金厂(小计)||||24|17|1|16|10|3|7|110",
        "总计||||24|17|1|16|10|3|7|100",
    };
    const Rows byLine = Run(*Criteria(2, 2, 0, -1), "SUBC");
    EXPECT_EQ(byLine.fields.size(), kDataFields.size() + 1);
    EXPECT_EQ(byLine.fields[1], "FOrderEntryID");
    EXPECT_EQ(Lines(byLine, fields, keys), lines);

    std::vector<std::string> withoutLines;
    for (const std::string& line : lines) {
        if (line.find("(小计)||") == std::string::npos ||
            line.find("SC001|") == std::string::npos) {
            withoutLines.push_back(line);
        }
    }
    EXPECT_EQ(Lines(Run(*Criteria(0, 2, 0, -1), "SUBC"), fields, keys), withoutLines);

    const std::vector<std::string> byMaterial = {
        "华东五金厂|03.501|12|6|0|6|0", "华东五金厂|03.502|12|11|1|10|0",
        "华东五金厂(小计)||24|17|1|16|110", "总计||24|17|1|16|100"};
    EXPECT_EQ(Lines(Run(*Criteria(1, 2, 0, -1), "subc"),
                    {"FDeptName", "FChildNumber", "FChildNeedQty", "FChildOutQty",
                     "FChildDiscardQty", "FChildWIPQty", "FSumSort"},
                    {"FDeptType", "FDeptName"}),
              byMaterial);
}

// A subcontract order line's rows take the machine position of a plan line of that order line,
// not of another line of the order; the order subtotal takes none.
TEST_F(Rpt409BatchTest, SubcontractMachinePositionComesFromTheLinesOwnPlan) {
    Exec("UPDATE PPBOMEntry SET FMachinepos = 'L1' WHERE FInterID = 60;"
         "UPDATE PPBOMEntry SET FMachinepos = 'L2' WHERE FInterID = 61;");
    const std::vector<std::string> expected = {
        "1|0|L1", "1|0|L1", "1(小计)|102|L1", "2|0|L2", "2|0|L2", "2(小计)|102|L2",
        "|101|",  "|110|",  "|100|"};
    EXPECT_EQ(Lines(Run(*Criteria(2, 2, 0, -1), "SUBC"), {"FOrderEntryID", "FSumSort", "FPosPlace"},
                    {"FDeptType", "FDeptName", "FICMOBillNo", "FOrderEntryID"}),
              expected);
}

TEST_F(Rpt409BatchTest, NamesUnitsTextsAndCommonUnitSums) {
    const Rows rows = Run(*Criteria(0, 1, 0, 0), "CJ");
    const std::vector<std::string> fields = {"FDeptName",        "FICMOBillNo",
                                             "FChildNumber",     "FNumber",
                                             "FStatus",          "FSuspend",
                                             "FChildUnitNameCu", "FChildNeedQtyCu",
                                             "FChildOutQtyCu",   "FChildDiscardQtyCu",
                                             "FChildWIPQtyCu",   "FPlanQtyCu",
                                             "FQtyDecimal",      "FSumSort"};
    const std::vector<std::string> expected = {
        "机加车间|WO001|03.501|01.100|下达|未挂起|箱|2|1.5|0.1|1.4|10|2|0",
        "机加车间|WO001|03.502|01.100|下达|未挂起|个|10|10|0|10|10|0|0",
        // an order with several materials: no product on its subtotal
        "机加车间|WO001(小计)||||||12|11.5|0.1|11.4|10|2|101",
        "机加车间|WO002|03.501|01.101|下达|挂起|箱|0.3|0.3|0.1|0.2|5|2|0",
        "机加车间|WO002|03.501|01.101|下达|挂起|箱|0.5|0.2|0|0.2|5|2|0",
        // the same order under its processing unit is not counted into this subtotal
        "机加车间|WO002(小计)||||||0.8|0.5|0.1|0.4|5|2|101",
        "机加车间(小计)|||||||12.8|12|0.2|11.8|15|2|110",
        "装配车间|WO003|03.502|01.100|结案|未挂起|个|8|8|0|8|8|0|0",
        "装配车间|WO003(小计)||01.100||||8|8|0|8|8|2|101",
        "装配车间(小计)|||||||8|8|0|8|8|2|110",
        "华东五金厂|WO002|03.501|01.101|下达|挂起|箱|0.3|0.3|0.1|0.2|5|2|0",
        "华东五金厂|WO002|03.501|01.101|下达|挂起|箱|0.5|0.2|0|0.2|5|2|0",
        "华东五金厂|WO002(小计)||||||0.8|0.5|0.1|0.4|5|2|101",
        "华东五金厂(小计)|||||||0.8|0.5|0.1|0.4|5|2|110",
        "总计|||||||21.6|20.5|0.3|20.2|28|2|100",
    };
    EXPECT_EQ(Lines(rows, fields, {"FDeptType", "FDeptName", "FICMOBillNo"}), expected);
}

TEST_F(Rpt409BatchTest, CriteriaNarrowTheOrdersAndLines) {
    struct Case {
        const char* name;
        const char* module;
        const char* key;
        const char* value;
        int state;
        int suspend;
        int mode;
        const char* total; // need|out|discard|wip of the total row
    };
    const Case cases[] = {
        {"material range", "CJ", "BItemNumber", "03.502", 0, 0, 1, "18|18|0|18"},
        {"order range", "CJ", "ECustNumber", "WO001", 0, 0, 1, "30|25|1|24"},
        {"product range", "CJ", "BPItemNumber", "01.101", 0, 0, 1, "16|10|2|8"},
        {"workshop range", "CJ", "BDeptNumber", "D02", 0, 0, 1, "16|13|1|12"},
        {"closed orders", "CJ", "", "", 2, 0, 1, "8|8|0|8"},
        {"suspended orders", "CJ", "", "", 0, 1, 1, "16|10|2|8"},
        {"not suspended orders", "CJ", "", "", 0, 2, 1, "38|33|1|32"},
        {"repair orders, any scope", "REPM", "", "", 0, 0, 0, "1|1|0|1"},
        {"repair orders are not internal work", "REPM", "", "", 0, 0, 1, "|||"},
        {"nothing chosen", "CJ", "BCustNumber", "ZZ", 0, 0, 1, "|||"},
        {"no subcontract order chosen", "SUBC", "BCustNumber", "ZZ", 0, -1, 2, "|||"},
        {"a quote in a code", "CJ", "EItemNumber", "0'3", 0, 0, 1, "|||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto criteria = Criteria(0, c.mode, c.state, c.suspend);
        if (*c.key) {
            criteria->SetValue(c.key, c.value);
        }
        const Rows rows = Run(*criteria, c.module);
        ASSERT_FALSE(rows.rows.empty());
        const auto& total = rows.rows.back();
        EXPECT_EQ(Cell(total.at("FSumSort")), "100");
        EXPECT_EQ(Cell(total.at("FDeptType")), "2");
        EXPECT_EQ(Cell(total.at("FDeptName")), "总计");
        EXPECT_EQ(Cell(total.at("FChildNeedQty")) + "|" + Cell(total.at("FChildOutQty")) + "|" +
                      Cell(total.at("FChildDiscardQty")) + "|" + Cell(total.at("FChildWIPQty")),
                  c.total);
        if (std::string(c.total) == "|||") {
            EXPECT_EQ(rows.rows.size(), 1u);
        }
    }
}

} // namespace

// The sum rows take the largest decimals of all rows, the material view's among them, whose
// rows keep the material's own decimals: a material whose base record allows fewer decimals
// still gives the sum rows its own, in every grouping and whether or not the view is shown.
TEST_F(Rpt409BatchTest, SumRowsTakeTheMaterialsOwnDecimals) {
    Exec("UPDATE t_ICItem SET FQtyDecimal=4 WHERE FItemID=501;"
         "UPDATE t_ICItemBase SET FQtyDecimal=0 WHERE FItemID=501;");
    struct Case {
        int cobSum;
        int checkMode;
        int suspend;
        const char* module;
    };
    for (const Case& c : {Case{0, 1, 0, "CJ"}, Case{1, 1, 0, "CJ"}, Case{0, 2, -1, "SUBC"},
                          Case{1, 2, -1, "SUBC"}, Case{2, 2, -1, "SUBC"}}) {
        SCOPED_TRACE(std::string(c.module) + " cobSum " + std::to_string(c.cobSum));
        const Rows rows = Run(*Criteria(c.cobSum, c.checkMode, 0, c.suspend), c.module);
        int sums = 0;
        for (const auto& row : rows.rows) {
            const std::string child = Cell(row.at("FChildNumber"));
            if (Cell(row.at("FSumSort")) != "0") {
                ++sums;
                EXPECT_EQ(Cell(row.at("FQtyDecimal")), "4");
            } else if (child == "03.501" && c.cobSum != 1) {
                // the detail row: the larger of the base records' decimals
                EXPECT_EQ(Cell(row.at("FQtyDecimal")), "0");
            }
        }
        EXPECT_GT(sums, 0);
    }
}
