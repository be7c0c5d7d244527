// tsqlrun DATABASE [FILE]: runs the T-SQL batch in FILE (standard input when absent) on the
// SQLite database file DATABASE and prints the returned rows as CSV. On failure prints
// "Msg N: description" to standard error and exits 1.
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/automation/AutomationError.h"
#include "platform/tsql/CsvWriter.h"
#include "platform/tsql/Session.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: tsqlrun DATABASE [FILE]\n";
        return 2;
    }
    std::stringstream batch;
    if (argc == 3) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in) {
            std::cerr << "tsqlrun: cannot read " << argv[2] << "\n";
            return 2;
        }
        batch << in.rdbuf();
    } else {
        batch << std::cin.rdbuf();
    }
    try {
        tsql::Session session(argv[1]);
        tsql::ResultTable result = session.ExecuteTable(batch.str());
        std::ostringstream out;
        tsql::CsvWriter::Write(result, out);
        std::cout << out.str();
        std::cout.flush();
    } catch (const AutomationError& e) {
        std::cerr << "Msg " << e.Number() << ": " << e.Description() << "\n";
        return 1;
    }
    return 0;
}
