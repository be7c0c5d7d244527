#pragma once
// How long this process waits for another process's lock on a database file. Every
// connection shares one budget per run, so that a file another process keeps locked is told
// as "database is locked" within a few seconds, instead of after a full wait on each
// connection and statement one after the other.
#include <chrono>

struct sqlite3;

namespace tsql {

class BusyWait {
public:
    // Makes `db` wait on a lock out of the shared budget.
    static void Install(sqlite3* db);
    // A new run: the whole budget is there again.
    static void StartRun();
    // The budget of a run (tests shorten it).
    static void SetBudget(std::chrono::milliseconds budget);
    static std::chrono::milliseconds Budget();
    // Opens a write transaction on `db` (BEGIN IMMEDIATE). While another connection writes,
    // it waits for that one to end, up to `wait` of its own (not out of the run's budget):
    // the other writer is a batch that ends by itself. SQLite's result code.
    static int BeginWrite(sqlite3* db, std::chrono::milliseconds wait = kWriterWait);

    static constexpr std::chrono::milliseconds kDefaultBudget{5000};
    // As long as a command may run before it times out.
    static constexpr std::chrono::milliseconds kWriterWait{30000};
};

} // namespace tsql
