#pragma once
// A value bound to a parameter of an SQLite statement as its own storage class.
#include "platform/tsql/SqlValue.h"

struct sqlite3_stmt;

namespace tsql::native {

class SqliteBinding {
public:
    // A text is copied by SQLite when `copyText` is set; otherwise its bytes must outlive the
    // statement's next step. An empty text binds as an empty text, never as NULL.
    static void Bind(sqlite3_stmt* st, int index, const SqlValue& v, bool copyText);
};

} // namespace tsql::native
