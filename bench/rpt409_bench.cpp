// Benchmark of the work-in-process report on the 100,000-order demo database: the report's
// whole batch (task orders, and subcontract orders by line) run by the middle tier through the
// T-SQL runner, against one hand-written SQLite query that joins and sums the same plan lines.
// Each way runs in a child process, so that time and peak memory do not mix.
//   rpt409_bench [--orders N] [--db PATH]   (an existing PATH is used as it is)
#include "demo/DemoGenerator.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ShopData.h"
#include "platform/tsql/TextCollation.h"
#include "reports/materialplan/Rpt409Batch.h"
#include "reports/materialplan/Rpt409Clauses.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The plan lines the task-order report shows, joined and summed per workshop, order and
// material in one statement.
const char* const kHandQuery =
    "SELECT m.FWorkShop, m.FInterID, e.FItemID, sum(e.FQtyMust), sum(e.FStockQty), "
    "sum(e.FDiscardQty), sum(e.FWIPQty) "
    "FROM ICMO m JOIN t_Department d ON d.FItemID = m.FWorkShop "
    "JOIN t_WorkType w ON w.FInterID = m.FWorkTypeID "
    "JOIN t_SubMessage t ON t.FInterID = m.FType AND t.FTypeID = 243 "
    "JOIN t_ICItem i ON i.FItemID = m.FItemID "
    "JOIN PPBOM p ON p.FICMOInterID = m.FInterID "
    "JOIN PPBOMEntry e ON e.FInterID = p.FInterID "
    "WHERE e.FMaterielType = 371 AND m.FTranType = 85 AND m.FType <> 11060 "
    "AND m.FStatus IN (1,2,3) AND m.FCancellation = 0 "
    "AND t.FID IN ('LX1','LX2','LX4','LX6') "
    "AND m.FCheckDate >= '2000-01-01' AND m.FCheckDate < '2100-01-01' "
    "GROUP BY m.FWorkShop, m.FInterID, e.FItemID";

std::string Batch(const std::string& module, int cobSum) {
    NamedValues criteria;
    criteria.SetValue("BDate", "2000-01-01");
    criteria.SetValue("EDate", "2099-12-31");
    criteria.SetValue("CheckState", int16_t{0});
    criteria.SetValue("CheckMode", int16_t(module == "SUBC" ? 2 : 1));
    criteria.SetValue("cobSum", int16_t(cobSum));
    criteria.SetValue("SuspendState", int16_t(module == "SUBC" ? -1 : 0));
    const Rpt409Clauses clauses = Rpt409Clauses::Build(criteria, module, module, true);
    Rpt409Batch::Inputs in{clauses.m_sDeptWhere, clauses.m_sUnitWhere, clauses.m_sItemWhere,
                           criteria.Value("cobSum")};
    return Rpt409Batch(in).BuildSql(module);
}

struct Outcome {
    double ms = 0;
    long rows = 0;
    long maxRssKb = 0;
    bool ok = false;
};

// Runs `work` in a child; it writes its time and row count to the pipe.
template <class Work> Outcome InChild(Work work) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double ms = 0;
        long rows = -1;
        try {
            const double start = Now();
            rows = work();
            ms = (Now() - start) * 1000;
        } catch (const AutomationError& e) {
            std::fprintf(stderr, "Msg %ld: %s\n", e.Number(), e.Description().c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        const double message[2] = {ms, double(rows)};
        (void)!write(fds[1], message, sizeof message);
        _exit(rows >= 0 ? 0 : 1);
    }
    close(fds[1]);
    double message[2] = {0, -1};
    (void)!read(fds[0], message, sizeof message);
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Outcome out;
    out.ms = message[0];
    out.rows = long(message[1]);
    out.maxRssKb = usage.ru_maxrss;
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

long HandQuery(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open " + path);
    }
    tsql::TextCollation::Register(db); // the demo database's text columns use it
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, kHandQuery, -1, &st, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    long rows = 0;
    double check = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        check += sqlite3_column_double(st, 3);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return check >= 0 ? rows : rows;
}

long Report(const std::string& path, const std::string& module, int cobSum) {
    ShopData middleTier;
    VariantArgs args{Variant("Data={Provider=SQLite;Data Source=" + path +
                             "};UserID=16394;UserName=demo;SubID=" + module),
                     Variant(Batch(module, cobSum))};
    auto rs = middleTier.Invoke("GetRptSchedule", CallKind::Method, args).As<Recordset>();
    if (!rs) {
        throw std::runtime_error("no rowset");
    }
    long rows = 0;
    if (rs->RecordCount() > 0) {
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
            ++rows;
        }
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    int orders = 100000;
    std::string path;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--orders") == 0) {
            orders = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--db") == 0) {
            path = argv[i + 1];
        }
    }
    bool made = false;
    const bool pathGiven = !path.empty();
    if (!pathGiven) {
        path = (std::filesystem::temp_directory_path() / "norv_rpt409_bench.db").string();
    }
    if (!std::filesystem::exists(path)) {
        DemoOptions options;
        options.orders = orders;
        options.seed = 1;
        const double start = Now();
        const DemoSummary summary = DemoGenerator(options).Create(path);
        std::printf("demo database: %d task orders, %d subcontract orders, %d plan lines, made in "
                    "%.1f s\n",
                    summary.taskOrders, summary.subcontractOrders, summary.planLines,
                    Now() - start);
        made = true;
    }
    const Outcome hand = InChild([&] { return HandQuery(path); });
    std::printf("hand-written SQLite query:  %9.1f ms, %7ld rows, peak memory %7ld KiB\n", hand.ms,
                hand.rows, hand.maxRssKb);
    int failures = hand.ok ? 0 : 1;
    struct Run {
        const char* name;
        const char* module;
        int cobSum;
    };
    const Run runs[] = {{"task orders, by order", "CJ", 0},
                        {"task orders, by material", "CJ", 1},
                        {"subcontract orders, by line", "SUBC", 2}};
    for (const Run& run : runs) {
        const Outcome report = InChild([&] { return Report(path, run.module, run.cobSum); });
        failures += report.ok ? 0 : 1;
        std::printf("report, %-28s %9.1f ms, %7ld rows, peak memory %7ld KiB (%.0f MiB); "
                    "ratio to the query %.2f (goal <= 5)\n",
                    run.name, report.ms, report.rows, report.maxRssKb, report.maxRssKb / 1024.0,
                    hand.ms > 0 ? report.ms / hand.ms : 0.0);
    }
    if (made && !pathGiven) {
        std::filesystem::remove(path);
    }
    return failures == 0 ? 0 : 1;
}
