#include "tests/tsql/SqliteRows.h"

#include <cstdio>

std::string SqliteRows::Of(sqlite3* db, const std::string& sql,
                           std::map<std::string, int64_t>& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
        SQLITE_OK) {
        std::string error = std::string("prepare error: ") + sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return error;
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const char* name = sqlite3_bind_parameter_name(st, i);
        auto it = params.emplace(name ? name : "", static_cast<int64_t>(params.size()) + 1).first;
        sqlite3_bind_int64(st, i, it->second);
    }
    std::string out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                out += "null";
                break;
            case SQLITE_INTEGER:
                out += "int " + std::to_string(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT: {
                char buffer[40];
                std::snprintf(buffer, sizeof buffer, "real %.17g", sqlite3_column_double(st, c));
                out += buffer;
                break;
            }
            default: {
                const unsigned char* text = sqlite3_column_text(st, c);
                out += "text '";
                out.append(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(st, c)));
                out += "'";
            }
            }
            out += c + 1 < sqlite3_column_count(st) ? " | " : "\n";
        }
    }
    if (rc != SQLITE_DONE) {
        out += std::string("step error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    return out;
}
