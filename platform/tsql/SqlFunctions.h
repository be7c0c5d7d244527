#pragma once
// The SQLite functions and the collation that give queries SQL Server's semantics:
// the TSQL collation (case-insensitive, trailing blanks ignored), conversions with SQL Server's
// rules and errors, date and text functions. An error leaves a function as an SQLite error
// whose message EncodeError made; DecodeError turns it back into number and text.
#include <string>

struct sqlite3;

namespace tsql {

struct SessionState;

class SqlFunctions {
public:
    static void Register(sqlite3* db, SessionState* state);
    static std::string EncodeError(long number, const std::string& text);
    static bool DecodeError(const std::string& message, long& number, std::string& text);
    // SQL Server's comparison of texts under the case-insensitive collation.
    static int CompareText(const char* a, int na, const char* b, int nb);
};

} // namespace tsql
