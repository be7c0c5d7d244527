// Batches that write the database file's own tables: which ones the runner counts as writers,
// and two writers on one file at once, which queue for the write lock instead of refusing
// each other.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/automation/AutomationError.h"
#include "platform/tsql/DatabaseWrites.h"
#include "platform/tsql/Parser.h"
#include "platform/tsql/Session.h"
#include "tests/support/TestFolder.h"

namespace {

TEST(TsqlWriters, BatchesThatMayWriteTheDatabaseTables) {
    struct Case {
        const char* batch;
        bool writes;
    };
    const Case cases[] = {
        {"SELECT a FROM t", false},
        {"CREATE TABLE #x (a int) INSERT INTO #x SELECT a FROM t UPDATE #x SET a = 1 "
         "DELETE FROM #x DROP TABLE #x",
         false},
        {"SELECT a INTO #x FROM t", false},
        {"SELECT a INTO x FROM t", true},
        {"INSERT INTO t VALUES (1)", true},
        {"CREATE TABLE t2 (a int)", true},
        {"DROP TABLE #x, t", true},
        {"TRUNCATE TABLE t", true},
        // UPDATE and DELETE through an alias write the table the alias stands for.
        {"UPDATE m SET a = 1 FROM #x m JOIN t ON t.a = m.a", false},
        {"UPDATE M SET a = 1 FROM #x x JOIN t m ON m.a = x.a", true},
        {"DELETE m FROM t m WHERE m.a = 1", true},
        {"DELETE FROM t WHERE a IN (SELECT a FROM #x)", true},
        // Inside control flow too.
        {"IF 1 = 1 BEGIN SELECT 1 END ELSE BEGIN DELETE FROM t END", true},
        {"WHILE 1 = 0 BEGIN INSERT INTO t VALUES (1) END", true},
        // EXEC of a literal is read; text made at run time may do anything.
        {"EXEC('SELECT a FROM t')", false},
        {"EXEC('INSERT INTO t VALUES (1)')", true},
        {"DECLARE @s varchar(50) SET @s = 'SELECT 1' EXEC(@s)", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tsql::DatabaseWrites::MayWrite(tsql::Parser::ParseBatch(c.batch)), c.writes)
            << c.batch;
    }
}

// Two sessions each read a table and then add a row counted from what they read. The second
// waits for the first to commit, so it reads the first one's row: the rows are 0 and 1.
TEST(TsqlWriters, TwoBatchesThatReadAndThenWriteBothSucceedOneAfterTheOther) {
    const std::string path = (TestProcessFolder() / "writers.db").string();
    std::filesystem::remove(path);
    tsql::Session(path).Execute("CREATE TABLE ledger (n int)");

    // Each session, about to write, waits (a while at most) until the other has come as far:
    // two batches that both read before either writes are what made the second writer fail.
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    auto meet = [&](const std::string& sql) {
        if (sql.find("INSERT") == std::string::npos || sql.find("ledger") == std::string::npos) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return arrived >= 2; });
    };
    const std::string batch = "DECLARE @c int\r\n"
                              "SELECT @c = COUNT(*) FROM ledger\r\n"
                              "INSERT INTO ledger VALUES (@c)";
    std::string errors[2];
    std::thread writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i] = std::thread([&, i] {
            try {
                tsql::Session session(path);
                session.SetStatementObserver(meet);
                session.Execute(batch);
            } catch (const AutomationError& error) {
                errors[i] = error.Description();
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    tsql::Session session(path);
    auto rs = session.Execute("SELECT MIN(n) AS lo, MAX(n) AS hi, COUNT(*) AS c FROM ledger");
    EXPECT_EQ(rs->Value("c").ToLong(), 2);
    EXPECT_EQ(rs->Value("lo").ToLong(), 0);
    EXPECT_EQ(rs->Value("hi").ToLong(), 1);
}

// A batch that holds the write lock reads large tables on several connections until it changes
// the file's tables; from then on it reads them on its own connection, which sees its changes
// (made by a statement of its own or by text it runs with EXEC).
TEST(TsqlWriters, AWritingBatchReadsItsOwnChangesOfALargeTable) {
    const std::string path = (TestProcessFolder() / "big.db").string();
    std::filesystem::remove(path);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE big (FID int, FQty int);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 80000) INSERT INTO big SELECT i, 1 FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const char* changes[] = {
        "UPDATE big SET FQty = 5 WHERE FID % 1000 = 0",
        "DECLARE @s varchar(100) SET @s = 'UPDATE big SET FQty = 5 WHERE FID % 1000 = 0' "
        "EXEC(@s)",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        tsql::Session session(path);
        session.Execute("UPDATE big SET FQty = 1");
        // The first read comes before any change, the second after it.
        const std::string batch =
            std::string("DECLARE @t varchar(20) SET @t = 'SELECT 1' EXEC(@t) "
                        "CREATE TABLE #a (n int, q int) "
                        "INSERT INTO #a SELECT 0, SUM(FQty) FROM big ") +
            change +
            " INSERT INTO #a SELECT 1, SUM(FQty) FROM big "
            "SELECT n, q FROM #a ORDER BY n";
        auto rs = session.Execute(batch);
        EXPECT_EQ(rs->Value("q").ToLong(), 80000);
        rs->MoveNext();
        EXPECT_EQ(rs->Value("q").ToLong(), 80000 + 80 * 4);
    }
}

} // namespace
