// Saving a report's scheme: what is stored already, where it stands already, is not written
// again; anything else is written as before, and the schemes read back as a write leaves them.
#include "platform/ado/Recordset.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ReportProfile.h"
#include "tests/support/SqlDatabase.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::string, Variant>>;

class SchemeSave : public ::testing::Test {
protected:
    void SetUp() override {
        path = (TestProcessFolder() / "report_profile.db").string();
        WriteSqlDatabase(path, "CREATE TABLE ICReportProfile (FRptID varchar(50) NOT NULL, "
                               "FPlan nvarchar(255) NOT NULL, FKey nvarchar(255) NOT NULL, "
                               "FValue nvarchar(4000) NULL)");
        context = "ConnectString={Provider=SQLite;Data Source=" + path + "};UserID=1";
    }
    void Save(const std::string& plan, const Rows& rows) {
        ItemList list;
        for (const auto& [key, value] : rows) {
            auto row = std::make_shared<NamedValues>();
            row->SetValue("RptID", Variant(int32_t(401)));
            row->SetValue("Plan", Variant(plan));
            row->SetValue("Key", Variant(key));
            row->SetValue("Value", value);
            list.Add(Variant(std::static_pointer_cast<DispatchObject>(row)));
        }
        ReportProfile::SaveProfile(context, list);
    }
    // The schemes in list order with their rows, as the dialogs read them.
    std::vector<std::string> Schemes() {
        std::vector<std::string> out;
        auto plans = ReportProfile::GetPlanList(context, 401);
        for (; !plans->IsEOF(); plans->MoveNext()) {
            const std::string plan = plans->Value(size_t(0)).ToString();
            out.push_back("[" + plan + "]");
            auto values = ReportProfile::GetPlanValue(context, 401, plan);
            for (; !values->IsEOF(); values->MoveNext()) {
                const Variant v = values->Value(size_t(1));
                out.push_back(values->Value(size_t(0)).ToString() + "=" +
                              (v.IsNull() ? "NULL" : "'" + v.ToString() + "'"));
            }
        }
        return out;
    }
    // The file's change counter (its header's bytes 24-27): every write moves it on.
    uint32_t Changes() {
        std::ifstream file(path, std::ios::binary);
        unsigned char header[28] = {};
        file.read(reinterpret_cast<char*>(header), sizeof header);
        return uint32_t(header[24]) << 24 | uint32_t(header[25]) << 16 |
               uint32_t(header[26]) << 8 | header[27];
    }
    std::string path, context;
};

TEST_F(SchemeSave, TheSameSchemeWhereItStandsIsNotWrittenAgain) {
    const Rows a = {{"BDate", Variant("2024-01-01")}, {"Dept", Variant::Null()}};
    const Rows b = {{"BDate", Variant("2024-02-01")}, {"Dept", Variant("7")}};
    Save("A", a);
    Save("B", b);
    const std::vector<std::string> both = {"[A]", "BDate='2024-01-01'", "Dept=NULL",
                                           "[B]", "BDate='2024-02-01'", "Dept='7'"};
    ASSERT_EQ(Schemes(), both);
    const uint32_t changes = Changes();
    Save("B", b); // the last scheme, unchanged
    EXPECT_EQ(Changes(), changes);
    EXPECT_EQ(Schemes(), both);

    const struct {
        const char* what;
        std::string plan;
        Rows rows;
        std::vector<std::string> schemes;
    } written[] = {
        {"not the last scheme: it moves last", "A", a,
         {"[B]", "BDate='2024-02-01'", "Dept='7'", "[A]", "BDate='2024-01-01'", "Dept=NULL"}},
        {"a value changed", "A", {{"BDate", Variant("2024-01-01")}, {"Dept", Variant("3")}},
         {"[B]", "BDate='2024-02-01'", "Dept='7'", "[A]", "BDate='2024-01-01'", "Dept='3'"}},
        {"an empty text for a NULL", "A", {{"BDate", Variant("2024-01-01")}, {"Dept", Variant("")}},
         {"[B]", "BDate='2024-02-01'", "Dept='7'", "[A]", "BDate='2024-01-01'", "Dept=''"}},
        {"a row fewer", "A", {{"BDate", Variant("2024-01-01")}},
         {"[B]", "BDate='2024-02-01'", "Dept='7'", "[A]", "BDate='2024-01-01'"}},
        {"the rows in another order", "B", {{"Dept", Variant("7")}, {"BDate", Variant("2024-02-01")}},
         {"[A]", "BDate='2024-01-01'", "[B]", "Dept='7'", "BDate='2024-02-01'"}},
    };
    for (const auto& c : written) {
        SCOPED_TRACE(c.what);
        const uint32_t before = Changes();
        Save(c.plan, c.rows);
        EXPECT_NE(Changes(), before);
        EXPECT_EQ(Schemes(), c.schemes);
    }
}

} // namespace
