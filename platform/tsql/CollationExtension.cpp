// The TSQL collation as a loadable SQLite extension, so that other SQLite tools (the sqlite3
// shell's ".load", Python's load_extension) read and change databases whose text columns are
// declared COLLATE TSQL, with the runner's own order of texts.
#include <sqlite3ext.h>

#include "platform/tsql/TextOrder.h"

SQLITE_EXTENSION_INIT1

namespace {

int Compare(void*, int na, const void* a, int nb, const void* b) {
    return tsql::TextOrder::Compare(static_cast<const char*>(a), na, static_cast<const char*>(b),
                                    nb);
}

} // namespace

// SQLite derives the entry point's name from the file name libnorvcollation.so.
extern "C" __attribute__((visibility("default"))) int
sqlite3_norvcollation_init(sqlite3* db, char**, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, Compare, nullptr);
}
