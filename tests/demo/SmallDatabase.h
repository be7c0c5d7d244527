#pragma once
// A database file with the demo schema and a few rows written by hand, for the suite's
// stand-ins; the host context string that names it.
#include "demo/DemoSchema.h"
#include "tests/support/SqlDatabase.h"
#include "tests/support/TestFolder.h"

#include <string>

// Writes the file `name` in the test process's folder (replacing it) and gives its path.
inline std::string CreateSmallDatabase(const std::string& name, const std::string& rows) {
    const std::string path = (TestProcessFolder() / name).string();
    WriteSqlDatabase(path, DemoSchemaSql() + rows);
    return path;
}

inline std::string SmallContext(const std::string& path) {
    return "{Provider=SQLite;Data Source=" + path + "};UserID=16394;SubID=CJ;Language=CHS";
}
