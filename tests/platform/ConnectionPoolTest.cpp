// The connections of a report run: users one after another share one session while the run
// lasts, users at the same moment get sessions of their own, and a session is handed on only
// as clean as a new one.
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/suite/ConnectionPool.h"
#include "platform/suite/DataConnection.h"
#include "platform/suite/SuiteDatabase.h"
#include "tests/support/SqlDatabase.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class Pool : public ::testing::Test {
protected:
    void SetUp() override {
        path = (TestProcessFolder() / "connection_pool.db").string();
        WriteSqlDatabase(path, "CREATE TABLE t (a int); INSERT INTO t VALUES (1), (2), (3);");
    }
    // The first value of the batch's last select.
    static std::string First(DataConnection& connection, const std::string& batch) {
        auto rs = connection.Execute(batch);
        rs->MoveFirst();
        return rs->Value(size_t(0)).ToString();
    }
    std::string First(const std::string& batch) {
        return First(*DataConnection::Open(path), batch);
    }
    std::string path;
};

TEST_F(Pool, UsersOneAfterAnotherShareOneSessionWhileARunLasts) {
    int64_t before = ConnectionPool::OpenedCount();
    {
        ConnectionPool::Scope run;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(First("SELECT count(*) FROM t"), "3");
        }
        {
            // The suite's windows reach the database on the run's session too.
            SuiteDatabase db(path);
            EXPECT_EQ(db.Query("SELECT sum(a) FROM t")->Value(size_t(0)).ToString(), "6");
            EXPECT_EQ(db.Execute("UPDATE t SET a = a WHERE a = ?1", {Variant(int32_t(2))}), 1);
        }
        EXPECT_EQ(First("SELECT count(*) FROM t"), "3");
        EXPECT_EQ(ConnectionPool::OpenedCount() - before, 1);
    }
    // The run's end closed it; without a run every user opens a session of its own.
    before = ConnectionPool::OpenedCount();
    First("SELECT 1");
    First("SELECT 1");
    EXPECT_EQ(ConnectionPool::OpenedCount() - before, 2);
    {
        ConnectionPool::Scope next;
        First("SELECT 1");
    }
    EXPECT_EQ(ConnectionPool::OpenedCount() - before, 3);
}

TEST_F(Pool, ASessionIsHandedOnOnlyAsCleanAsANewOne) {
    const struct {
        const char* batch; // what the first user ran
        bool failing;
        bool handedOn;
    } cases[] = {
        {"SELECT a FROM t", false, true},
        {"DECLARE @x int SET @x = 1 SELECT @x", false, true},
        {"CREATE TABLE #gone (a int) INSERT INTO #gone VALUES (1) DROP TABLE #gone", false, true},
        {"BEGIN TRAN UPDATE t SET a = a", false, true}, // the batch's end undid it
        {"CREATE TABLE #left (a int) INSERT INTO #left SELECT a FROM t", false, false},
        {"SELECT a INTO #copy FROM t", false, false},
        {"SET DATEFIRST 1", false, false},
        {"SET ANSI_WARNINGS OFF", false, false},
        {"CREATE TABLE #failed (a int) SELECT * FROM nosuch", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        ConnectionPool::Scope run;
        const int64_t before = ConnectionPool::OpenedCount();
        try {
            DataConnection::Open(path)->Execute(c.batch);
            EXPECT_FALSE(c.failing);
        } catch (const AutomationError&) {
            EXPECT_TRUE(c.failing);
        }
        // The next user sees a new session's state whatever it was given.
        auto next = DataConnection::Open(path);
        next->Execute("CREATE TABLE #left (a int) CREATE TABLE #copy (a int) "
                      "CREATE TABLE #failed (a int)");
        EXPECT_EQ(First(*next, "SELECT datepart(weekday, '20240107')"), "1"); // a Sunday
        EXPECT_EQ(First(*next, "SELECT count(*) FROM #left"), "0");
        EXPECT_EQ(ConnectionPool::OpenedCount() - before, c.handedOn ? 1 : 2);
    }
}

TEST_F(Pool, UsersAtTheSameMomentGetSessionsOfTheirOwn) {
    ConnectionPool::Scope run;
    const int64_t before = ConnectionPool::OpenedCount();
    {
        // A user inside another's call: its #temp table is not the outer user's.
        auto outer = DataConnection::Open(path);
        outer->Execute("CREATE TABLE #mine (a int) INSERT INTO #mine VALUES (7)");
        auto inner = DataConnection::Open(path);
        inner->Execute("CREATE TABLE #mine (a int)");
        EXPECT_EQ(First(*inner, "SELECT count(*) FROM #mine"), "0");
        EXPECT_EQ(First(*outer, "SELECT max(a) FROM #mine"), "7");
        EXPECT_EQ(ConnectionPool::OpenedCount() - before, 2);
    }
    // Threads at once (a run's worker and the window's thread): each batch on a session that
    // no other thread uses meanwhile.
    std::atomic<int> wrong{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t) {
        users.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                auto connection = DataConnection::Open(path);
                connection->Execute("CREATE TABLE #n (v int) INSERT INTO #n VALUES (" +
                                    std::to_string(t * 100 + i) + ")");
                if (First(*connection, "SELECT max(v) FROM #n DROP TABLE #n") !=
                    std::to_string(t * 100 + i)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& user : users) {
        user.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(ConnectionPool::OpenedCount() - before, 2 + 4);
}

} // namespace
