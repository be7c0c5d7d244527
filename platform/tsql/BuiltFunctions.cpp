#include "platform/tsql/BuiltFunctions.h"

#include <cctype>
#include <cstdint>
#include <map>

#include "platform/tsql/Catalog.h"
#include "platform/tsql/TsqlError.h"

namespace tsql {

namespace {

std::string UpperName(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

constexpr size_t kAnyCount = SIZE_MAX;

// A function's arguments, from `least` to `most`, and the runner's refusal of a function SQL
// Server has whose answer it would give in another form (SQL Server's own error for another
// count comes first).
struct BuiltFunction {
    size_t least;
    size_t most;
    const char* refusal = nullptr;
};

// Each function the emitter translates, and the others SQL Server has that the runner names.
// The counts are SQL Server's for the forms the runner builds: SUBSTRING with its length, LTRIM
// and RTRIM without the characters to trim.
const std::map<std::string, BuiltFunction>& FunctionTable() {
    static const std::map<std::string, BuiltFunction> table = {
        // Aggregates (SUM and COUNT also over a window); COUNT(*) is COUNT's one argument.
        {"AVG", {1, 1}},
        {"COUNT", {1, 1}},
        {"COUNT_BIG", {1, 1}},
        {"GROUPING", {1, 1}},
        {"MAX", {1, 1}},
        {"MIN", {1, 1}},
        {"SUM", {1, 1}},
        // Texts.
        {"CHARINDEX", {2, 3}},
        {"LEFT", {2, 2}},
        {"LEN", {1, 1}},
        {"LOWER", {1, 1}},
        {"LTRIM", {1, 1}},
        {"REPLACE", {3, 3}},
        {"REPLICATE", {2, 2}},
        {"RIGHT", {2, 2}},
        {"RTRIM", {1, 1}},
        {"SPACE", {1, 1}},
        {"STR", {1, 3}},
        {"SUBSTRING", {3, 3}},
        {"UPPER", {1, 1}},
        // Dates (the date part is the first argument).
        {"DATEADD", {3, 3}},
        {"DATEDIFF", {3, 3}},
        {"DATEPART", {2, 2}},
        {"DAY", {1, 1}},
        {"GETDATE", {0, 0}},
        {"MONTH", {1, 1}},
        {"YEAR", {1, 1}},
        // Its datetime2 value, to the 100 ns, has no form here.
        {"SYSDATETIME", {0, 0, "The function SYSDATETIME is not supported: use GETDATE."}},
        // Numbers.
        {"ABS", {1, 1}},
        {"CEILING", {1, 1}},
        {"FLOOR", {1, 1}},
        {"ISNUMERIC", {1, 1}},
        {"POWER", {2, 2}},
        {"ROUND", {2, 3}},
        {"SIGN", {1, 1}},
        {"SQRT", {1, 1}},
        // NULLs (COALESCE of fewer than two is a syntax error, found by the parser).
        {"COALESCE", {2, kAnyCount}},
        {"ISNULL", {2, 2}},
        {"NULLIF", {2, 2}},
        // The catalog.
        {"OBJECT_ID", {1, 2}},
        {"OBJECTPROPERTY", {2, 2}},
        // The new identity column of a SELECT ... INTO: its type and numbers are read with a
        // syntax of their own, no arguments.
        {"IDENTITY", {0, 0}},
    };
    return table;
}

// SQL Server names an aggregate in upper case in its errors, any other function in lower case.
bool NamedInUpperCase(const std::string& upper) {
    return upper == "AVG" || upper == "COUNT" || upper == "COUNT_BIG" || upper == "MAX" ||
           upper == "MIN" || upper == "SUM";
}

} // namespace

std::vector<std::string> BuiltFunctions::Names() {
    std::vector<std::string> names;
    for (const auto& [name, function] : FunctionTable()) {
        if (!function.refusal) {
            names.push_back(name);
        }
    }
    return names;
}

void BuiltFunctions::RequireBuilt(const std::string& written, size_t arguments,
                                  const std::string& qualifier) {
    const std::string upper = UpperName(written);
    const auto it = FunctionTable().find(upper);
    if (!qualifier.empty()) {
        // A user-defined function, whatever its name: there is none (CREATE FUNCTION is not
        // built).
        const std::string first = qualifier.substr(0, qualifier.find('.'));
        RaiseSql(4121, "Cannot find either column \"" + first +
                           "\" or the user-defined function or aggregate \"" + qualifier + "." +
                           written + "\", or the name is ambiguous.");
    }
    if (it == FunctionTable().end()) {
        RaiseSql(195, "'" + written + "' is not a recognized built-in function name.");
    }
    const BuiltFunction& function = it->second;
    if (arguments < function.least || arguments > function.most) {
        const std::string name = NamedInUpperCase(upper) ? upper : Catalog::Lower(upper);
        if (function.least == function.most) {
            RaiseSql(174, "The " + name + " function requires " + std::to_string(function.least) +
                              " argument(s).");
        }
        RaiseSql(189, "The " + name + " function requires " + std::to_string(function.least) +
                          " to " + std::to_string(function.most) + " arguments.");
    }
    if (function.refusal) {
        RaiseSql(50000, function.refusal);
    }
}

std::string BuiltFunctions::RequireGlobalVariable(const std::string& written) {
    const std::string name = Catalog::Lower(written.substr(2));
    // @@ERROR is 0: a batch stops at its first error.
    static const char* const kAnswered[] = {"rowcount", "datefirst", "trancount", "error"};
    for (const char* answered : kAnswered) {
        if (name == answered) {
            return name;
        }
    }
    static const char* const kKnown[] = {
        "connections",   "cpu_busy",      "cursor_rows",  "dbts",
        "fetch_status",  "identity",      "idle",         "io_busy",
        "langid",        "language",      "lock_timeout", "max_connections",
        "max_precision", "nestlevel",     "options",      "pack_received",
        "pack_sent",     "packet_errors", "procid",       "remserver",
        "servername",    "servicename",   "spid",         "textsize",
        "timeticks",     "total_errors",  "total_read",   "total_write",
        "version"};
    for (const char* known : kKnown) {
        if (name == known) {
            RaiseSql(50000, "The global variable " + UpperName(written) + " is not supported.");
        }
    }
    RaiseSql(137, "Must declare the scalar variable \"" + written + "\".");
}

} // namespace tsql
