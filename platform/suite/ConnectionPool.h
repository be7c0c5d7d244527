#pragma once
// The suite's connection pooling. While a report run lasts (a Scope lives), a database session
// given back by one user is handed to the next user of the same file instead of a new one being
// opened, so that a run opens its database once and reads its schema once. A session goes back
// only as clean as a new one (no #temp table, no open transaction, SET options as they start);
// any other is closed. A session serves one user at a time: the run's worker thread and the
// window's thread never share one, and a second user at the same moment (or a user inside
// another's call) gets a session of its own. Without a Scope every user opens and closes its
// own session. Other processes see nothing of it: a session holds no lock between batches.
#include <cstdint>
#include <memory>
#include <string>

namespace tsql {
class Session;
}

class ConnectionPool {
public:
    // Pooling lasts while at least one Scope lives (scopes nest); the last to end closes the
    // sessions the pool holds.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // A session on the database file `path` (which must exist: it is never created), for one
    // user; it goes back to the pool, or is closed, when the last copy of the pointer ends.
    static std::shared_ptr<tsql::Session> Take(const std::string& path);
    // Whether a Scope lives now.
    static bool Pooling();
    // Sessions this process has opened through the pool so far (a test counts a run's).
    static int64_t OpenedCount();
};
