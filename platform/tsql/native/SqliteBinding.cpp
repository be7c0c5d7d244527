#include "platform/tsql/native/SqliteBinding.h"

#include <sqlite3.h>

namespace tsql::native {

void SqliteBinding::Bind(sqlite3_stmt* st, int index, const SqlValue& v, bool copyText) {
    switch (v.kind) {
    case SqlValue::Kind::Integer:
        sqlite3_bind_int64(st, index, v.i);
        break;
    case SqlValue::Kind::Real:
        sqlite3_bind_double(st, index, v.r);
        break;
    case SqlValue::Kind::Text:
        sqlite3_bind_text(st, index, v.s.data() ? v.s.data() : "", static_cast<int>(v.s.size()),
                          copyText ? SQLITE_TRANSIENT : SQLITE_STATIC);
        break;
    default:
        sqlite3_bind_null(st, index);
    }
}

} // namespace tsql::native
