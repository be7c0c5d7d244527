#include "platform/tsql/SqlFunctions.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/tsql/Catalog.h"
#include "platform/tsql/SessionState.h"
#include "platform/tsql/SqlText.h"

namespace tsql {

namespace {

const char kErrorTag[] = "TSQLERR:";

SessionState* State(sqlite3_context* ctx) {
    return static_cast<SessionState*>(sqlite3_user_data(ctx));
}

void Fail(sqlite3_context* ctx, long number, const std::string& text) {
    std::string m = SqlFunctions::EncodeError(number, text);
    sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
}

std::string_view TextOf(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    int n = sqlite3_value_bytes(v);
    return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(n))
             : std::string_view();
}

void ResultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

bool IsNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return std::string(s.substr(b, e - b));
}

// Parses a whole number text ("  -12 "); false when it is not one.
bool ParseInteger(std::string_view text, int64_t& out) {
    std::string t = Trim(text);
    if (t.empty()) {
        out = 0;
        return true;
    }
    size_t i = 0;
    if (t[0] == '+' || t[0] == '-') {
        i = 1;
    }
    if (i >= t.size()) {
        return false;
    }
    for (size_t j = i; j < t.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(t[j]))) {
            return false;
        }
    }
    errno = 0;
    out = std::strtoll(t.c_str(), nullptr, 10);
    return errno == 0;
}

// Parses a number text; isInteger tells whether it had neither point nor exponent.
bool ParseNumber(std::string_view text, double& out, bool& isInteger) {
    std::string t = Trim(text);
    if (t.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0') {
        return false;
    }
    for (char c : t) {
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') {
            return false; // "inf", "nan", hex
        }
    }
    isInteger = t.find_first_of(".eE") == std::string::npos;
    return true;
}

std::string Quoted(std::string_view text) {
    return std::string(text);
}

void ConversionFailed(sqlite3_context* ctx, std::string_view text, const char* type) {
    Fail(ctx, 245,
         "Conversion failed when converting the varchar value '" + Quoted(text) +
             "' to data type " + type + ".");
}

bool ValueToDate(sqlite3_value* v, DateParts& p) {
    int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        double days = sqlite3_value_double(v);
        int64_t base = SqlText::DaysFromCivil(1900, 1, 1) * 86400000LL;
        p = SqlText::FromMilliseconds(base + static_cast<int64_t>(std::llround(days * 86400000.0)));
        return true;
    }
    return SqlText::ParseDate(TextOf(v), p);
}

void DateFailed(sqlite3_context* ctx) {
    Fail(ctx, 241, "Conversion failed when converting date and/or time from character string.");
}

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return r;
}

// ---- conversions ----

void FnNz(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if ((t == SQLITE_INTEGER && sqlite3_value_int64(v) == 0) ||
        (t == SQLITE_FLOAT && sqlite3_value_double(v) == 0.0)) {
        if (State(ctx)->ansiWarnings) {
            Fail(ctx, 8134, "Divide by zero error encountered.");
        } else {
            sqlite3_result_null(ctx);
        }
        return;
    }
    sqlite3_result_value(ctx, v);
}

void FnInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_value(ctx, v);
        return;
    case SQLITE_FLOAT: {
        double d = std::trunc(sqlite3_value_double(v));
        if (d > 9.2e18 || d < -9.2e18) {
            Fail(ctx, 8115, "Arithmetic overflow error converting expression to data type int.");
            return;
        }
        sqlite3_result_int64(ctx, static_cast<int64_t>(d));
        return;
    }
    default: {
        int64_t out = 0;
        std::string_view text = TextOf(v);
        if (!ParseInteger(text, out)) {
            ConversionFailed(ctx, text, "int");
            return;
        }
        sqlite3_result_int64(ctx, out);
    }
    }
}

void FnBit(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, sqlite3_value_double(v) != 0 ? 1 : 0);
        return;
    default: {
        std::string t = LowerAscii(Trim(TextOf(v)));
        double d;
        bool isInt;
        if (t == "true") {
            sqlite3_result_int(ctx, 1);
        } else if (t == "false") {
            sqlite3_result_int(ctx, 0);
        } else if (ParseNumber(t, d, isInt)) {
            sqlite3_result_int(ctx, d != 0 ? 1 : 0);
        } else {
            ConversionFailed(ctx, TextOf(v), "bit");
        }
    }
    }
}

void FnNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    int t = sqlite3_value_type(v);
    if (t != SQLITE_TEXT && t != SQLITE_BLOB) {
        sqlite3_result_value(ctx, v);
        return;
    }
    double d;
    bool isInt;
    std::string_view text = TextOf(v);
    if (!ParseNumber(text, d, isInt)) {
        Fail(ctx, 8114, "Error converting data type varchar to numeric.");
        return;
    }
    int64_t i;
    if (isInt && ParseInteger(text, i)) {
        sqlite3_result_int64(ctx, i);
    } else {
        sqlite3_result_double(ctx, d);
    }
}

void FnFlt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, sqlite3_value_double(v));
        return;
    }
    double d;
    bool isInt;
    if (!ParseNumber(TextOf(v), d, isInt)) {
        Fail(ctx, 8114, "Error converting data type varchar to float.");
        return;
    }
    sqlite3_result_double(ctx, d);
}

void FnDec(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    int scale = sqlite3_value_int(argv[1]);
    int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (t == SQLITE_INTEGER) {
        sqlite3_result_value(ctx, v);
        return;
    }
    double d;
    if (t == SQLITE_FLOAT) {
        d = sqlite3_value_double(v);
    } else {
        bool isInt;
        if (!ParseNumber(TextOf(v), d, isInt)) {
            Fail(ctx, 8114, "Error converting data type varchar to numeric.");
            return;
        }
    }
    sqlite3_result_double(ctx, SqlText::RoundDecimal(d, scale));
}

// t_str(x, length, mode, scale): mode 1 = storing (8152 unless ANSI_WARNINGS OFF), 0 = cut;
// scale >= 0 writes a decimal with that many places, -1 a float.
// A float as CONVERT(varchar, float) writes it: six significant digits, exponent form with
// three exponent digits when the value is very large or small ("1.23457e+006").
std::string FloatText(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    std::string s = buf;
    size_t e = s.find('e');
    if (e != std::string::npos) {
        std::string mantissa = s.substr(0, e);
        char sign = s[e + 1];
        std::string digits = s.substr(e + 2);
        while (digits.size() < 3) {
            digits = "0" + digits;
        }
        s = mantissa + "e" + sign + digits;
    }
    return s;
}

void FnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    int length = sqlite3_value_int(argv[1]);
    int mode = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    int scale = argc > 3 ? sqlite3_value_int(argv[3]) : -1;
    std::string s;
    bool number = false;
    if (t == SQLITE_INTEGER) {
        number = true;
        if (scale > 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", scale, sqlite3_value_double(v));
            s = buf;
        } else {
            s = std::to_string(sqlite3_value_int64(v));
        }
    } else if (t == SQLITE_FLOAT) {
        number = true;
        double d = sqlite3_value_double(v);
        if (scale >= 0) {
            char buf[400];
            std::snprintf(buf, sizeof buf, "%.*f", scale, d);
            s = buf;
        } else {
            s = FloatText(d);
        }
    } else {
        s = std::string(TextOf(v));
    }
    if (length >= 0 && SqlText::CharCount(s) > static_cast<size_t>(length)) {
        size_t cut = SqlText::ByteOffset(s, static_cast<size_t>(length));
        bool onlyBlanks = s.find_first_not_of(' ', cut) == std::string::npos;
        if (number && mode == 0) {
            s = "*";
        } else if (onlyBlanks || mode == 0 || !State(ctx)->ansiWarnings) {
            s.resize(cut);
        } else {
            Fail(ctx, 8152, "String or binary data would be truncated.");
            return;
        }
    }
    ResultText(ctx, s);
}

void FnDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    DateParts p;
    if (!ValueToDate(argv[0], p)) {
        DateFailed(ctx);
        return;
    }
    ResultText(ctx, SqlText::FormatDate(p));
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void FnDateStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    DateParts p;
    if (!ValueToDate(argv[0], p)) {
        DateFailed(ctx);
        return;
    }
    int style = IsNull(argv[1]) ? 0 : sqlite3_value_int(argv[1]);
    int length = argc > 2 ? sqlite3_value_int(argv[2]) : -1;
    char buf[64];
    switch (style) {
    case 23:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
        break;
    case 111:
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", p.year, p.month, p.day);
        break;
    case 11:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", p.year % 100, p.month, p.day);
        break;
    case 112:
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.year, p.month, p.day);
        break;
    case 12:
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", p.year % 100, p.month, p.day);
        break;
    case 20:
    case 120:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                      p.hour, p.minute, p.second);
        break;
    case 21:
    case 25:
    case 121:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                      p.hour, p.minute, p.second, p.millisecond);
        break;
    case 101:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.month, p.day, p.year);
        break;
    case 102:
        std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", p.year, p.month, p.day);
        break;
    case 103:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
        break;
    case 8:
    case 108:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
        break;
    default: {
        // Style 0: "Mar  5 2024  2:30PM".
        int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", kMonths[p.month - 1], p.day,
                      p.year, h12, p.minute, p.hour < 12 ? "AM" : "PM");
        break;
    }
    }
    std::string s = buf;
    if (length >= 0 && s.size() > static_cast<size_t>(length)) {
        s.resize(static_cast<size_t>(length));
    }
    ResultText(ctx, s);
}

void FnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    bool textA = ta == SQLITE_TEXT || ta == SQLITE_BLOB;
    bool textB = tb == SQLITE_TEXT || tb == SQLITE_BLOB;
    if (textA && textB) {
        std::string s(TextOf(argv[0]));
        s += TextOf(argv[1]);
        ResultText(ctx, s);
        return;
    }
    double a, b;
    bool intA = ta == SQLITE_INTEGER, intB = tb == SQLITE_INTEGER;
    if (textA) {
        std::string_view text = TextOf(argv[0]);
        if (!ParseNumber(text, a, intA)) {
            ConversionFailed(ctx, text, "int");
            return;
        }
    } else {
        a = sqlite3_value_double(argv[0]);
    }
    if (textB) {
        std::string_view text = TextOf(argv[1]);
        if (!ParseNumber(text, b, intB)) {
            ConversionFailed(ctx, text, "int");
            return;
        }
    } else {
        b = sqlite3_value_double(argv[1]);
    }
    if (intA && intB) {
        sqlite3_result_int64(ctx, static_cast<int64_t>(a) + static_cast<int64_t>(b));
    } else {
        sqlite3_result_double(ctx, a + b);
    }
}

// ---- dates ----

enum class Part {
    Year,
    Quarter,
    Month,
    DayOfYear,
    Day,
    Week,
    Weekday,
    Hour,
    Minute,
    Second,
    Ms,
    Bad
};

Part ParsePart(std::string_view name) {
    std::string n = LowerAscii(name);
    if (n == "year" || n == "yy" || n == "yyyy")
        return Part::Year;
    if (n == "quarter" || n == "qq" || n == "q")
        return Part::Quarter;
    if (n == "month" || n == "mm" || n == "m")
        return Part::Month;
    if (n == "dayofyear" || n == "dy" || n == "y")
        return Part::DayOfYear;
    if (n == "day" || n == "dd" || n == "d")
        return Part::Day;
    if (n == "week" || n == "wk" || n == "ww")
        return Part::Week;
    if (n == "weekday" || n == "dw" || n == "w")
        return Part::Weekday;
    if (n == "hour" || n == "hh")
        return Part::Hour;
    if (n == "minute" || n == "mi" || n == "n")
        return Part::Minute;
    if (n == "second" || n == "ss" || n == "s")
        return Part::Second;
    if (n == "millisecond" || n == "ms")
        return Part::Ms;
    return Part::Bad;
}

void BadPart(sqlite3_context* ctx, std::string_view name, const char* fn) {
    Fail(ctx, 155, "'" + std::string(name) + "' is not a recognized " + fn + " option.");
}

int64_t DayNumber(const DateParts& p) {
    return SqlText::DaysFromCivil(p.year, p.month, p.day);
}

// 1 = Sunday ... 7 = Saturday (DATEFIRST 7); shifted by DATEFIRST.
int Weekday(const DateParts& p, int dateFirst) {
    int64_t days = DayNumber(p);                              // 1970-01-01 was a Thursday
    int iso = static_cast<int>(((days + 3) % 7 + 7) % 7) + 1; // Monday = 1 .. Sunday = 7
    return ((iso - dateFirst) % 7 + 7) % 7 + 1;
}

void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[1]) || IsNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    Part part = ParsePart(TextOf(argv[0]));
    DateParts p;
    if (!ValueToDate(argv[2], p)) {
        DateFailed(ctx);
        return;
    }
    int64_t n = static_cast<int64_t>(std::trunc(sqlite3_value_double(argv[1])));
    auto addMonths = [&](int64_t months) {
        int64_t total = p.year * 12LL + (p.month - 1) + months;
        p.year = static_cast<int>(total / 12);
        p.month = static_cast<int>(total % 12) + 1;
        static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int dim = mdays[p.month - 1];
        if (p.month == 2 && ((p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0)) {
            dim = 29;
        }
        if (p.day > dim) {
            p.day = dim;
        }
    };
    int64_t ms = 0;
    switch (part) {
    case Part::Year:
        addMonths(n * 12);
        break;
    case Part::Quarter:
        addMonths(n * 3);
        break;
    case Part::Month:
        addMonths(n);
        break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
        ms = n * 86400000LL;
        break;
    case Part::Week:
        ms = n * 7 * 86400000LL;
        break;
    case Part::Hour:
        ms = n * 3600000LL;
        break;
    case Part::Minute:
        ms = n * 60000LL;
        break;
    case Part::Second:
        ms = n * 1000LL;
        break;
    case Part::Ms:
        ms = n;
        break;
    default:
        BadPart(ctx, TextOf(argv[0]), "dateadd");
        return;
    }
    if (ms != 0) {
        p = SqlText::FromMilliseconds(SqlText::ToMilliseconds(p) + ms);
    }
    ResultText(ctx, SqlText::FormatDate(p));
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void FnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[1]) || IsNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    Part part = ParsePart(TextOf(argv[0]));
    DateParts a, b;
    if (!ValueToDate(argv[1], a) || !ValueToDate(argv[2], b)) {
        DateFailed(ctx);
        return;
    }
    int64_t r = 0;
    switch (part) {
    case Part::Year:
        r = b.year - a.year;
        break;
    case Part::Quarter:
        r = (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
        break;
    case Part::Month:
        r = (b.year * 12 + b.month) - (a.year * 12 + a.month);
        break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday:
        r = DayNumber(b) - DayNumber(a);
        break;
    case Part::Week:
        // Sunday boundaries crossed, whatever DATEFIRST says. 1970-01-04 was a Sunday.
        r = FloorDiv(DayNumber(b) - 3, 7) - FloorDiv(DayNumber(a) - 3, 7);
        break;
    case Part::Hour:
        r = FloorDiv(SqlText::ToMilliseconds(b), 3600000) -
            FloorDiv(SqlText::ToMilliseconds(a), 3600000);
        break;
    case Part::Minute:
        r = FloorDiv(SqlText::ToMilliseconds(b), 60000) -
            FloorDiv(SqlText::ToMilliseconds(a), 60000);
        break;
    case Part::Second:
        r = FloorDiv(SqlText::ToMilliseconds(b), 1000) - FloorDiv(SqlText::ToMilliseconds(a), 1000);
        break;
    case Part::Ms:
        r = SqlText::ToMilliseconds(b) - SqlText::ToMilliseconds(a);
        break;
    default:
        BadPart(ctx, TextOf(argv[0]), "datediff");
        return;
    }
    sqlite3_result_int64(ctx, r);
}

void FnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    Part part = ParsePart(TextOf(argv[0]));
    DateParts p;
    if (!ValueToDate(argv[1], p)) {
        DateFailed(ctx);
        return;
    }
    int dateFirst = State(ctx)->dateFirst;
    int64_t r = 0;
    switch (part) {
    case Part::Year:
        r = p.year;
        break;
    case Part::Quarter:
        r = (p.month - 1) / 3 + 1;
        break;
    case Part::Month:
        r = p.month;
        break;
    case Part::DayOfYear:
        r = DayNumber(p) - SqlText::DaysFromCivil(p.year, 1, 1) + 1;
        break;
    case Part::Day:
        r = p.day;
        break;
    case Part::Week: {
        DateParts jan1;
        jan1.year = p.year;
        int64_t doy = DayNumber(p) - SqlText::DaysFromCivil(p.year, 1, 1) + 1;
        r = (doy + Weekday(jan1, dateFirst) - 2) / 7 + 1;
        break;
    }
    case Part::Weekday:
        r = Weekday(p, dateFirst);
        break;
    case Part::Hour:
        r = p.hour;
        break;
    case Part::Minute:
        r = p.minute;
        break;
    case Part::Second:
        r = p.second;
        break;
    case Part::Ms:
        r = p.millisecond;
        break;
    default:
        BadPart(ctx, TextOf(argv[0]), "datepart");
        return;
    }
    sqlite3_result_int64(ctx, r);
}

void FnGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    DateParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = local.tm_sec;
    p.millisecond = static_cast<int>(ms % 1000);
    ResultText(ctx, SqlText::FormatDate(p));
}

// ---- numbers ----

void FnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    int digits = sqlite3_value_int(argv[1]);
    bool truncate = argc > 2 && !IsNull(argv[2]) && sqlite3_value_int(argv[2]) != 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        int64_t v = sqlite3_value_int64(argv[0]);
        if (digits >= 0) {
            sqlite3_result_int64(ctx, v);
            return;
        }
        sqlite3_result_int64(ctx, static_cast<int64_t>(SqlText::RoundDecimal(static_cast<double>(v),
                                                                             digits, truncate)));
        return;
    }
    double d;
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        d = sqlite3_value_double(argv[0]);
    } else {
        bool isInt;
        if (!ParseNumber(TextOf(argv[0]), d, isInt)) {
            Fail(ctx, 8114, "Error converting data type varchar to float.");
            return;
        }
    }
    sqlite3_result_double(ctx, SqlText::RoundDecimal(d, digits, truncate));
}

void FnFloorCeil(sqlite3_context* ctx, sqlite3_value* v, bool ceil) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_value(ctx, v);
        return;
    default: {
        double d = SqlText::RoundDecimal(sqlite3_value_double(v), 15);
        sqlite3_result_double(ctx, ceil ? std::ceil(d) : std::floor(d));
    }
    }
}

void FnFloor(sqlite3_context* ctx, int, sqlite3_value** argv) {
    FnFloorCeil(ctx, argv[0], false);
}
void FnCeiling(sqlite3_context* ctx, int, sqlite3_value** argv) {
    FnFloorCeil(ctx, argv[0], true);
}

void FnSign(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    if (IsNull(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = sqlite3_value_double(v);
    int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        sqlite3_result_int(ctx, s);
    } else {
        sqlite3_result_double(ctx, s);
    }
}

void FnPower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double r = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, static_cast<int64_t>(r));
    } else {
        sqlite3_result_double(ctx, r);
    }
}

void FnStrFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    int length = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    int decimals = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (decimals > 16) {
        decimals = 16;
    }
    if (length <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = SqlText::RoundDecimal(sqlite3_value_double(argv[0]), decimals);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
    std::string s = buf;
    if (static_cast<int>(s.size()) > length) {
        // Fewer decimals when they do not fit; stars when the whole part does not.
        size_t point = s.find('.');
        size_t whole = point == std::string::npos ? s.size() : point;
        if (static_cast<int>(whole) > length) {
            s = std::string(static_cast<size_t>(length), '*');
        } else {
            int room = length - static_cast<int>(whole) - 1;
            std::snprintf(buf, sizeof buf, "%.*f", room > 0 ? room : 0, d);
            s = buf;
        }
    }
    if (static_cast<int>(s.size()) < length) {
        s = std::string(static_cast<size_t>(length) - s.size(), ' ') + s;
    }
    ResultText(ctx, s);
}

void FnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    double d;
    bool isInt;
    sqlite3_result_int(ctx, t != SQLITE_NULL && ParseNumber(TextOf(argv[0]), d, isInt) ? 1 : 0);
}

// ---- texts ----

void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string_view s = TextOf(argv[0]);
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') {
        --e;
    }
    sqlite3_result_int64(ctx, static_cast<int64_t>(SqlText::CharCount(s.substr(0, e))));
}

// Byte position of `needle` in `hay` from byte `from`, ignoring ASCII case; npos when absent.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from) {
    if (needle.empty()) {
        return std::string_view::npos;
    }
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && std::tolower(static_cast<unsigned char>(hay[i + j])) ==
                                        std::tolower(static_cast<unsigned char>(needle[j]))) {
            ++j;
        }
        if (j == needle.size()) {
            return i;
        }
    }
    return std::string_view::npos;
}

void FnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string needle(TextOf(argv[0]));
    std::string hay(TextOf(argv[1]));
    int64_t start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1) {
        start = 1;
    }
    size_t from = SqlText::ByteOffset(hay, static_cast<size_t>(start - 1));
    size_t pos = FindNoCase(hay, needle, from);
    if (pos == std::string_view::npos) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int64(
        ctx, static_cast<int64_t>(SqlText::CharCount(std::string_view(hay).substr(0, pos))) + 1);
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        Fail(ctx, 536, "Invalid length parameter passed to the left function.");
        return;
    }
    std::string s(TextOf(argv[0]));
    s.resize(SqlText::ByteOffset(s, static_cast<size_t>(n)));
    ResultText(ctx, s);
}

void FnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        Fail(ctx, 536, "Invalid length parameter passed to the right function.");
        return;
    }
    std::string s(TextOf(argv[0]));
    size_t count = SqlText::CharCount(s);
    size_t skip = count > static_cast<size_t>(n) ? count - static_cast<size_t>(n) : 0;
    ResultText(ctx, s.substr(SqlText::ByteOffset(s, skip)));
}

void FnSubstring(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t start = sqlite3_value_int64(argv[1]);
    int64_t length = sqlite3_value_int64(argv[2]);
    if (length < 0) {
        Fail(ctx, 537, "Invalid length parameter passed to the substring function.");
        return;
    }
    int64_t end = start + length; // exclusive, 1-based
    if (start < 1) {
        start = 1;
    }
    std::string s(TextOf(argv[0]));
    if (end <= start) {
        ResultText(ctx, "");
        return;
    }
    size_t b = SqlText::ByteOffset(s, static_cast<size_t>(start - 1));
    size_t e = SqlText::ByteOffset(s, static_cast<size_t>(end - 1));
    ResultText(ctx, s.substr(b, e - b));
}

void FnReplace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string_view s = TextOf(argv[0]);
    std::string find(TextOf(argv[1]));
    std::string rep(TextOf(argv[2]));
    std::string input(s);
    if (find.empty()) {
        ResultText(ctx, input);
        return;
    }
    std::string out;
    size_t i = 0;
    while (true) {
        size_t pos = FindNoCase(input, find, i);
        if (pos == std::string_view::npos) {
            out += input.substr(i);
            break;
        }
        out += input.substr(i, pos - i);
        out += rep;
        i = pos + find.size();
    }
    ResultText(ctx, out);
}

void FnReplicate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string unit(TextOf(argv[0]));
    std::string out;
    for (int64_t i = 0; i < n && out.size() < 100000000; ++i) {
        out += unit;
    }
    ResultText(ctx, out);
}

void FnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t n = sqlite3_value_int64(argv[0]);
    if (n < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    ResultText(ctx, std::string(static_cast<size_t>(n), ' '));
}

// SQL Server's LIKE: % _ [abc] [a-z] [^a], case-insensitive, optional escape character.
bool LikeMatch(std::string_view s, size_t si, std::string_view p, size_t pi, char escape) {
    while (pi < p.size()) {
        char c = p[pi];
        if (escape && c == escape && pi + 1 < p.size()) {
            if (si >= s.size() || std::tolower(static_cast<unsigned char>(s[si])) !=
                                      std::tolower(static_cast<unsigned char>(p[pi + 1]))) {
                return false;
            }
            si++;
            pi += 2;
            continue;
        }
        if (c == '%') {
            while (pi < p.size() && p[pi] == '%') {
                ++pi;
            }
            if (pi == p.size()) {
                return true;
            }
            for (size_t k = si; k <= s.size(); ++k) {
                if (LikeMatch(s, k, p, pi, escape)) {
                    return true;
                }
            }
            return false;
        }
        if (si >= s.size()) {
            return false;
        }
        // One character of the subject (UTF-8 aware).
        size_t len = 1;
        while (si + len < s.size() && (static_cast<unsigned char>(s[si + len]) & 0xC0) == 0x80) {
            ++len;
        }
        if (c == '_') {
            si += len;
            ++pi;
            continue;
        }
        if (c == '[') {
            size_t close = p.find(']', pi + 1);
            if (close != std::string_view::npos) {
                std::string_view set = p.substr(pi + 1, close - pi - 1);
                bool negate = !set.empty() && set[0] == '^';
                if (negate) {
                    set.remove_prefix(1);
                }
                unsigned char ch =
                    static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(s[si])));
                bool found = false;
                for (size_t k = 0; k < set.size(); ++k) {
                    unsigned char lo = static_cast<unsigned char>(
                        std::tolower(static_cast<unsigned char>(set[k])));
                    if (k + 2 < set.size() && set[k + 1] == '-') {
                        unsigned char hi = static_cast<unsigned char>(
                            std::tolower(static_cast<unsigned char>(set[k + 2])));
                        if (ch >= lo && ch <= hi) {
                            found = true;
                        }
                        k += 2;
                    } else if (ch == lo) {
                        found = true;
                    }
                }
                if (found == negate) {
                    return false;
                }
                si += len;
                pi = close + 1;
                continue;
            }
        }
        if (std::string_view(s.data() + si, len) !=
                std::string_view(p.data() + pi, std::min(len, p.size() - pi)) &&
            !(len == 1 && std::tolower(static_cast<unsigned char>(s[si])) ==
                              std::tolower(static_cast<unsigned char>(c)))) {
            return false;
        }
        si += len;
        pi += len;
    }
    return si == s.size();
}

void FnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    char escape = 0;
    if (argc > 2 && !IsNull(argv[2])) {
        std::string_view e = TextOf(argv[2]);
        escape = e.empty() ? 0 : e[0];
    }
    sqlite3_result_int(ctx, LikeMatch(TextOf(argv[0]), 0, TextOf(argv[1]), 0, escape) ? 1 : 0);
}

// ---- catalog ----

std::string ObjectNameOf(std::string_view text) {
    // 'tempdb..#t', N'[dbo].[name]', 'dbo.name': the last part, brackets removed.
    std::string t = Trim(text);
    std::string last;
    std::string cur;
    bool inBracket = false;
    for (char c : t) {
        if (c == '[') {
            inBracket = true;
        } else if (c == ']') {
            inBracket = false;
        } else if (c == '.' && !inBracket) {
            last = cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    (void)last;
    return cur;
}

void FnObjectId(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string name = ObjectNameOf(TextOf(argv[0]));
    const TableInfo* info = State(ctx)->catalog->Find(name);
    if (!info || (name[0] != '#' && info->temp)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, info->id);
}

void FnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string prop = LowerAscii(TextOf(argv[1]));
    const TableInfo* info = State(ctx)->catalog->FindById(sqlite3_value_int64(argv[0]));
    if (!info) {
        sqlite3_result_null(ctx);
        return;
    }
    if (prop == "isusertable" || prop == "istable") {
        sqlite3_result_int(ctx, info->view ? 0 : 1);
    } else if (prop == "isview") {
        sqlite3_result_int(ctx, info->view ? 1 : 0);
    } else {
        sqlite3_result_null(ctx);
    }
}

void FnError(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int n = sqlite3_value_int(argv[0]);
    if (n == 512) {
        Fail(ctx, 512,
             "Subquery returned more than 1 value. This is not permitted when the subquery "
             "follows =, !=, <, <= , >, >= or when the subquery is used as an expression.");
    } else {
        Fail(ctx, n, "Error " + std::to_string(n) + ".");
    }
}

void FnIdentity(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string key = LowerAscii(TextOf(argv[0]));
    IdentityCounter& c = State(ctx)->identities[key];
    sqlite3_result_int64(ctx, c.next);
    c.next += c.step;
}

int Collate(void*, int na, const void* a, int nb, const void* b) {
    return SqlFunctions::CompareText(static_cast<const char*>(a), na, static_cast<const char*>(b),
                                     nb);
}

} // namespace

namespace {

// Sort rank of a character of the Basic Multilingual Plane under the Chinese collation: its
// GBK code, which orders the common characters by pinyin; characters outside GBK after them.
const std::vector<uint32_t>& ChineseRanks() {
    static std::vector<uint32_t> ranks;
    static std::once_flag once;
    std::call_once(once, [] {
        ranks.resize(0x10000);
        iconv_t cd = iconv_open("GBK", "UTF-32LE");
        for (uint32_t cp = 0; cp < 0x10000; ++cp) {
            ranks[cp] = 0x10000 + cp;
            if (cp < 0x80 || cd == reinterpret_cast<iconv_t>(-1) || (cp >= 0xD800 && cp < 0xE000)) {
                continue;
            }
            unsigned char in[4] = {static_cast<unsigned char>(cp & 0xFF),
                                   static_cast<unsigned char>((cp >> 8) & 0xFF), 0, 0};
            unsigned char out[8];
            char* pin = reinterpret_cast<char*>(in);
            char* pout = reinterpret_cast<char*>(out);
            size_t inLeft = 4, outLeft = sizeof out;
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1) &&
                sizeof out - outLeft == 2) {
                ranks[cp] = static_cast<uint32_t>(out[0]) << 8 | out[1];
            }
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd);
        }
    });
    return ranks;
}

uint32_t DecodeUtf8(const unsigned char* s, int n, int& i) {
    uint32_t c = s[i];
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
    ++i;
    for (int k = 0; k < extra && i < n; ++k, ++i) {
        c = (c << 6) | (s[i] & 0x3F);
    }
    return c;
}

uint32_t RankOf(uint32_t cp) {
    if (cp < 0x10000) {
        return ChineseRanks()[cp];
    }
    return 0x10000 + cp;
}

} // namespace

int SqlFunctions::CompareText(const char* a, int na, const char* b, int nb) {
    while (na > 0 && a[na - 1] == ' ') {
        --na;
    }
    while (nb > 0 && b[nb - 1] == ' ') {
        --nb;
    }
    int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<unsigned char>(ca + 32);
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<unsigned char>(cb + 32);
        }
        if (ca != cb) {
            if (ca >= 0x80 && cb >= 0x80) {
                // Both differ inside a multi-byte character: compare whole characters.
                int start = i;
                while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80) {
                    --start;
                }
                int ia = start, ib = start;
                uint32_t ra = RankOf(DecodeUtf8(reinterpret_cast<const unsigned char*>(a), na, ia));
                uint32_t rb = RankOf(DecodeUtf8(reinterpret_cast<const unsigned char*>(b), nb, ib));
                if (ra != rb) {
                    return ra < rb ? -1 : 1;
                }
            }
            return ca < cb ? -1 : 1;
        }
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

std::string SqlFunctions::EncodeError(long number, const std::string& text) {
    return std::string(kErrorTag) + std::to_string(number) + ":" + text;
}

bool SqlFunctions::DecodeError(const std::string& message, long& number, std::string& text) {
    size_t tag = message.find(kErrorTag);
    if (tag == std::string::npos) {
        return false;
    }
    size_t start = tag + sizeof(kErrorTag) - 1;
    size_t colon = message.find(':', start);
    if (colon == std::string::npos) {
        return false;
    }
    number = std::strtol(message.c_str() + start, nullptr, 10);
    text = message.substr(colon + 1);
    return true;
}

void SqlFunctions::Register(sqlite3* db, SessionState* state) {
    struct Def {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Def defs[] = {
        {"t_nz", 1, FnNz, false},
        {"t_int", 1, FnInt, false},
        {"t_bit", 1, FnBit, false},
        {"t_num", 1, FnNum, false},
        {"t_flt", 1, FnFlt, false},
        {"t_dec", 2, FnDec, false},
        {"t_str", 2, FnStr, false},
        {"t_str", 3, FnStr, false},
        {"t_str", 4, FnStr, false},
        {"t_date", 1, FnDate, false},
        {"t_datestr", 2, FnDateStr, true},
        {"t_datestr", 3, FnDateStr, true},
        {"t_add", 2, FnAdd, true},
        {"t_dateadd", 3, FnDateAdd, true},
        {"t_datediff", 3, FnDateDiff, true},
        {"t_datepart", 2, FnDatePart, false},
        {"t_getdate", 0, FnGetDate, false},
        {"t_round", 2, FnRound, true},
        {"t_round", 3, FnRound, true},
        {"t_floor", 1, FnFloor, true},
        {"t_ceiling", 1, FnCeiling, true},
        {"t_sign", 1, FnSign, true},
        {"t_power", 2, FnPower, true},
        {"t_strfn", 1, FnStrFn, true},
        {"t_strfn", 2, FnStrFn, true},
        {"t_strfn", 3, FnStrFn, true},
        {"t_isnumeric", 1, FnIsNumeric, true},
        {"t_len", 1, FnLen, true},
        {"t_charindex", 2, FnCharIndex, true},
        {"t_charindex", 3, FnCharIndex, true},
        {"t_left", 2, FnLeft, true},
        {"t_right", 2, FnRight, true},
        {"t_substring", 3, FnSubstring, true},
        {"t_replace", 3, FnReplace, true},
        {"t_replicate", 2, FnReplicate, true},
        {"t_space", 1, FnSpace, true},
        {"t_like", 2, FnLike, true},
        {"t_like", 3, FnLike, true},
        {"t_object_id", 1, FnObjectId, false},
        {"t_objectproperty", 2, FnObjectProperty, false},
        {"t_err", 1, FnError, false},
        {"t_ident", 1, FnIdentity, false},
    };
    // Conversions are not marked deterministic: SQLite would evaluate a constant call once
    // up front, raising a conversion error even where the row or branch never uses it.
    for (const Def& d : defs) {
        int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, d.name, d.args, flags, state, d.fn, nullptr, nullptr,
                                   nullptr);
    }
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, Collate, nullptr);
}

} // namespace tsql
