// tsqlrun DATABASE [FILE]: runs the T-SQL batch in FILE (standard input when absent) on the
// SQLite database file DATABASE and prints the returned rows as CSV. On failure prints
// "Msg N: description" to standard error and exits 1. A DATABASE that is no existing file
// (":memory:" aside), a FILE that cannot be read and output that cannot be written are
// reported on standard error with exit status 2; no database file is ever made.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/automation/AutomationError.h"
#include "platform/tsql/CsvWriter.h"
#include "platform/tsql/Session.h"

namespace {

int Refuse(const std::string& message) {
    std::cerr << "tsqlrun: " << message << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: tsqlrun DATABASE [FILE]\n";
        return 2;
    }
    const std::string database = argv[1];
    if (database != ":memory:") {
        std::error_code ec;
        const auto status = std::filesystem::status(database, ec);
        if (!std::filesystem::exists(status)) {
            return Refuse("no database file " + database);
        }
        if (!std::filesystem::is_regular_file(status)) {
            return Refuse(database + " is no database file");
        }
    }
    std::stringstream batch;
    if (argc == 3) {
        std::error_code ec;
        if (std::filesystem::is_directory(argv[2], ec)) {
            return Refuse(std::string("cannot read ") + argv[2] + ": it is a directory");
        }
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            return Refuse(std::string("cannot read ") + argv[2]);
        }
        batch << in.rdbuf();
        if (in.bad()) {
            return Refuse(std::string("cannot read ") + argv[2]);
        }
    } else {
        batch << std::cin.rdbuf();
    }
    std::string rows;
    try {
        tsql::Session session(database);
        tsql::ResultTable result = session.ExecuteTable(batch.str());
        std::ostringstream out;
        tsql::CsvWriter::Write(result, out);
        rows = out.str();
    } catch (const AutomationError& e) {
        std::cerr << "Msg " << e.Number() << ": " << e.Description() << "\n";
        return 1;
    }
    errno = 0;
    std::cout << rows;
    std::cout.flush();
    if (!std::cout) {
        const int error = errno;
        return Refuse(std::string("cannot write the output") +
                      (error ? std::string(": ") + std::strerror(error) : std::string()));
    }
    return 0;
}
