#include "platform/suite/TsqlConnection.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/suite/ConnectionPool.h"
#include "platform/tsql/Session.h"

#include <filesystem>
#include <system_error>

TsqlConnection::TsqlConnection(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        RaiseError(OpenFailedNumber, "Cannot open database \"" + path + "\".", "DataConnection");
    }
    m_session = ConnectionPool::Take(path);
}

TsqlConnection::~TsqlConnection() = default;

std::shared_ptr<Recordset> TsqlConnection::Execute(const std::string& batch) {
    try {
        return m_session->Execute(batch);
    } catch (AutomationError& e) {
        // SQL Server's syntax errors reach a client as the provider's "errors in command".
        switch (e.Number()) {
        case 102: // Incorrect syntax near '...'
        case 105: // Unclosed quotation mark
        case 113: // Missing end comment mark
        case 156: // Incorrect syntax near the keyword '...'
        case 170: // Line n: incorrect syntax
            throw AutomationError(SyntaxErrorNumber, e.Description(), e.Source());
        default:
            throw;
        }
    }
}
