// The user's data-access restrictions: the calls of the data-access component, the error
// chain, and the From and Where pieces joined into a report query on the T-SQL runner.
#include "CoreFakes.h"

#include "core/MParse.h"
#include "core/MRpt.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"

#include "platform/tsql/Session.h"

namespace {

// TuvoBase.DataAccess: restrictions per user; the From and Where pieces join a rights table
// "t_UserDataRight" (FUserID, FTable, FDataID) for each descriptor.
struct FakeDataAccess {
    std::set<int32_t> restrictedUsers{16394};
    std::vector<std::string> calls;
    std::unique_ptr<AutomationError> failure; // raised by GetAccessDataSQL(2)

    ObjectRef Make() {
        auto obj = std::make_shared<FakeObject>("DataAccess");
        obj->Method("IsUsed", [this](VariantArgs& args) {
            calls.push_back("IsUsed " + args.at(1).ToString());
            return Variant(restrictedUsers.count(args.at(1).ToLong()) > 0);
        });
        obj->Method("GetRowAccessInfo", [this](VariantArgs& args) {
            auto tables = args.at(2).As<ItemList>();
            calls.push_back("GetRowAccessInfo " + args.at(1).ToString() + " " +
                            std::to_string(tables->Count()));
            auto info = std::make_shared<NamedValues>();
            info->SetValue("UserID", args.at(1));
            return Variant(info);
        });
        auto sql = [this](const std::string& name) {
            return [this, name](VariantArgs& args) {
                auto descriptors = args.at(0).As<ItemList>();
                auto info = args.at(1).As<NamedValues>();
                calls.push_back(name + (info ? " with info" : " without info"));
                if (failure) {
                    throw *failure;
                }
                std::string from, where;
                for (long i = 1; i <= descriptors->Count(); ++i) {
                    auto d = descriptors->Item(i).As<NamedValues>();
                    const std::string alias = "r" + std::to_string(i);
                    from += " INNER JOIN t_UserDataRight " + alias + " ON " + alias +
                            ".FDataID = " + d->Text("BillTableAs") + "." + d->Text("BillCol") +
                            " AND " + alias + ".FTable = '" + d->Text("DataTable") + "'";
                    where += (where.empty() ? "" : " and ") + alias +
                             ".FUserID = " + (info ? info->Text("UserID") : "0");
                }
                auto parts = std::make_shared<NamedValues>();
                parts->SetValue("From", Variant(from));
                parts->SetValue("Where", Variant(where));
                return Variant(parts);
            };
        };
        obj->Method("GetAccessDataSQL", sql("GetAccessDataSQL"));
        obj->Method("GetAccessDataSQL2", sql("GetAccessDataSQL2"));
        return obj;
    }
};

std::shared_ptr<ItemList> Tables(std::initializer_list<const char*> names) {
    auto list = std::make_shared<ItemList>();
    for (const char* n : names) {
        list->Add(Variant(n));
    }
    return list;
}

std::shared_ptr<ItemList> Descriptors(std::initializer_list<std::array<const char*, 4>> rows) {
    auto list = std::make_shared<ItemList>();
    for (const auto& r : rows) {
        auto d = std::make_shared<NamedValues>();
        d->SetValue("DataTable", Variant(r[0]));
        d->SetValue("DataCol", Variant(r[1]));
        d->SetValue("BillTableAs", Variant(r[2]));
        d->SetValue("BillCol", Variant(r[3]));
        list->Add(Variant(d));
    }
    return list;
}

class DataRightTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        host.SetContext("Data={Provider=SQLite;Data Source=demo.db};UserID=16394;Language=CHS");
        m_fakes.Add("TuvoBase.DataAccess", [this] { return access.Make(); });
    }
    FakeDataAccess access;
};

TEST_F(DataRightTest, UnrestrictedUserKeepsTheCallersParts) {
    std::string from = " keep-from", where = "keep-where";
    EXPECT_TRUE(DataRight("ctx", 1, Tables({"t_Department"}),
                          Descriptors({{"t_Department", "FItemID", "v1", "FWorkShop"}}), from,
                          where, true));
    EXPECT_EQ(from, " keep-from");
    EXPECT_EQ(where, "keep-where");
    EXPECT_EQ(access.calls, (std::vector<std::string>{"IsUsed 1"}));
}

TEST_F(DataRightTest, RestrictedUserGetsThePiecesOfTheChosenForm) {
    struct Case {
        bool tables;
        bool descriptors;
        bool firstForm;
        std::vector<std::string> calls;
        bool changed;
    };
    const Case cases[] = {
        {true,
         true,
         true,
         {"IsUsed 16394", "GetRowAccessInfo 16394 1", "GetAccessDataSQL with info"},
         true},
        {true,
         true,
         false,
         {"IsUsed 16394", "GetRowAccessInfo 16394 1", "GetAccessDataSQL2 with info"},
         true},
        {false, true, true, {"IsUsed 16394", "GetAccessDataSQL without info"}, true},
        {true, false, true, {"IsUsed 16394", "GetRowAccessInfo 16394 1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.calls));
        access.calls.clear();
        std::string from = "old", where = "old";
        EXPECT_TRUE(DataRightRpt(c.tables ? Tables({"t_Department"}) : Tables({}),
                                 c.descriptors
                                     ? Descriptors({{"t_Department", "FItemID", "v1", "FWorkShop"}})
                                     : Descriptors({}),
                                 from, where, c.firstForm));
        EXPECT_EQ(access.calls, c.calls);
        EXPECT_EQ(from != "old", c.changed);
        EXPECT_EQ(where != "old", c.changed);
    }
}

TEST_F(DataRightTest, ErrorsArePassedOnThroughBothNames) {
    access.failure = std::make_unique<AutomationError>(1205, "deadlock", "TuvoBase.DataAccess");
    std::string from, where;
    try {
        DataRightRpt(Tables({"t_Department"}),
                     Descriptors({{"t_Department", "FItemID", "v1", "FWorkShop"}}), from, where,
                     true);
        FAIL() << "expected an error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), 1205);
        EXPECT_EQ(e.Description(), "deadlock");
        EXPECT_EQ(e.Source(), "MRpt.DataRightRpt\r\nMRpt.DataRight\r\nTuvoBase.DataAccess");
    }

    host.SetContext("SubID=CJ"); // no user in the context
    try {
        DataRightRpt(Tables({}), Descriptors({}), from, where, true);
        FAIL() << "expected an error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Source().rfind("MRpt.DataRightRpt\r\n", 0), 0u);
        EXPECT_EQ(e.Source().find("MRpt.DataRight\r\n"), std::string::npos);
    }

    ClassRegistry::Instance().Unregister("TuvoBase.DataAccess");
    try {
        DataRight("ctx", 1, Tables({}), Descriptors({}), from, where, true);
        FAIL() << "expected an error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::CannotCreateObject);
        EXPECT_EQ(e.Source().rfind("MRpt.DataRight\r\n", 0), 0u);
    }
}

TEST_F(DataRightTest, PiecesRestrictAReportQueryOnTheRunner) {
    tsql::Session session(":memory:");
    session.Execute(R"(
CREATE TABLE t_Department (FItemID int NOT NULL PRIMARY KEY, FNumber varchar(80), FName nvarchar(255));
CREATE TABLE ICMO (FInterID int NOT NULL PRIMARY KEY, FBillNo varchar(30), FWorkShop int, FQty decimal(28,10));
CREATE TABLE t_UserDataRight (FUserID int, FTable varchar(50), FDataID int);
INSERT INTO t_Department VALUES (1, '01', '一车间'), (2, '02', '二车间');
INSERT INTO ICMO VALUES (100, 'WORK000100', 1, 10), (101, 'WORK000101', 2, 5), (102, 'WORK000102', 1, 8);
INSERT INTO t_UserDataRight VALUES (16394, 't_Department', 1), (7, 't_Department', 2);
)");
    auto run = [&](const std::string& from, const std::string& where) {
        const std::string sql = "SELECT v1.FBillNo FROM ICMO v1 INNER JOIN t_Department d ON "
                                "d.FItemID = v1.FWorkShop" +
                                from + " WHERE v1.FQty > 0" +
                                (where.empty() ? "" : " and " + where) + " ORDER BY v1.FBillNo";
        auto rs = session.Execute(sql);
        std::vector<std::string> bills;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            bills.push_back(rs->Value(size_t{0}).ToString());
        }
        return bills;
    };

    std::string from, where;
    DataRightRpt(Tables({"t_Department"}),
                 Descriptors({{"t_Department", "FItemID", "v1", "FWorkShop"}}), from, where, true);
    EXPECT_EQ(run(from, where), (std::vector<std::string>{"WORK000100", "WORK000102"}));

    host.SetContext("UserID=1"); // not restricted: the report sees every order
    from.clear();
    where.clear();
    DataRightRpt(Tables({"t_Department"}),
                 Descriptors({{"t_Department", "FItemID", "v1", "FWorkShop"}}), from, where, true);
    EXPECT_EQ(run(from, where),
              (std::vector<std::string>{"WORK000100", "WORK000101", "WORK000102"}));
}

} // namespace
