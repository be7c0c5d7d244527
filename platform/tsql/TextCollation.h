#pragma once
// The TSQL collation outside a session: every connection that writes or reads text columns
// declared COLLATE TSQL registers it first, and a schema made by plain DDL gets the rule the
// runner applies to CREATE TABLE, so that its text columns and their indexes compare as the
// production database's case-insensitive collation does.
#include <string>

struct sqlite3;

namespace tsql {

class TextCollation {
public:
    // Registers the TSQL collation on the connection.
    static void Register(sqlite3* db);
    // The statement with COLLATE TSQL after the type of every text column, when it is a
    // CREATE TABLE; any other statement as it is.
    static std::string CollateCreateTable(const std::string& statement);
};

} // namespace tsql
