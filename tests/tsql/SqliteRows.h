#pragma once
// What SQLite makes of a statement: its rows, each value written with its storage class, or
// the error it stops with. Two texts that mean the same give the same string.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>

class SqliteRows {
public:
    // Parameters are bound by name from `params`; a name met for the first time gets the next
    // whole number, so that two statements run with the same map see the same values.
    static std::string Of(sqlite3* db, const std::string& sql,
                          std::map<std::string, int64_t>& params);
};
