#pragma once
// A connection to an SQLite database file on which T-SQL batches run through the runner. Each
// connection is its own session while it lasts, so temporary tables never outlive it; during a
// report run the session comes from the run's pool (ConnectionPool) and goes back to it.
#include "platform/suite/DataConnection.h"

#include <memory>
#include <string>

namespace tsql {
class Session;
}

class TsqlConnection : public DataConnection {
public:
    // Opens an existing file; a missing file raises 0x80004005 (it is never created).
    explicit TsqlConnection(const std::string& path);
    ~TsqlConnection() override;

    std::shared_ptr<Recordset> Execute(const std::string& batch) override;

private:
    std::shared_ptr<tsql::Session> m_session;
};
