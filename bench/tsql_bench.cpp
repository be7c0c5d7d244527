// Benchmark of the T-SQL runner: a report-sized batch over a large generated database, run
// through the runner and as equivalent hand-written SQLite SQL on the same data. Prints the
// runner's own share of the run time and the peak memory of each way (each in a child
// process so that the figures do not mix).
//   tsql_bench [--orders N] [--repeat R] [--keep PATH]   (--keep leaves the database at PATH)
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/automation/AutomationError.h"
#include "platform/tsql/Session.h"

namespace {

const char* const kSchema = R"(
CREATE TABLE t_Item (FItemID int NOT NULL, FItemClassID int, FNumber varchar(80), FName varchar(255), PRIMARY KEY (FItemID))
CREATE TABLE t_ICItem (FItemID int NOT NULL, FNumber varchar(80), FName varchar(255), FModel varchar(255), FUnitID int, FQtyDecimal smallint, PRIMARY KEY (FItemID))
CREATE TABLE ICMO (FInterID int NOT NULL, FBillNo varchar(50), FItemID int, FWorkShop int, FQty decimal(28,10), FStatus varchar(10), FTranType int, FPlanFinishDate datetime, PRIMARY KEY (FInterID))
)";

// Generated with plain SQL on the runner's own connection (the columns compare as the runner's).
const char* const kData = R"(
CREATE TEMP TABLE seq (value INTEGER PRIMARY KEY);
WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < :orders) INSERT INTO seq SELECT v FROM n;
INSERT INTO t_Item SELECT value, 2, printf('%02d.%03d', value / 100, value % 100), printf('Dept %d', value) FROM seq WHERE value <= 400;
INSERT INTO t_ICItem SELECT value, printf('P%06d', value), printf('Product %d', value), CASE WHEN value % 3 = 0 THEN '' ELSE printf('M-%d', value % 17) END, 1, value % 4 FROM seq WHERE value <= :items;
INSERT INTO ICMO SELECT value, printf('WO%07d', value), 1 + (value * 7919) % :items, 1 + (value * 31) % 400,
    ((value * 37) % 1000) / 10.0, CAST(value % 4 AS TEXT), CASE WHEN value % 10 = 0 THEN 54 ELSE 85 END,
    printf('2024-%02d-%02d 00:00:00.000', 1 + value % 12, 1 + value % 28) FROM seq;
DROP TABLE seq;
)";

const char* const kBatch = R"(SET NOCOUNT ON
CREATE TABLE #t1 (FInterID int, FBillNo varchar(50), FWorkShop int, FDeptName varchar(255), FItemID int,
  FNumber varchar(80), FName varchar(600), FQty decimal(28,10), FDate datetime, FStatus varchar(10))
CREATE INDEX ix_FItemID ON #t1 (FItemID)
INSERT INTO #t1
SELECT i.FInterID, i.FBillNo, i.FWorkShop, d.FName, i.FItemID, t.FNumber,
       t.FName + CASE WHEN ISNULL(t.FModel, '') = '' THEN '' ELSE ' (' + t.FModel + ')' END, i.FQty, i.FPlanFinishDate, i.FStatus
FROM ICMO i INNER JOIN t_Item d ON d.FItemID = i.FWorkShop
INNER JOIN t_ICItem t ON t.FItemID = i.FItemID
WHERE i.FTranType <> 54 AND i.FPlanFinishDate BETWEEN '2024/01/01' AND '2024/12/31' AND i.FStatus IN ('1', '2', '3')
UPDATE v1 SET v1.FQty = v1.FQty / v2.n
FROM #t1 v1 INNER JOIN (SELECT FItemID, COUNT(*) AS n FROM #t1 GROUP BY FItemID) v2 ON v1.FItemID = v2.FItemID
CREATE TABLE #t2 (FIdentity int identity(1,1), FRow int default 0, FDeptName varchar(255), FNumber varchar(80),
  FQty decimal(28,10), FSumSort int)
INSERT INTO #t2 (FDeptName, FNumber, FQty)
SELECT FDeptName, FNumber, SUM(FQty) FROM #t1 GROUP BY FDeptName, FNumber WITH ROLLUP ORDER BY 1, 2
UPDATE #t2 SET FSumSort = 110 WHERE FNumber IS NULL
UPDATE #t2 SET FRow = 10, FDeptName = '最终合计' WHERE FDeptName IS NULL
SELECT * FROM #t2 ORDER BY FRow, FDeptName, FNumber
DROP TABLE #t1
DROP TABLE #t2
)";

// The same work written by hand for SQLite: each statement as one would write it directly.
const char* const kHand[] = {
    "CREATE TEMP TABLE h1 (FInterID int, FBillNo varchar(50) COLLATE TSQL, FWorkShop int, "
    "FDeptName "
    "varchar(255) COLLATE TSQL, FItemID int, FNumber varchar(80) COLLATE TSQL, FName varchar(600) "
    "COLLATE TSQL, FQty decimal(28,10), FDate datetime, FStatus varchar(10) COLLATE TSQL)",
    "CREATE INDEX temp.h1_item ON h1 (FItemID)",
    "INSERT INTO h1 SELECT i.FInterID, i.FBillNo, i.FWorkShop, d.FName, i.FItemID, t.FNumber, "
    "t.FName || CASE WHEN ifnull(t.FModel, '') = '' THEN '' ELSE ' (' || t.FModel || ')' END, "
    "i.FQty, i.FPlanFinishDate, i.FStatus FROM ICMO i JOIN t_Item d ON d.FItemID = i.FWorkShop "
    "JOIN t_ICItem t ON t.FItemID = i.FItemID WHERE i.FTranType <> 54 AND i.FPlanFinishDate "
    "BETWEEN '2024-01-01 00:00:00.000' AND '2024-12-31 00:00:00.000' AND i.FStatus IN ('1', '2', "
    "'3')",
    "UPDATE h1 SET FQty = round(FQty / v2.n, 10) FROM (SELECT FItemID, count(*) AS n FROM h1 GROUP "
    "BY "
    "FItemID) AS v2 WHERE h1.FItemID = v2.FItemID",
    "CREATE TEMP TABLE h2 (FIdentity INTEGER PRIMARY KEY, FRow int DEFAULT 0, FDeptName "
    "varchar(255) "
    "COLLATE TSQL, FNumber varchar(80) COLLATE TSQL, FQty decimal(28,10), FSumSort int)",
    "INSERT INTO h2 (FDeptName, FNumber, FQty) SELECT a, b, q FROM ("
    "SELECT FDeptName AS a, FNumber AS b, round(sum(FQty), 10) AS q FROM h1 GROUP BY FDeptName, "
    "FNumber "
    "UNION ALL SELECT FDeptName, NULL, round(sum(FQty), 10) FROM h1 GROUP BY FDeptName "
    "UNION ALL SELECT NULL, NULL, round(sum(FQty), 10) FROM h1) ORDER BY 1, 2",
    "UPDATE h2 SET FSumSort = 110 WHERE FNumber IS NULL",
    "UPDATE h2 SET FRow = 10, FDeptName = '最终合计' WHERE FDeptName IS NULL",
    "SELECT * FROM h2 ORDER BY FRow, FDeptName, FNumber",
    "DROP TABLE h1",
    "DROP TABLE h2",
};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "SQL failed: %s\n%s\n", error ? error : "", sql.c_str());
        std::exit(2);
    }
}

void Generate(const std::string& path, long orders) {
    std::remove(path.c_str());
    tsql::Session session(path);
    session.Execute(kSchema);
    std::string data = kData;
    auto replace = [&](const std::string& key, const std::string& value) {
        for (size_t p; (p = data.find(key)) != std::string::npos;) {
            data.replace(p, key.size(), value);
        }
    };
    replace(":items", std::to_string(std::max(10L, orders / 20)));
    replace(":orders", std::to_string(orders));
    Exec(session.Handle(), "BEGIN");
    Exec(session.Handle(), data);
    Exec(session.Handle(), "COMMIT");
    Exec(session.Handle(), "ANALYZE");
}

// Runs one way `repeat` times; returns the best time and the rows of the final select.
double RunRunner(const std::string& path, int repeat, size_t& rows, double& ownSeconds) {
    tsql::Session session(path);
    double best = 1e9;
    for (int i = 0; i < repeat; ++i) {
        double sqlite0 = session.SqliteSeconds();
        double t0 = Now();
        auto rs = session.Execute(kBatch);
        double total = Now() - t0;
        if (total < best) {
            best = total;
            ownSeconds = total - (session.SqliteSeconds() - sqlite0);
        }
        rows = static_cast<size_t>(rs->RecordCount());
    }
    return best;
}

double RunHand(const std::string& path, int repeat, size_t& rows) {
    // The runner's connection type, so that the same collation and functions exist.
    tsql::Session session(path);
    sqlite3* db = session.Handle();
    double best = 1e9;
    for (int i = 0; i < repeat; ++i) {
        double t0 = Now();
        rows = 0;
        for (const char* sql : kHand) {
            double s0 = Now();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
                std::exit(2);
            }
            int n = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Read every value, as a consumer of the rows would.
                for (int c = 0; c < n; ++c) {
                    if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                        (void)sqlite3_column_text(st, c);
                    } else {
                        (void)sqlite3_column_double(st, c);
                    }
                }
                ++rows;
            }
            sqlite3_finalize(st);
            if (std::getenv("NORV_TSQL_TRACE")) {
                std::fprintf(stderr, "[hand %.2f ms] %.200s\n", (Now() - s0) * 1000, sql);
            }
        }
        best = std::min(best, Now() - t0);
    }
    return best;
}

struct ChildResult {
    double seconds = 0;
    double ownSeconds = 0; // runner: time outside SQLite statements
    size_t rows = 0;
    long maxRssKb = 0;
};

// Runs one way in a child process and reports its time, rows and peak memory.
ChildResult InChild(bool runner, const std::string& path, int repeat) {
    int fds[2];
    if (pipe(fds) != 0) {
        std::exit(2);
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ChildResult r;
        try {
            r.seconds = runner ? RunRunner(path, repeat, r.rows, r.ownSeconds)
                               : RunHand(path, repeat, r.rows);
        } catch (const AutomationError& e) {
            std::fprintf(stderr, "Msg %ld: %s\n", e.Number(), e.Description().c_str());
            _exit(3);
        }
        if (write(fds[1], &r, sizeof r) != sizeof r) {
            _exit(4);
        }
        _exit(0);
    }
    close(fds[1]);
    ChildResult r;
    if (read(fds[0], &r, sizeof r) != sizeof r) {
        std::fprintf(stderr, "benchmark child failed\n");
        std::exit(2);
    }
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.maxRssKb = usage.ru_maxrss;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    long orders = 100000;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--orders") == 0) {
            orders = std::atol(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--repeat") == 0) {
            repeat = std::atoi(argv[i + 1]);
        }
    }
    std::string path = "/tmp/tsql_bench_" + std::to_string(getpid()) + ".db";
    bool keep = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--keep") == 0) {
            path = argv[i + 1];
            keep = true;
        }
    }
    double t0 = Now();
    Generate(path, orders);
    std::printf("database: %ld task orders, generated in %.2f s\n", orders, Now() - t0);
    ChildResult hand = InChild(false, path, repeat);
    ChildResult runner = InChild(true, path, repeat);
    std::printf("hand-written SQLite: %8.1f ms, %zu result rows, peak memory %ld KiB\n",
                hand.seconds * 1000, hand.rows, hand.maxRssKb);
    std::printf("T-SQL runner:        %8.1f ms, %zu result rows, peak memory %ld KiB\n",
                runner.seconds * 1000, runner.rows, runner.maxRssKb);
    double share = runner.seconds > 0 ? (runner.seconds - hand.seconds) / runner.seconds : 0;
    std::printf("runner against hand-written SQL: %+.1f %% of the run (goal: under 5 %%)\n",
                share * 100);
    std::printf("runner's own work outside SQLite (parse, translate, interpret, rows to the "
                "Recordset): %.1f ms = %.2f %% of the run\n",
                runner.ownSeconds * 1000,
                runner.seconds > 0 ? runner.ownSeconds / runner.seconds * 100 : 0);
    std::printf("runner memory beyond hand-written SQLite: %ld KiB\n",
                runner.maxRssKb - hand.maxRssKb);
    if (!keep) {
        std::remove(path.c_str());
    }
    return 0;
}
