#include "platform/suite/ConnectionPool.h"

#include "platform/tsql/Session.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

struct Pool {
    std::mutex mutex;
    int scopes = 0;
    int64_t opened = 0;
    std::map<std::string, std::vector<std::unique_ptr<tsql::Session>>> idle; // by path
};

// Never destroyed: a connection some static object holds may be given back at exit.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

// Gives a session back: kept for the next user while pooling and clean, else closed (outside
// the lock: closing may take a while).
void GiveBack(const std::string& path, tsql::Session* session) {
    std::unique_ptr<tsql::Session> owned(session);
    Pool& pool = ThePool();
    if (!owned->IsAsOpened()) {
        return;
    }
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.scopes > 0) {
        pool.idle[path].push_back(std::move(owned));
    }
}

} // namespace

ConnectionPool::Scope::Scope() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    ++pool.scopes;
}

ConnectionPool::Scope::~Scope() {
    Pool& pool = ThePool();
    std::map<std::string, std::vector<std::unique_ptr<tsql::Session>>> closing;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (--pool.scopes == 0) {
            closing.swap(pool.idle);
        }
    }
}

std::shared_ptr<tsql::Session> ConnectionPool::Take(const std::string& path) {
    Pool& pool = ThePool();
    // A private in-memory database is its session's own; it is never handed on.
    const bool shareable = path != ":memory:" && path.rfind("file:", 0) != 0;
    auto deleter = [path, shareable](tsql::Session* session) {
        if (shareable) {
            GiveBack(path, session);
        } else {
            delete session;
        }
    };
    if (shareable) {
        std::lock_guard<std::mutex> lock(pool.mutex);
        auto it = pool.idle.find(path);
        if (it != pool.idle.end() && !it->second.empty()) {
            std::unique_ptr<tsql::Session> session = std::move(it->second.back());
            it->second.pop_back();
            return std::shared_ptr<tsql::Session>(session.release(), deleter);
        }
    }
    auto session = std::make_unique<tsql::Session>(path);
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        ++pool.opened;
    }
    return std::shared_ptr<tsql::Session>(session.release(), deleter);
}

bool ConnectionPool::Pooling() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.scopes > 0;
}

int64_t ConnectionPool::OpenedCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.opened;
}
