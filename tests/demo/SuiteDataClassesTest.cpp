// The suite's data components on the demo database, called by member name as the reports do.
#include "demo/DemoGenerator.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/DataConnection.h"
#include "platform/suite/GLData.h"
#include "platform/suite/ShareProps.h"
#include "platform/suite/ShopData.h"
#include "platform/suite/SuiteClasses.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// One small demo database for this test process, removed when the process ends.
struct DemoFile {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("norv_suite_test_" + std::to_string(::getpid()));
    std::string path = (folder / "demo.db").string();
    DemoFile() {
        std::filesystem::create_directories(folder);
        DemoOptions options;
        options.orders = 60;
        options.anchorDate = 46310; // 2026-10-15
        DemoGenerator(options).Create(path);
    }
    ~DemoFile() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const std::string& DemoPath() {
    static DemoFile file;
    return file.path;
}

std::string Context(int user, const std::string& connection) {
    return "Connection={" + connection + "};UserID=" + std::to_string(user) +
           ";UserName=演示;SubID=CJ;Language=chs;NorvVersion=";
}

std::string DemoContext(int user = DemoGenerator::AdminUserID) {
    return Context(user, "Provider=SQLite;Data Source=" + DemoPath());
}

// Calls a member of a new object of the ProgID; arguments are by reference as in the callers.
Variant CallOn(const std::string& progId, const std::string& member, VariantArgs args) {
    return CallByName(CreateObject(progId), member, CallKind::Method, args);
}

std::shared_ptr<Recordset> Rows(const Variant& v) {
    auto rs = v.As<Recordset>();
    EXPECT_TRUE(rs) << "no recordset";
    return rs;
}

long ErrorOf(const std::function<void()>& call, std::string* description = nullptr) {
    try {
        call();
    } catch (const AutomationError& e) {
        if (description) {
            *description = e.Description();
        }
        return e.Number();
    }
    return 0;
}

class SuiteData : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSuiteClasses();
        ShareProps::ClearAll();
        ShareProps::Publish("PropsString", Variant(DemoContext()));
        ShareProps::Publish("AcctName", Variant("演示账套"));
    }
    void TearDown() override { ShareProps::ClearAll(); }
};

} // namespace

TEST_F(SuiteData, SharePropsAnswersWhatThisProcessPublished) {
    const Variant pid(static_cast<int32_t>(ShareProps::CurrentProcessId()));
    EXPECT_EQ(CallOn("Quenta.ShareProps", "GetProperty", {pid, Variant("propsstring")}).ToString(),
              DemoContext());
    EXPECT_EQ(CallOn("Quenta.ShareProps", "GetProperty", {pid, Variant("AcctName")}).ToString(),
              "演示账套");
    EXPECT_TRUE(CallOn("Quenta.ShareProps", "GetProperty", {pid, Variant("Nothing")}).IsEmpty());
    EXPECT_TRUE(
        CallOn("Quenta.ShareProps", "GetProperty", {Variant(int32_t(1)), Variant("PropsString")})
            .IsEmpty());
    // a host publishing through the component itself
    CallOn("Quenta.ShareProps", "SetProperty", {pid, Variant("AcctName"), Variant("第二账套")});
    EXPECT_EQ(CallOn("Quenta.ShareProps", "GetProperty", {pid, Variant("acctname")}).ToString(),
              "第二账套");
}

TEST_F(SuiteData, MiddleTierRunsBatchesAndReturnsTheLastSelect) {
    const std::string batch = "SET NOCOUNT ON\r\n"
                              "CREATE TABLE #t (FBillNo varchar(80), FQty decimal(28,10))\r\n"
                              "INSERT INTO #t SELECT FBillNo, FQty FROM ICMO WHERE FStatus = 3\r\n"
                              "SELECT count(*) AS FCount FROM #t\r\n"
                              "DROP TABLE #t\r\n";
    for (const char* member : {"Getdata", "GetRptSchedule"}) {
        auto rs =
            Rows(CallOn("NorvMShopRpt.data", member, {Variant(DemoContext()), Variant(batch)}));
        ASSERT_EQ(rs->RecordCount(), 1) << member;
        rs->MoveFirst();
        EXPECT_GT(rs->Value("FCount").ToLong(), 0) << member;
    }
    // the other data components run SQL the same way
    const std::string sql = "SELECT FBillNo FROM ICMO ORDER BY FBillNo";
    EXPECT_EQ(Rows(CallOn("NorvMplanRpt.Data", "Getdata", {Variant(DemoContext()), Variant(sql)}))
                  ->RecordCount(),
              60);
    EXPECT_EQ(
        Rows(CallOn("NorvMPlanMrp.MrpRuntime", "Getdata", {Variant(DemoContext()), Variant(sql)}))
            ->RecordCount(),
        60);
    EXPECT_EQ(Rows(CallOn("NorvListServer.clsListServer", "Users_GetDataFreely",
                          {Variant(DemoContext()), Variant(sql), Variant(true)}))
                  ->RecordCount(),
              60);
}

TEST_F(SuiteData, FailuresReachTheCallerWithNumberAndDescription) {
    struct Case {
        std::string context;
        std::string sql;
        long number;
    };
    const Case cases[] = {
        {DemoContext(), "SELEC FBillNo FROM ICMO", DataConnection::SyntaxErrorNumber},
        {DemoContext(), "SELECT FBillNo FROM ICMO WHERE FBillNo = 'x",
         DataConnection::SyntaxErrorNumber},
        {DemoContext(), "SELECT FBillNo FROM ICMO /* unfinished",
         DataConnection::SyntaxErrorNumber},
        {DemoContext(), "SELECT FBillNo FROM NoSuchTable", 208},
        {DemoContext(), "SELECT NoSuchColumn FROM ICMO", 207},
        {Context(16394, "Provider=SQLite;Data Source=/no/such/demo.db;Password=s3cr3t"), "SELECT 1",
         DataConnection::OpenFailedNumber},
        {Context(16394, "Provider=SQLOLEDB;Server=db;User ID=sa;Password=s3cr3t"), "SELECT 1",
         DataConnection::UnknownProviderNumber},
        {"UserID=16394;SubID=CJ", "SELECT 1", DataConnection::OpenFailedNumber},
    };
    for (const auto& c : cases) {
        std::string description;
        EXPECT_EQ(
            ErrorOf(
                [&] {
                    CallOn("NorvMShopRpt.data", "Getdata", {Variant(c.context), Variant(c.sql)});
                },
                &description),
            c.number)
            << c.sql << " " << description;
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(description.find("s3cr3t"), std::string::npos)
            << "a password was shown: " << description;
    }
}

TEST_F(SuiteData, EveryDataComponentReportsTheDatabasesError) {
    struct Member {
        const char* progId;
        const char* member;
    };
    const Member members[] = {{"NorvMShopRpt.data", "GetRptSchedule"},
                              {"NorvMplanRpt.Data", "Getdata"},
                              {"NorvMPlanMrp.MrpRuntime", "Getdata"},
                              {"NorvListServer.clsListServer", "Users_GetDataFreely"}};
    for (const auto& m : members) {
        EXPECT_EQ(
            ErrorOf([&] {
                CallOn(m.progId, m.member, {Variant(DemoContext()), Variant("SELECT FROM WHERE")});
            }),
            DataConnection::SyntaxErrorNumber)
            << m.progId;
        EXPECT_EQ(ErrorOf([&] {
                      CallOn(m.progId, m.member,
                             {Variant(DemoContext()), Variant("SELECT * FROM t_Nothing")});
                  }),
                  208)
            << m.progId;
    }
    // settings and rights need their database too; without one they fail rather than guess
    EXPECT_EQ(ErrorOf([] {
                  CallOn("TuvoBase.SystemProfile", "GetProfile",
                         {Variant("UserID=1"), Variant("IC"), Variant("UseShortNumber")});
              }),
              DataConnection::OpenFailedNumber);
    EXPECT_EQ(ErrorOf([] {
                  CallOn("TuvoBase.DataAccess", "IsUsed",
                         {Variant(Context(1, "Data Source=/no/such.db")), Variant(int32_t(1))});
              }),
              DataConnection::OpenFailedNumber);
}

TEST_F(SuiteData, MiddleTierSettingsPeriodsLevelsAndCycles) {
    const Variant ctx(DemoContext());
    EXPECT_EQ(CallOn("NorvMShopRpt.data", "GetSysDouble", {ctx}).ToLong(), 1);
    EXPECT_EQ(FormatDateYMD(CallOn("NorvMShopRpt.data", "GetPeriodStartDate",
                                   {ctx, Variant(int32_t(2026)), Variant(int32_t(3))})
                                .ToDate()),
              "2026-03-01");
    EXPECT_EQ(ErrorOf([&] {
                  CallOn("NorvMShopRpt.data", "GetPeriodStartDate",
                         {ctx, Variant(int32_t(2026)), Variant(int32_t(13))});
              }),
              ErrorNumber::InvalidProcedureCall);
    EXPECT_EQ(CallOn("NorvMShopRpt.data", "GetItemMaxLevel", {ctx, Variant(int32_t(4))}).ToLong(),
              4);

    // weekly cycles: 2026-10-14 (a Wednesday) and the Wednesday after lie in consecutive cycles
    const Variant cycle("周");
    const long seq =
        CallOn("NorvMShopRpt.data", "GetCycleSeqID", {ctx, cycle, Variant("2026-10-14")}).ToLong();
    EXPECT_EQ(
        CallOn("NorvMShopRpt.data", "GetCycleSeqID", {ctx, cycle, Variant("2026-10-21")}).ToLong(),
        seq + 1);
    EXPECT_EQ(CallOn("NorvMShopRpt.data", "CycleCount",
                     {ctx, cycle, Variant("2026-10-14"), Variant("2026-10-28")})
                  .ToLong(),
              3);
    const Variant first = CallOn("NorvMShopRpt.data", "GetCycleStartDay",
                                 {ctx, cycle, Variant(int32_t(1)), Variant("2026-10-14")});
    EXPECT_EQ(FormatDateYMD(first.ToDate()), "2026-10-19"); // the Monday of the next week
    EXPECT_EQ(FormatDateYMD(CallOn("NorvMShopRpt.data", "GetCycleStartDay",
                                   {ctx, cycle, Variant(int32_t(0)), Variant("2026-10-14")})
                                .ToDate()),
              "2026-10-12");
    // no cycle holds the date, no cycle lies that far on, a sequence past the int range
    for (const auto& [name, offset, date] :
         {std::tuple{"无此周期", 0, "2026-10-14"}, std::tuple{"周", 100000, "2026-10-14"},
          std::tuple{"周", 2147483647, "2026-10-14"}}) {
        EXPECT_EQ(ErrorOf([&] {
                      CallOn("NorvMShopRpt.data", "GetCycleStartDay",
                             {ctx, Variant(name), Variant(int32_t(offset)), Variant(date)});
                  }),
                  ErrorNumber::InvalidProcedureCall)
            << name << " " << offset;
    }
    EXPECT_EQ(ErrorOf([&] {
                  CallOn("NorvMShopRpt.data", "GetCycleSeqID",
                         {ctx, Variant("无此周期"), Variant("2026-10-14")});
              }),
              ErrorNumber::InvalidProcedureCall);
}

TEST_F(SuiteData, NamedQueriesAddedByReportsRunOnTheContextsDatabase) {
    ShopData::AddNamedQuery("CountOrders", [](VariantArgs& args, const ShopData::BatchRunner& run) {
        auto criteria = DispatchObject::ArgAt(args, 1).As<NamedValues>();
        auto rs = run("SELECT count(*) AS n FROM ICMO WHERE FStatus = " +
                      std::to_string(criteria->Value("Status").ToLong()));
        criteria->SetValue("Seen", true); // written back through the by-reference argument
        return Variant(rs);
    });
    auto criteria = std::make_shared<NamedValues>();
    criteria->SetValue("Status", int32_t(3));
    VariantArgs args{Variant(DemoContext()), Variant(criteria)};
    auto rs =
        Rows(CallByName(CreateObject("NorvMShopRpt.data"), "countorders", CallKind::Method, args));
    rs->MoveFirst();
    EXPECT_GT(rs->Value("n").ToLong(), 0);
    EXPECT_TRUE(criteria->Value("Seen").ToBoolean());
}

TEST_F(SuiteData, SystemProfileGivesTheSettingOrNull) {
    struct Case {
        const char* category;
        const char* key;
        const char* value; // nullptr: Null
    };
    const Case cases[] = {{"IC", "UseShortNumber", "0"}, {"ic", "planCycle", "周"},
                          {"GL", "TaxRate", "13"},       {"IC", "NoSuchKey", nullptr},
                          {"IC", "O'Brien", nullptr},    {"XX", "TaxRate", nullptr}};
    for (const auto& c : cases) {
        const Variant v = CallOn("TuvoBase.SystemProfile", "GetProfile",
                                 {Variant(DemoContext()), Variant(c.category), Variant(c.key)});
        if (c.value) {
            EXPECT_EQ(v.ToString(), c.value) << c.key;
        } else {
            EXPECT_TRUE(v.IsNull()) << c.key;
        }
    }
}

TEST_F(SuiteData, DataAccessRestrictsTheClerkToHisWorkshops) {
    auto access = CreateObject("TuvoBase.DataAccess");
    const Variant ctx(DemoContext());
    auto isUsed = [&](int user) {
        return CallByName(access, "IsUsed", CallKind::Method, {ctx, Variant(int32_t(user))})
            .ToBoolean();
    };
    EXPECT_TRUE(isUsed(DemoGenerator::ClerkUserID));
    EXPECT_FALSE(isUsed(DemoGenerator::AdminUserID));

    auto objects = std::make_shared<ItemList>();
    objects->Add(Variant("t_ICItem"));
    objects->Add(Variant("t_department"));
    auto fields = std::make_shared<ItemList>();
    for (auto [table, alias] : {std::pair{"T_ICItem", "item1"}, std::pair{"t_department", "dep"}}) {
        auto d = std::make_shared<NamedValues>();
        d->SetValue("DataTable", table);
        d->SetValue("DataCol", "FItemID");
        d->SetValue("BillTableAs", alias);
        d->SetValue("BillCol", "FItemID");
        fields->Add(Variant(d));
    }
    const Variant info =
        CallByName(access, "GetRowAccessInfo", CallKind::Method,
                   {ctx, Variant(int32_t(DemoGenerator::ClerkUserID)), Variant(objects)});
    const std::string base =
        "SELECT count(*) FROM ICMO s LEFT JOIN t_ICItem item1 ON item1.FItemID = s.FItemID "
        "LEFT JOIN t_Department dep ON dep.FItemID = s.FWorkShop\r\n";
    auto count = [&](const std::string& sql) {
        auto rs = Rows(CallOn("NorvMShopRpt.data", "Getdata", {ctx, Variant(sql)}));
        rs->MoveFirst();
        return rs->Value(size_t(0)).ToLong();
    };
    const long expected =
        count("SELECT count(*) FROM ICMO s JOIN t_Department d ON d.FItemID = s.FWorkShop "
              "WHERE d.FNumber IN ('01.01', '01.03')");
    ASSERT_GT(expected, 0);
    auto first = CallByName(access, "GetAccessDataSQL", CallKind::Method, {Variant(fields), info})
                     .As<NamedValues>();
    EXPECT_EQ(first->Value("From").ToString(), "");
    EXPECT_EQ(count(base + " WHERE " + first->Value("Where").ToString()), expected);
    auto second = CallByName(access, "GetAccessDataSQL2", CallKind::Method, {Variant(fields), info})
                      .As<NamedValues>();
    EXPECT_EQ(second->Value("Where").ToString(), "");
    EXPECT_EQ(count(base + second->Value("From").ToString()), expected);

    // a user without restrictions gets empty parts; a descriptor that is no plain name is refused
    const Variant none =
        CallByName(access, "GetRowAccessInfo", CallKind::Method,
                   {ctx, Variant(int32_t(DemoGenerator::AdminUserID)), Variant(objects)});
    auto open = CallByName(access, "GetAccessDataSQL", CallKind::Method, {Variant(fields), none})
                    .As<NamedValues>();
    EXPECT_EQ(open->Value("Where").ToString(), "");
    fields->Items().back().As<NamedValues>()->SetValue("BillTableAs", "dep WHERE 1=1 --");
    EXPECT_EQ(ErrorOf([&] {
                  CallByName(access, "GetAccessDataSQL", CallKind::Method, {Variant(fields), info});
              }),
              ErrorNumber::InvalidProcedureCall);
}

TEST_F(SuiteData, RightsFollowTheUserOfThePublishedContext) {
    struct Case {
        int user;
        int32_t object;
        int32_t right;
        bool held;
    };
    const Case cases[] = {
        {DemoGenerator::AdminUserID, 122, 1, true},
        {DemoGenerator::AdminUserID, 999, 255, true},
        {DemoGenerator::GuestUserID, 122, 1, false},
        {DemoGenerator::GuestUserID, 122, 0, false},
        {DemoGenerator::ClerkUserID, 122, 1, true},
        {DemoGenerator::ClerkUserID, 113, 0, true},
        {DemoGenerator::ClerkUserID, 999, 1, false},
        {DemoGenerator::ClerkUserID, 122, 256, false},
        {99999, 122, 1, false},
    };
    for (const auto& c : cases) {
        ShareProps::Publish("PropsString", Variant(DemoContext(c.user)));
        VariantArgs args{Variant(int32_t(1016)), Variant(c.object), Variant(c.right)};
        EXPECT_EQ(
            CallByName(CreateObject("DralGLView.GLData"), "AccessCheck", CallKind::Method, args)
                .ToBoolean(),
            c.held)
            << c.user << " " << c.object << " " << c.right;
    }
    ShareProps::ClearAll();
    EXPECT_NE(ErrorOf([] {
                  CallOn("DralGLView.GLData", "AccessCheck",
                         {Variant(int32_t(1016)), Variant(int32_t(122)), Variant(int32_t(1))});
              }),
              0);
}

TEST(SuiteContext, ContextValuesHonourBraces) {
    const std::string ctx =
        "Connection={Provider=SQLite;Data Source=/x;UserID=7};UserID=16394;UserName=演示";
    EXPECT_EQ(GLData::ContextValue(ctx, "userid"), "16394");
    EXPECT_EQ(GLData::ContextValue(ctx, "UserName"), "演示");
    EXPECT_EQ(GLData::ContextValue(ctx, "Missing"), "");
    EXPECT_EQ(DataConnection::ConnectionOfContext(ctx), "Provider=SQLite;Data Source=/x;UserID=7");
    EXPECT_EQ(
        DataConnection::ConnectionValue("Provider=SQLite; data source = /a/b.db ;", "Data Source"),
        "/a/b.db");
    EXPECT_EQ(DataConnection::Quote("O'Brien"), "'O''Brien'");
}

TEST(SuiteProcedureLog, WritesStartAndEndEntriesOnlyWhenSwitchedOn) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("norv_log_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const char* old = std::getenv("NORV_DATA_DIR");
    const std::string saved = old ? old : "";
    setenv("NORV_DATA_DIR", dir.c_str(), 1);
    RegisterSuiteClasses();

    auto off = CreateObject("VydLogMsg.Log");
    EXPECT_FALSE(CallByName(off, "IsEnabled", CallKind::PropertyGet, {}).ToBoolean());
    EXPECT_EQ(
        CallByName(off, "LogStart", CallKind::Method, {Variant("NorvShopRpt.Rpt447.ShowFilter")})
            .ToLong(),
        0);

    std::ofstream((dir / "VydLogMsg.ini").string()) << "[Log]\nEnabled=1\n";
    auto on = CreateObject("VydLogMsg.Log");
    EXPECT_TRUE(CallByName(on, "IsEnabled", CallKind::PropertyGet, {}).ToBoolean());
    const Variant handle =
        CallByName(on, "LogStart", CallKind::Method, {Variant("NorvShopRpt.Rpt544.sqlGetData")});
    EXPECT_GT(handle.ToLong(), 0);
    CallByName(on, "LogEnd", CallKind::Method, {handle, Variant(int32_t(0))});

    std::ifstream in((dir / "VydLogMsg.log").string());
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("START\t1\tNorvShopRpt.Rpt544.sqlGetData"), std::string::npos) << log;
    EXPECT_NE(log.find("END\t1\tNorvShopRpt.Rpt544.sqlGetData"), std::string::npos) << log;
    EXPECT_EQ(log.find("Rpt447"), std::string::npos);

    if (old) {
        setenv("NORV_DATA_DIR", saved.c_str(), 1);
    } else {
        unsetenv("NORV_DATA_DIR");
    }
    std::filesystem::remove_all(dir);
}

TEST_F(SuiteData, TaskOrderNamedQueriesRunOnTheDemoDatabase) {
    for (const char* member :
         {"PPBOMMaterialNeed", "GetICMODataDiff", "GetWWOrderDataDiff", "GetICMOExec"}) {
        auto criteria = std::make_shared<NamedValues>();
        criteria->SetValue("bLongNumber", true);
        std::string description;
        std::shared_ptr<Recordset> rs;
        const long error = ErrorOf(
            [&] {
                rs =
                    CallOn("NorvMShopRpt.data", member, {Variant(DemoContext()), Variant(criteria)})
                        .As<Recordset>();
            },
            &description);
        EXPECT_EQ(error, 0) << member << ": " << description;
        ASSERT_TRUE(rs) << member;
        EXPECT_GT(rs->RecordCount(), 0) << member;
    }
}
