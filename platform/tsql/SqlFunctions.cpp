#include "platform/tsql/SqlFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "platform/tsql/Catalog.h"
#include "platform/tsql/ExactDecimal.h"
#include "platform/tsql/LikePattern.h"
#include "platform/tsql/SessionState.h"
#include "platform/tsql/SqlText.h"
#include "platform/tsql/StoredValueCheck.h"
#include "platform/tsql/TextOrder.h"
#include "platform/tsql/TsqlError.h"
#include "platform/tsql/native/ExprEvaluator.h"

namespace tsql {

namespace {

const char kErrorTag[] = "TSQLERR:";

// ---- reading arguments and making results ----
// Arguments are read the way the functions read them inside SQLite (sqlite3_value_int,
// _int64, _double, _text), so that every argument type gives what it gave there.

int IntOf(const SqlValue& v) {
    return static_cast<int>(SqliteConvert::ToInt64(v));
}

int64_t Int64Of(const SqlValue& v) {
    return SqliteConvert::ToInt64(v);
}

// A start, length or count of a text function, which SQL Server takes as a bigint: a number past
// bigint's range overflows there as its conversion does.
int64_t BigintArg(const SqlValue& v) {
    constexpr double kPastLargest = 9223372036854775808.0; // 2^63
    if (v.kind == SqlValue::Kind::Real && !(v.r >= -kPastLargest && v.r < kPastLargest)) {
        RaiseSql(8115, "Arithmetic overflow error converting expression to data type bigint.");
    }
    return Int64Of(v);
}

double DoubleOf(const SqlValue& v) {
    return SqliteConvert::ToDouble(v);
}

// An argument read as text: a text as it is, a number in SQLite's text form (written into a
// buffer here, so nothing is allocated), null as empty.
class TextArg {
public:
    explicit TextArg(const SqlValue& v)
        : m_view(SqliteConvert::TextView(v, m_buf)), m_written(v.kind != SqlValue::Kind::Text) {}
    TextArg(const TextArg&) = delete;
    TextArg& operator=(const TextArg&) = delete;

    std::string_view View() const { return m_view; }
    // A part of this text as the function's result: a view of the argument's own bytes, or a
    // kept copy when they were written here.
    SqlValue Result(FunctionContext& ctx, std::string_view part) const {
        return SqlValue::Text(m_written ? ctx.KeepCopy(part) : part);
    }

private:
    char m_buf[SqliteConvert::kNumberTextSize];
    std::string_view m_view;
    bool m_written;
};

// A double result as sqlite3_result_double stores it: NaN becomes null.
SqlValue RealResult(double d) {
    return std::isnan(d) ? SqlValue::Null() : SqlValue::Real(d);
}

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view Trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) {
        ++b;
    }
    while (e > b && IsBlank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

char LowerChar(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        c = LowerChar(c);
    }
    return r;
}

// Whether `text` in lower case is `lower`, without making the lower-case copy.
bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (LowerChar(text[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

// Parses a whole number text ("  -12 "; blank, or a sign alone, is 0); false when it is not
// one or does not fit 64 bits.
bool ParseInteger(std::string_view text, int64_t& out) {
    std::string_view t = Trimmed(text);
    if (t.empty()) {
        out = 0;
        return true;
    }
    size_t i = 0;
    bool negative = t[0] == '-';
    if (t[0] == '+' || t[0] == '-') {
        i = 1;
    }
    if (i >= t.size()) {
        out = 0;
        return true;
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t u = 0;
    for (size_t j = i; j < t.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(t[j]))) {
            return false;
        }
        uint64_t digit = static_cast<uint64_t>(t[j] - '0');
        if (u > (limit - digit) / 10) {
            return false;
        }
        u = u * 10 + digit;
    }
    out = static_cast<int64_t>(negative ? 0 - u : u);
    return true;
}

// Parses a number text as strtod reads it, the whole text (blanks around allowed) and no
// "inf", "nan" or hex; isInteger tells whether it had neither point nor exponent.
bool ParseNumber(std::string_view text, double& out, bool& isInteger) {
    std::string_view t = Trimmed(text);
    if (t.empty()) {
        return false;
    }
    // strtod wants a terminated string: a short one is copied on the stack.
    char small[128];
    std::string large;
    const char* z;
    if (t.size() < sizeof small) {
        std::memcpy(small, t.data(), t.size());
        small[t.size()] = '\0';
        z = small;
    } else {
        large.assign(t);
        z = large.c_str();
    }
    char* end = nullptr;
    out = std::strtod(z, &end);
    if (end == z || *end != '\0') {
        return false;
    }
    for (char c : t) {
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') {
            return false; // "inf", "nan", hex
        }
    }
    isInteger = t.find_first_of(".eE") == std::string_view::npos;
    return true;
}

[[noreturn]] void ConversionFailed(std::string_view text, const char* type) {
    RaiseSql(245, "Conversion failed when converting the varchar value '" + std::string(text) +
                      "' to data type " + type + ".");
}

// The datetime range in milliseconds since 1970-01-01: from 1753-01-01 up to, not
// including, 10000-01-01.
constexpr int64_t kDayMs = 86400000LL;
const int64_t kFirstDateMs = SqlText::DaysFromCivil(1753, 1, 1) * kDayMs;
const int64_t kPastLastDateMs = SqlText::DaysFromCivil(10000, 1, 1) * kDayMs;

bool DateMsInRange(int64_t ms) {
    return ms >= kFirstDateMs && ms < kPastLastDateMs;
}

// A number is days since 1900-01-01 (a datetime made of it, so rounded to its tick), outside
// the datetime range an overflow; a text is read as it is written, to the millisecond, its
// fraction of a second as long as the type allows (SqlText::kDatetimeFraction and
// kDatetime2Fraction).
DateText ValueToDate(const SqlValue& v, DateParts& p,
                     int fractionDigits = SqlText::kDatetimeFraction) {
    if (v.IsNumber()) {
        const int64_t base = SqlText::DaysFromCivil(1900, 1, 1) * kDayMs;
        const double scaled = DoubleOf(v) * static_cast<double>(kDayMs);
        const bool near = scaled > static_cast<double>(kFirstDateMs - base - kDayMs) &&
                          scaled < static_cast<double>(kPastLastDateMs - base + kDayMs);
        const int64_t ms = near ? base + std::llround(scaled) : 0;
        if (!near || !DateMsInRange(ms)) {
            RaiseSql(8115, "Arithmetic overflow error converting expression to data type datetime.");
        }
        p = SqlText::FromMilliseconds(ms);
        if (!SqlText::RoundToTick(p)) {
            RaiseSql(8115,
                     "Arithmetic overflow error converting expression to data type datetime.");
        }
        return DateText::Valid;
    }
    return SqlText::ReadDate(v.s, p, fractionDigits);
}

// SQL Server's error for a text that is no date (241) or a date outside the calendar or
// datetime's years (242).
[[noreturn]] void DateFailed(DateText read) {
    if (read == DateText::OutOfRange) {
        RaiseSql(242, "The conversion of a varchar data type to a datetime data type resulted in "
                      "an out-of-range value.");
    }
    RaiseSql(241, "Conversion failed when converting date and/or time from character string.");
}

// The value as a date, read as it is; SQL Server's conversion error when it is none.
DateParts DateOf(const SqlValue& v, int fractionDigits = SqlText::kDatetimeFraction) {
    DateParts p;
    const DateText read = ValueToDate(v, p, fractionDigits);
    if (read != DateText::Valid) {
        DateFailed(read);
    }
    return p;
}

SqlValue DateResult(FunctionContext& ctx, const DateParts& p) {
    char buf[SqlText::kDateTextSize];
    return SqlValue::Text(ctx.KeepCopy(SqlText::FormatDate(p, buf)));
}

// ---- conversions ----

// Whether a text is a whole number as written (blanks around, a sign), whatever its size.
bool WholeNumberText(std::string_view text) {
    std::string_view t = Trimmed(text);
    size_t i = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i >= t.size()) {
        return false;
    }
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) {
            return false;
        }
    }
    return true;
}

const char* IntegerTypeName(int bits);
bool FitsInteger(int64_t v, int bits);

// t_int(x [, bits]): a value as an integer. With the width of the target type, a text that is
// no whole number names that type (245) and one out of its range raises SQL Server's error for
// a text overflowing it: 244 for tinyint and smallint, 248 for int, 8114 for bigint.
SqlValue FnInt(FunctionContext&, const SqlValue* args, int argc) {
    const SqlValue& v = args[0];
    if (argc > 1 && v.kind == SqlValue::Kind::Text) {
        const int bits = IntOf(args[1]);
        int64_t out = 0;
        if (ParseInteger(v.s, out) && FitsInteger(out, bits)) {
            return SqlValue::Int(out);
        }
        if (!WholeNumberText(v.s)) {
            ConversionFailed(v.s, IntegerTypeName(bits));
        }
        const std::string text(v.s);
        switch (bits) {
        case 8:
        case 16:
            RaiseSql(244, "The conversion of the varchar value '" + text + "' overflowed an " +
                              (bits == 8 ? "INT1" : "INT2") +
                              " column. Use a larger integer column.");
        case 32:
            RaiseSql(248, "The conversion of the varchar value '" + text +
                              "' overflowed an int column.");
        default:
            RaiseSql(8114, "Error converting data type varchar to bigint.");
        }
    }
    switch (v.kind) {
    case SqlValue::Kind::Null:
    case SqlValue::Kind::Integer:
        return v;
    case SqlValue::Kind::Real: {
        // Narrower types are range-checked before; what is left here is bigint's range.
        double d = std::trunc(v.r);
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
            RaiseSql(8115, "Arithmetic overflow error converting expression to data type bigint.");
        }
        return SqlValue::Int(static_cast<int64_t>(d));
    }
    default: {
        int64_t out = 0;
        if (!ParseInteger(v.s, out)) {
            ConversionFailed(v.s, "int");
        }
        return SqlValue::Int(out);
    }
    }
}

SqlValue FnBit(FunctionContext&, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    switch (v.kind) {
    case SqlValue::Kind::Null:
        return v;
    case SqlValue::Kind::Integer:
    case SqlValue::Kind::Real:
        return SqlValue::Int(DoubleOf(v) != 0 ? 1 : 0);
    default: {
        std::string_view t = Trimmed(v.s);
        double d;
        bool isInt;
        if (EqualsLower(t, "true")) {
            return SqlValue::Int(1);
        }
        if (EqualsLower(t, "false") || t.empty()) {
            return SqlValue::Int(0);
        }
        if (!ParseNumber(t, d, isInt)) {
            ConversionFailed(v.s, "bit");
        }
        return SqlValue::Int(d != 0 ? 1 : 0);
    }
    }
}

// A text to a number: an integer when it is written as one and fits, a double otherwise.
SqlValue FnNum(FunctionContext&, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.kind != SqlValue::Kind::Text) {
        return v;
    }
    double d;
    bool isInt;
    if (!ParseNumber(v.s, d, isInt)) {
        RaiseSql(8114, "Error converting data type varchar to numeric.");
    }
    int64_t i;
    if (isInt && ParseInteger(v.s, i)) {
        return SqlValue::Int(i);
    }
    return RealResult(d);
}

SqlValue FnFlt(FunctionContext&, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    if (v.IsNumber()) {
        return RealResult(DoubleOf(v));
    }
    double d;
    bool isInt;
    if (Trimmed(v.s).empty()) {
        return SqlValue::Real(0); // a blank text is zero, as for the integer types
    }
    if (!ParseNumber(v.s, d, isInt)) {
        RaiseSql(8114, "Error converting data type varchar to float.");
    }
    return RealResult(d);
}

// A datetime as SQL Server holds it: days since 1900-01-01 and ticks of 1/300 s into the day,
// counted together as ticks since 1900-01-01 (negative before it).
constexpr int64_t kDayTicks = 300 * 86400;
const int64_t kBaseMs = SqlText::DaysFromCivil(1900, 1, 1) * kDayMs;
const int64_t kFirstDateTick = (kFirstDateMs - kBaseMs) / kDayMs * kDayTicks;
const int64_t kPastLastDateTick = (kPastLastDateMs - kBaseMs) / kDayMs * kDayTicks;

int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t DateTicks(const DateParts& p) {
    const int64_t ms = SqlText::ToMilliseconds(p) - kBaseMs;
    const int64_t days = FloorDiv(ms, kDayMs);
    return days * kDayTicks + ((ms - days * kDayMs) * 3 + 5) / 10; // .003 is one tick, .007 two
}

DateParts DateOfTicks(int64_t ticks) {
    const int64_t days = FloorDiv(ticks, kDayTicks);
    const int64_t ms = ((ticks - days * kDayTicks) * 10 + 1) / 3; // shown .000, .003 or .007
    return SqlText::FromMilliseconds(kBaseMs + days * kDayMs + ms);
}

// t_days(date, whole): a datetime as a number, days since 1900-01-01 as SQL Server counts them:
// whole (1) the day, rounded up from noon on; else (0) with the part of the day in its ticks of
// 1/300 s.
SqlValue FnDays(FunctionContext&, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    const int64_t all = DateTicks(DateOf(v));
    const int64_t days = FloorDiv(all, kDayTicks);
    const int64_t ticks = all - days * kDayTicks;
    if (IntOf(args[1]) != 0) {
        return SqlValue::Int(days + (ticks * 2 >= kDayTicks ? 1 : 0));
    }
    return RealResult(static_cast<double>(days) + static_cast<double>(ticks) / kDayTicks);
}

// The integer types by their width in bits, as t_ck names them.
const char* IntegerTypeName(int bits) {
    switch (bits) {
    case 8:
        return "tinyint";
    case 16:
        return "smallint";
    case 32:
        return "int";
    default:
        return "bigint";
    }
}

bool FitsInteger(int64_t v, int bits) {
    switch (bits) {
    case 8:
        return v >= 0 && v <= 255;
    case 16:
        return v >= INT16_MIN && v <= INT16_MAX;
    case 32:
        return v >= INT32_MIN && v <= INT32_MAX;
    default:
        return true;
    }
}

// Whether an arithmetic overflow gives NULL rather than raising: under SET ANSI_WARNINGS OFF
// with ARITHABORT OFF, as a division by zero does there.
bool OverflowGivesNull(FunctionContext& ctx) {
    return !ctx.State().ansiWarnings && !ctx.State().arithAbort;
}

// t_ck(x, bits [, source]): x when it fits the integer type of that many bits, else SQL
// Server's overflow error for where the value comes from. Source 0, the result of integer
// arithmetic (a double there is a result SQLite could not hold in 64 bits): 8115. 1, a whole
// number made narrower: 220 with the value. 2, a float: 232 with the value. 3, a decimal: 8115.
// Sources 2 and 3 are checked before the fraction is cut off.
SqlValue FnCk(FunctionContext& ctx, const SqlValue* args, int argc) {
    const SqlValue& v = args[0];
    const int bits = IntOf(args[1]);
    const int source = argc > 2 ? IntOf(args[2]) : 0;
    const char* const name = IntegerTypeName(bits);
    if (v.kind == SqlValue::Kind::Integer) {
        if (FitsInteger(v.i, bits)) {
            return v;
        }
        if (OverflowGivesNull(ctx)) {
            return SqlValue::Null();
        }
        if (source == 1) {
            RaiseSql(220, std::string("Arithmetic overflow error for data type ") + name +
                              ", value = " + std::to_string(v.i) + ".");
        }
        if (source == 2) {
            char value[64];
            std::snprintf(value, sizeof value, "%f", static_cast<double>(v.i));
            RaiseSql(232, std::string("Arithmetic overflow error for type ") + name +
                              ", value = " + value + ".");
        }
    } else if (v.kind == SqlValue::Kind::Real) {
        const double whole = std::trunc(v.r);
        const double low = bits == 8 ? 0.0 : -std::ldexp(1.0, bits - 1);
        const double high = bits == 8 ? 255.0 : std::ldexp(1.0, bits - 1) - 1;
        if (source >= 2 && whole >= low && whole <= high && (bits < 64 || whole < -low)) {
            return v;
        }
        if (OverflowGivesNull(ctx)) {
            return SqlValue::Null();
        }
        if (source == 2) {
            char value[64];
            std::snprintf(value, sizeof value, "%f", v.r);
            RaiseSql(232, std::string("Arithmetic overflow error for type ") + name +
                              ", value = " + value + ".");
        }
    } else {
        return v;
    }
    RaiseSql(8115, std::string("Arithmetic overflow error converting expression to data type ") +
                       name + ".");
}

// t_mck(x, small [, source]): x when it lies in the range of money (small: smallmoney), else
// SQL Server's overflow error naming the source type ("expression" for arithmetic). Values are
// held to 15 significant digits: money's limits (19 digits) are taken in that form, so that
// the limit itself passes and one more than it does not. Smallmoney's, -214,748.3648 to
// 214,748.3647, are within a double's digits.
SqlValue FnMck(FunctionContext& ctx, const SqlValue* args, int argc) {
    const SqlValue& v = args[0];
    if (!v.IsNumber()) {
        return v;
    }
    const bool small = IntOf(args[1]) != 0;
    const double high = small ? 214748.3647 + 1e-9 : 922337203685478.0;
    const double low = small ? -214748.3648 - 1e-9 : -922337203685478.0;
    const double d = DoubleOf(v);
    if ((d >= low && d <= high) || std::isnan(d)) {
        return v;
    }
    if (OverflowGivesNull(ctx)) {
        return SqlValue::Null();
    }
    std::string source = "expression";
    if (argc > 2) {
        source = TextArg(args[2]).View();
    }
    RaiseSql(8115, "Arithmetic overflow error converting " + source + " to data type " +
                       (small ? "smallmoney." : "money."));
}

// t_fck(x): the result of float arithmetic, which raises past the type's range (an infinity,
// or what is left of one) instead of carrying it on.
SqlValue FnFck(FunctionContext& ctx, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.kind == SqlValue::Kind::Real && !std::isfinite(v.r)) {
        if (OverflowGivesNull(ctx)) {
            return SqlValue::Null();
        }
        RaiseSql(8115, "Arithmetic overflow error converting expression to data type float.");
    }
    return v;
}

// A number as real: rounded to the nearest value of single precision. Past real's range
// (3.40E+38) it raises 8115 naming the source type, or gives NULL where an overflow does.
SqlValue SingleResult(FunctionContext& ctx, double d, std::string_view source) {
    if (std::isnan(d)) {
        return SqlValue::Null();
    }
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) {
        if (OverflowGivesNull(ctx)) {
            return SqlValue::Null();
        }
        RaiseSql(8115, "Arithmetic overflow error converting " + std::string(source) +
                           " to data type real.");
    }
    return SqlValue::Real(static_cast<double>(static_cast<float>(d)));
}

// t_real(x, source): a value as real (see SingleResult), a text read as t_flt reads it.
SqlValue FnReal(FunctionContext& ctx, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    double d = 0; // a blank text is zero
    bool isInt = false;
    if (v.IsNumber()) {
        d = DoubleOf(v);
    } else if (!Trimmed(v.s).empty() && !ParseNumber(v.s, d, isInt)) {
        RaiseSql(8114, "Error converting data type varchar to real.");
    }
    return SingleResult(ctx, d, TextArg(args[1]).View());
}

// 10 to an integral power, as std::pow gives it: a precision check runs on every value a
// decimal column takes, and the powers it asks for are few.
double PowerOfTen(int exponent) {
    constexpr int kLow = -64;
    constexpr int kHigh = 64;
    static const auto powers = [] {
        std::array<double, kHigh - kLow + 1> table{};
        for (int e = kLow; e <= kHigh; ++e) {
            table[static_cast<size_t>(e - kLow)] = std::pow(10.0, e);
        }
        return table;
    }();
    if (exponent < kLow || exponent > kHigh) {
        return std::pow(10.0, exponent);
    }
    return powers[static_cast<size_t>(exponent - kLow)];
}

// A text as an exact number takes it: digits with a point, a sign before them, blanks
// around; no exponent, and at least one digit.
bool ReadDecimalText(std::string_view text, double& out) {
    const std::string_view t = Trimmed(text);
    size_t i = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    size_t digits = 0;
    for (; i < t.size() && IsAsciiDigit(t[i]); ++i, ++digits) {
    }
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && IsAsciiDigit(t[i]); ++i, ++digits) {
        }
    }
    if (digits == 0 || i != t.size()) {
        return false;
    }
    bool isInt = false;
    return ParseNumber(t, out, isInt);
}

bool ReadMoneyText(std::string_view t, double& value, std::string* digits = nullptr,
                   bool* negative = nullptr);

// Whether a number written in decimal digits ("922337203685477.5807", no sign) lies in the
// range of money (smallmoney when small), taken exactly once rounded to four places:
// -922,337,203,685,477.5808 to 922,337,203,685,477.5807 (smallmoney -214,748.3648 to
// 214,748.3647).
bool MoneyDigitsFit(std::string_view digits, bool negative, bool small) {
    const size_t point = std::min(digits.find('.'), digits.size());
    std::string_view whole = digits.substr(0, point);
    while (!whole.empty() && whole[0] == '0') {
        whole.remove_prefix(1);
    }
    const std::string_view fraction =
        point < digits.size() ? digits.substr(point + 1) : std::string_view();
    if (whole.size() > 15) {
        return false;
    }
    // The value in units of 1/10000, rounded half away from zero: at most 19 digits.
    uint64_t units = 0;
    for (char c : whole) {
        units = units * 10 + static_cast<uint64_t>(c - '0');
    }
    for (size_t i = 0; i < 4; ++i) {
        units = units * 10 + (i < fraction.size() ? static_cast<uint64_t>(fraction[i] - '0') : 0);
    }
    if (fraction.size() > 4 && fraction[4] >= '5') {
        ++units;
    }
    const uint64_t limit = small ? 2147483647ULL : 9223372036854775807ULL;
    return units <= limit + (negative ? 1 : 0);
}

// t_mny(x, small [, source]): a value as money (smallmoney when small), rounded to four places:
// a text in money's form (ReadMoneyText), blanks around it allowed; one of another form raises
// 235 (293 for smallmoney). A text, whose digits are exact, past the range raises 8115 naming
// the source ("varchar"; "numeric" for a constant the emitter passes as its digits); any other
// value's range is checked after (t_mck).
SqlValue FnMoney(FunctionContext& ctx, const SqlValue* args, int argc) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    const bool small = IntOf(args[1]) != 0;
    double d = 0;
    std::string digits;
    bool negative = false;
    if (v.kind != SqlValue::Kind::Text) {
        d = DoubleOf(v);
    } else if (!ReadMoneyText(Trimmed(v.s), d, &digits, &negative)) {
        if (small) {
            RaiseSql(293, "Cannot convert char value to smallmoney. The char value has "
                          "incorrect syntax.");
        }
        RaiseSql(235, "Cannot convert a char value to money. The char value has incorrect "
                      "syntax.");
    } else if (!MoneyDigitsFit(digits, negative, small)) {
        if (OverflowGivesNull(ctx)) {
            return SqlValue::Null();
        }
        const std::string source = argc > 2 ? std::string(TextArg(args[2]).View()) : "varchar";
        RaiseSql(8115, "Arithmetic overflow error converting " + source + " to data type " +
                           (small ? "smallmoney." : "money."));
    }
    if (v.kind == SqlValue::Kind::Integer) {
        return v;
    }
    return RealResult(SqlText::RoundDecimal(d, 4));
}

// t_dec(x, scale [, precision, source]): rounded to the scale; integers stay as they are. With
// a precision, a value with more integral digits than it leaves raises 8115 naming the
// source type. t_rescale takes the same arguments for a decimal or money value, which it
// rounds as the decimal it stands for (ExactDecimal) rather than as its first 15 digits.
SqlValue DecimalTo(FunctionContext& ctx, const SqlValue* args, int argc, bool exact) {
    const SqlValue& v = args[0];
    int scale = IntOf(args[1]);
    double d;
    Int128 units = 0;
    switch (v.kind) {
    case SqlValue::Kind::Null:
        return v;
    case SqlValue::Kind::Integer:
        d = static_cast<double>(v.i);
        break;
    case SqlValue::Kind::Real:
        d = exact && ExactDecimal::Units(v.r, scale, units) ? ExactDecimal::ToDouble(units, scale)
                                                            : SqlText::RoundDecimal(v.r, scale);
        break;
    default:
        if (!ReadDecimalText(v.s, d)) {
            RaiseSql(8114, "Error converting data type varchar to numeric.");
        }
        d = SqlText::RoundDecimal(d, scale);
    }
    if (argc > 3 && !(std::fabs(d) < PowerOfTen(IntOf(args[2]) - scale))) {
        if (OverflowGivesNull(ctx)) {
            return SqlValue::Null();
        }
        TextArg source(args[3]);
        RaiseSql(8115, "Arithmetic overflow error converting " + std::string(source.View()) +
                           " to data type numeric.");
    }
    if (v.kind == SqlValue::Kind::Integer) {
        return v;
    }
    return RealResult(d);
}

SqlValue FnDec(FunctionContext& ctx, const SqlValue* args, int argc) {
    return DecimalTo(ctx, args, argc, false);
}

SqlValue FnRescale(FunctionContext& ctx, const SqlValue* args, int argc) {
    return DecimalTo(ctx, args, argc, true);
}

// The remainder of a decimal or money division (b not zero) to `scale` places, with the
// sign of a and its fraction, exact to the result's scale: the operands are taken as whole
// numbers of that many places where they fit a double's integers (0.3 % 0.1 is 0.0, not the
// binary remainder just under 0.1), else as they are.
SqlValue DecimalRemainder(const SqlValue& a, const SqlValue& b, int scale) {
    if (a.IsNull() || b.IsNull()) {
        return SqlValue::Null();
    }
    if (a.kind == SqlValue::Kind::Integer && b.kind == SqlValue::Kind::Integer && b.i != 0) {
        return SqlValue::Int(b.i == -1 ? 0 : a.i % b.i);
    }
    const double x = DoubleOf(a);
    const double y = DoubleOf(b);
    const double unit = PowerOfTen(scale);
    const double sx = std::round(x * unit);
    const double sy = std::round(y * unit);
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (std::fabs(sx) < kExact && std::fabs(sy) < kExact && sy != 0) {
        const auto whole = static_cast<int64_t>(sx) % static_cast<int64_t>(sy);
        return RealResult(static_cast<double>(whole) / unit);
    }
    return RealResult(std::fmod(x, y));
}

// The number written after a program's operation at `at` (its places, its bits), moving past it.
int ProgramNumber(std::string_view program, size_t& at) {
    int n = 0;
    const size_t start = at;
    while (at < program.size() && program[at] >= '0' && program[at] <= '9' && at - start < 3) {
        n = n * 10 + (program[at++] - '0');
    }
    if (at == start) {
        RaiseSql(50000, "t_calc: malformed program");
    }
    return n;
}

// Whether a division by `divisor` is one by zero that raises: a zero number (as t_nz takes
// it) under a dividend that is not NULL, while ANSI_WARNINGS or ARITHABORT is on. A NULL
// dividend gives NULL, as SQL Server's does.
bool DividesByZero(FunctionContext& ctx, const SqlValue& dividend, const SqlValue& divisor) {
    const bool zero = (divisor.kind == SqlValue::Kind::Integer && divisor.i == 0) ||
                      (divisor.kind == SqlValue::Kind::Real && divisor.r == 0.0);
    if (!zero || dividend.IsNull()) {
        return false;
    }
    if (ctx.State().ansiWarnings || ctx.State().arithAbort) {
        RaiseSql(8134, "Divide by zero error encountered.");
    }
    return true;
}

// t_calc(x1, x2, ..., program): the arithmetic of an expression in one call, with the checks
// SQL Server makes after each of its steps, so that steps and checks do not nest one call in
// another in the statement SQLite parses. The program, last so that the first value nests no
// deeper than a function's first argument does, is a text of operations on a stack of values,
// each computing what SQLite's operator or the runner's function named computes:
//   v          push the next argument
//   + - * / %  SQLite's operator on the two values on top; / and % raise 8134 for a zero
//              divisor unless the dividend is NULL, which gives NULL (as SQL Server does), or
//              give NULL under ANSI_WARNINGS and ARITHABORT OFF
//   q          / with the dividend taken as a float (CAST AS REAL)
//   m<s>       the remainder of decimals or money to s places; its divisor as for %
//   r<s>       rounded to s places (round)
//   p<s>, s<s> + and - of decimals or money of up to s places, exact (ExactDecimal::Add); a
//              value past 128 bits of units, or a text, as + and - and then r<s>
//   n          negated (SQLite's unary minus)
//   a          the absolute value (SQLite's abs)
//   c<b>       within the range of an integer of b bits (t_ck)
//   k0, k1     within the range of money, smallmoney (t_mck)
//   f          a float within its range (t_fck)
//   g          a real: rounded to single precision, within its range (t_real)
//   d<n>       a decimal of n integral digits within them (8115 naming numeric)
//   _          (first) the first argument is a NULL to pass over: a call of many arguments
//              starts with one, for SQLite (see the emitter's kCalcFirstConstant)
// The value left on the stack is the result.
SqlValue FnCalc(FunctionContext& ctx, const SqlValue* args, int argc) {
    if (argc < 1) {
        RaiseSql(50000, "t_calc: malformed program");
    }
    const int values = argc - 1; // the program comes last
    TextArg text(args[values]);
    std::string_view program = text.View();
    // The stack holds at most as many values as the program pushes: made as they are pushed.
    constexpr int kStack = 128; // more than the arguments SQLite passes to a function
    alignas(SqlValue) unsigned char storage[sizeof(SqlValue) * kStack];
    SqlValue* const stack = reinterpret_cast<SqlValue*>(storage);
    int top = 0; // values on the stack
    int next = 0; // the next argument to push
    if (!program.empty() && program[0] == '_') {
        program.remove_prefix(1);
        next = 1;
    }
    auto need = [&](int count) {
        if (top < count) {
            RaiseSql(50000, "t_calc: malformed program");
        }
    };
    using native::ExprOp;
    for (size_t at = 0; at < program.size();) {
        const char op = program[at++];
        switch (op) {
        case 'v':
            if (next >= values || top == kStack) {
                RaiseSql(50000, "t_calc: malformed program");
            }
            new (&stack[top++]) SqlValue(args[next++]);
            break;
        case '+':
        case '-':
        case '*':
        case '/':
        case '%':
        case 'q':
        case 'm': {
            need(2);
            SqlValue& a = stack[top - 2];
            const SqlValue& b = stack[top - 1];
            const int places = op == 'm' ? ProgramNumber(program, at) : 0;
            --top;
            if ((op == '/' || op == '%' || op == 'q' || op == 'm') && DividesByZero(ctx, a, b)) {
                a = SqlValue::Null();
                break;
            }
            if (op == 'm') {
                a = DecimalRemainder(a, b, places);
                break;
            }
            if (op == 'q' && !a.IsNull()) {
                a = SqlValue::Real(DoubleOf(a));
            }
            const ExprOp arithmetic = op == '+'   ? ExprOp::Add
                                      : op == '-' ? ExprOp::Subtract
                                      : op == '*' ? ExprOp::Multiply
                                      : op == '%' ? ExprOp::Remainder
                                                  : ExprOp::Divide;
            a = native::ExprEvaluator::Arithmetic(arithmetic, a, b);
            break;
        }
        case 'p':
        case 's': {
            need(2);
            const int places = ProgramNumber(program, at);
            SqlValue& a = stack[top - 2];
            const SqlValue& b = stack[top - 1];
            --top;
            double exact = 0;
            if (a.IsNull() || b.IsNull()) {
                a = SqlValue::Null();
            } else if (ExactDecimal::Add(a, b, places, op == 's', exact)) {
                a = SqlValue::Real(exact);
            } else {
                a = native::ExprEvaluator::Arithmetic(op == 's' ? ExprOp::Subtract : ExprOp::Add,
                                                      a, b);
                if (places <= 15 && !a.IsNull()) {
                    a = SqlValue::Real(native::ExprEvaluator::Round(DoubleOf(a), places));
                }
            }
            break;
        }
        case 'n':
            need(1);
            stack[top - 1] =
                native::ExprEvaluator::Arithmetic(ExprOp::Subtract, SqlValue::Int(0), stack[top - 1]);
            break;
        case 'a': {
            need(1);
            SqlValue& v = stack[top - 1];
            if (v.kind == SqlValue::Kind::Integer) {
                // Bigint's least value has no opposite there: a double, which the range check
                // that follows an integer's absolute value takes for an overflow.
                v = v.i == std::numeric_limits<int64_t>::min()
                        ? SqlValue::Real(-static_cast<double>(v.i))
                        : SqlValue::Int(v.i < 0 ? -v.i : v.i);
            } else if (!v.IsNull()) {
                const double r = DoubleOf(v);
                v = SqlValue::Real(r < 0 ? -r : r); // -0.0 stays as it is
            }
            break;
        }
        case 'r': {
            need(1);
            const int places = std::min(ProgramNumber(program, at), 30);
            SqlValue& v = stack[top - 1];
            if (!v.IsNull()) {
                v = SqlValue::Real(native::ExprEvaluator::Round(DoubleOf(v), places));
            }
            break;
        }
        case 'c': {
            need(1);
            const int bits = ProgramNumber(program, at);
            SqlValue& v = stack[top - 1];
            if (v.kind != SqlValue::Kind::Integer || !FitsInteger(v.i, bits)) {
                const SqlValue ckArgs[2] = {v, SqlValue::Int(bits)};
                v = FnCk(ctx, ckArgs, 2);
            }
            break;
        }
        case 'k': {
            need(1);
            const SqlValue mckArgs[2] = {stack[top - 1],
                                         SqlValue::Int(ProgramNumber(program, at))};
            stack[top - 1] = FnMck(ctx, mckArgs, 2);
            break;
        }
        case 'f':
            need(1);
            stack[top - 1] = FnFck(ctx, &stack[top - 1], 1);
            break;
        case 'g': {
            need(1);
            SqlValue& v = stack[top - 1];
            if (v.IsNumber()) {
                v = SingleResult(ctx, DoubleOf(v), "expression");
            }
            break;
        }
        case 'd': {
            need(1);
            const int integral = ProgramNumber(program, at);
            SqlValue& v = stack[top - 1];
            if (v.IsNumber() && !(std::fabs(DoubleOf(v)) < PowerOfTen(integral))) {
                if (!OverflowGivesNull(ctx)) {
                    RaiseSql(8115,
                             "Arithmetic overflow error converting expression to data type numeric.");
                }
                v = SqlValue::Null();
            }
            break;
        }
        default:
            RaiseSql(50000, "t_calc: malformed program");
        }
    }
    if (top != 1 || next != values) {
        RaiseSql(50000, "t_calc: malformed program");
    }
    return stack[0];
}

// The exponent of a number printf wrote ("1.5e+06") widened to three digits ("1.5e+006"),
// as SQL Server writes it; `n` is the text's length, which the result returns.
size_t WidenExponent(char* buf, size_t n) {
    char* e = static_cast<char*>(std::memchr(buf, 'e', n));
    if (e != nullptr) {
        char* digits = e + 2; // after the exponent's sign
        size_t count = static_cast<size_t>(buf + n - digits);
        if (count < 3) {
            size_t pad = 3 - count;
            std::memmove(digits + pad, digits, count);
            std::memset(digits, '0', pad);
            n += pad;
        }
    }
    return n;
}

// A float as CONVERT(varchar, float, style) writes it: style 0 six significant digits, in
// exponent form when the value is very large or small ("1.23457e+006"); style 1 always eight
// digits and style 2 always sixteen, in exponent form ("1.2345670e+006"); style 3 always
// seventeen, those that read back as the same float ("0.10000000000000001"), in exponent form
// as style 0 takes it. The exponent has three digits.
std::string_view FloatText(double d, char (&buf)[64], int style = 0) {
    const char* format = style == 1   ? "%.7e"
                         : style == 2 ? "%.15e"
                         : style == 3 ? "%#.17g"
                                      : "%.6g";
    // Room is left for the exponent's third digit.
    const int written = std::snprintf(buf, sizeof buf - 2, format, d);
    const size_t length = std::min(static_cast<size_t>(std::max(written, 0)), sizeof buf - 3);
    return std::string_view(buf, WidenExponent(buf, length));
}

// t_str(x, length, mode, scale [, table, column]): mode 0 cuts, 1 stores; 2 and 3 do the same
// into a Unicode text. The scale says what x is: >= 0 a decimal with that many places, -1 a
// float (-11, -12, -13 in CONVERT's style 1, 2, 3), -2 an int, smallint or tinyint (or a text),
// -3 a bigint. An int, smallint or tinyint too long for a cut to char or varchar becomes "*";
// one too long for a Unicode text, a bigint, a decimal or a float raises 8115 naming the text
// type. A text too long to store raises, unless ANSI_WARNINGS is OFF: 2628 naming the table,
// the column and the value cut to the length, as SQL Server 2019 does; 8152 without their
// names.
SqlValue FnStr(FunctionContext& ctx, const SqlValue* args, int argc) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    int length = IntOf(args[1]);
    const int mode = argc > 2 ? IntOf(args[2]) : 0;
    const bool store = (mode & 1) != 0;
    const bool unicode = (mode & 2) != 0;
    int scale = argc > 3 ? IntOf(args[3]) : -1;
    const bool isFloat = scale == -1 || (scale <= -11 && scale >= -13);
    // The buffer sizes are those the texts were always written into: a longer text is cut
    // there.
    char decimal[400];
    char floatText[64];
    std::string_view s;
    bool number = v.IsNumber();
    Int128 units = 0;
    if (number && scale >= 0 && ExactDecimal::Units(v, scale, units)) {
        // A decimal's text is that of the decimal it stands for, to its scale.
        s = std::string_view(decimal, ExactDecimal::Text(units, scale, decimal));
    } else if (v.kind == SqlValue::Kind::Integer && !(isFloat && scale != -1)) {
        if (scale > 0) {
            std::snprintf(decimal, 64, "%.*f", scale, static_cast<double>(v.i));
            s = decimal;
        } else {
            s = std::string_view(
                decimal, static_cast<size_t>(
                             std::to_chars(decimal, decimal + sizeof decimal, v.i).ptr - decimal));
        }
    } else if (number) {
        if (scale >= 0) {
            // A decimal that rounds to zero is written without a minus sign: SQL Server's
            // decimals have no negative zero.
            const int n = std::snprintf(decimal, sizeof decimal, "%.*f", scale, DoubleOf(v));
            const bool zero = decimal[0] == '-' &&
                              std::string_view(decimal, static_cast<size_t>(std::clamp(
                                                      n, 0, static_cast<int>(sizeof decimal) - 1)))
                                      .find_first_of("123456789") == std::string_view::npos;
            s = zero ? decimal + 1 : decimal;
        } else {
            s = FloatText(DoubleOf(v), floatText, isFloat && scale != -1 ? -10 - scale : 0);
        }
    } else {
        s = v.s;
    }
    if (length >= 0 && SqlText::CharCount(s) > static_cast<size_t>(length)) {
        size_t cut = SqlText::ByteOffset(s, static_cast<size_t>(length));
        bool onlyBlanks = s.find_first_not_of(' ', cut) == std::string_view::npos;
        const char* const textType = unicode ? "nvarchar" : "varchar";
        if (number && argc > 3 && (scale != -2 || unicode)) {
            // Only an int, smallint or tinyint too long for char or varchar becomes "*".
            RaiseSql(8115, std::string("Arithmetic overflow error converting ") +
                               (isFloat      ? "float"
                                : scale >= 0 ? "numeric"
                                             : "expression") +
                               " to data type " + textType + ".");
        }
        if (number && !store) {
            return SqlValue::Text("*");
        }
        if (!onlyBlanks && store && ctx.State().ansiWarnings) {
            if (argc < 6) {
                RaiseSql(8152, "String or binary data would be truncated.");
            }
            RaiseSql(2628, "String or binary data would be truncated in table '" +
                               SqliteConvert::ToText(args[4]) + "', column '" +
                               SqliteConvert::ToText(args[5]) +
                               "'. Truncated value: '" + std::string(s.substr(0, cut)) + "'.");
        }
        s = s.substr(0, cut);
    }
    return SqlValue::Text(number ? ctx.KeepCopy(s) : s);
}

// t_mstr(money, length, style): CONVERT(varchar(length), money, style): two decimals (style
// 0; style 1 with a comma between each three digits of the whole part), four (2 and 126). A
// text too long for the length raises 234.
SqlValue FnMoneyStr(FunctionContext& ctx, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    const int length = IntOf(args[1]);
    const int style = IntOf(args[2]);
    SqlFunctions::CheckMoneyStyle(style); // a style given by an expression is known only here
    const int places = style == 0 || style == 1 ? 2 : 4;
    // The money's four places, rounded to the style's.
    Int128 units = 0;
    if (!ExactDecimal::Units(v, 4, units)) {
        RaiseSql(8115, "Arithmetic overflow error converting expression to data type money.");
    }
    char buf[ExactDecimal::kTextSize];
    std::string text(buf, ExactDecimal::Text(ExactDecimal::Rounded(units, 4, places), places, buf));
    if (style == 1) {
        const size_t begin = text[0] == '-' ? 1 : 0;
        const size_t point = text.find('.');
        for (size_t at = point; at > begin + 3; at -= 3) {
            text.insert(at - 3, 1, ',');
        }
    }
    if (length >= 0 && text.size() > static_cast<size_t>(length)) {
        RaiseSql(234, "There is insufficient result space to convert a money value to varchar.");
    }
    return SqlValue::Text(ctx.Keep(std::move(text)));
}

// t_pad(x, length): a char(length) value, the text padded with blanks to that many characters.
SqlValue FnPad(FunctionContext& ctx, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    TextArg text(v);
    const size_t length = static_cast<size_t>(std::max(0, IntOf(args[1])));
    const size_t count = SqlText::CharCount(text.View());
    if (count >= length) {
        return text.Result(ctx, text.View());
    }
    std::string out(text.View());
    out.append(length - count, ' ');
    return SqlValue::Text(ctx.Keep(std::move(out)));
}

// "dd/mm/yyyy" (or with dots or dashes, or a two-digit year) as "yyyy-mm-dd", and the rest
// of the text after it; with `yearFirst`, "yy.mm.dd" (or with slashes or dashes, or a
// four-digit year) the same way. False when the text does not start that way.
bool OrderedToIso(std::string_view text, bool yearFirst, std::string& out) {
    text = Trimmed(text);
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    size_t i = 0;
    char separator = 0;
    for (int k = 0; k < 3; ++k) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits[k] < 4) {
            numbers[k] = numbers[k] * 10 + (text[i] - '0');
            ++digits[k];
            ++i;
        }
        if (digits[k] == 0) {
            return false;
        }
        if (k < 2) {
            if (i >= text.size() || (text[i] != '/' && text[i] != '.' && text[i] != '-') ||
                (separator && text[i] != separator)) {
                return false;
            }
            separator = text[i++];
        }
    }
    const int y = yearFirst ? 0 : 2, d = yearFirst ? 2 : 0;
    if (digits[d] > 2 || digits[1] > 2 || (digits[y] != 2 && digits[y] != 4)) {
        return false;
    }
    int year = numbers[y];
    if (digits[y] == 2) {
        year += year < 50 ? 2000 : 1900; // SQL Server's two-digit year cutoff
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, numbers[1], numbers[d]);
    out = buf;
    out.append(text.substr(i));
    return true;
}

// t_date(x [, mode]): a datetime, its time rounded to datetime's tick; with mode 1, a text in
// the day-first styles (103 and its kin) is read day, month, year; with mode 3, one in the
// year-first styles of a two-digit year (2 and 11) year, month, day; with mode 2 the time is
// kept as written (a text DATEDIFF and DATEPART take as datetime2).
SqlValue FnDate(FunctionContext& ctx, const SqlValue* args, int argc) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    const int mode = argc > 1 ? IntOf(args[1]) : 0;
    DateParts p;
    std::string iso;
    if ((mode == 1 || mode == 3) && v.kind == SqlValue::Kind::Text &&
        OrderedToIso(v.s, mode == 3, iso)) {
        const DateText read = SqlText::ReadDate(iso, p);
        if (read != DateText::Valid) {
            DateFailed(read);
        }
    } else {
        p = DateOf(v, mode == 2 ? SqlText::kDatetime2Fraction : SqlText::kDatetimeFraction);
    }
    // A datetime holds ticks of 1/300 s: the time written is rounded to one.
    if (mode != 2 && !SqlText::RoundToTick(p)) {
        DateFailed(DateText::OutOfRange);
    }
    char buf[SqlText::kDateTextSize];
    std::string_view s = SqlText::FormatDate(p, buf);
    if (v.kind == SqlValue::Kind::Text && v.s == s) {
        return v; // already in the stored form
    }
    return SqlValue::Text(ctx.KeepCopy(s));
}

// t_dateform(x): a datetime column of the database file that holds dates in other forms than
// the stored one, compared as SQL Server would hold them (StoredValueCheck::ReadDate): a
// value in the stored form as it stands, as where the column holds no other form.
SqlValue FnDateForm(FunctionContext& ctx, const SqlValue* args, int argc) {
    DateParts p;
    if (StoredValueCheck::ReadDate(StoredValueCheck::Stored::Of(args[0]), p)) {
        char buf[SqlText::kDateTextSize];
        const std::string_view s = SqlText::FormatDate(p, buf);
        if (args[0].kind == SqlValue::Kind::Text && args[0].s == s) {
            return args[0];
        }
        return SqlValue::Text(ctx.KeepCopy(s));
    }
    return FnDate(ctx, args, argc);
}

// t_v(value, rule, table, column): a value of a column of the database file, raising SQL
// Server's conversion error where it does not fit the column's type (StoredValueCheck).
SqlValue FnStoredRead(FunctionContext& ctx, const SqlValue* args, int) {
    const auto rule = static_cast<StoredValueCheck::Rule>(IntOf(args[1]));
    std::string canonical;
    if (StoredValueCheck::Read(rule, StoredValueCheck::Stored::Of(args[0]),
                               SqliteConvert::ToText(args[2]), SqliteConvert::ToText(args[3]),
                               canonical)) {
        return SqlValue::Text(ctx.Keep(std::move(canonical)));
    }
    return args[0];
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// t_datestr(date, style, length): CONVERT(varchar(length), date, style), in SQL Server's text
// for each of its styles; DateStyleError names a style it has no text for here.
SqlValue FnDateStr(FunctionContext& ctx, const SqlValue* args, int argc) {
    if (args[0].IsNull()) {
        return args[0];
    }
    const DateParts p = DateOf(args[0]);
    int style = IntOf(args[1]);
    int length = argc > 2 ? IntOf(args[2]) : -1;
    SqlFunctions::CheckDateStyle(style);
    char buf[64];
    const bool century = style >= 100 || style == 23;
    const int year = century ? p.year : p.year % 100;
    const int yearDigits = century ? 4 : 2;
    const char* month = kMonths[p.month - 1];
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    const char* half = p.hour < 12 ? "AM" : "PM";
    // The styles of numbers only (mm/dd/yy and its kin), written digit by digit: the parts
    // in their order, and what stands between them.
    struct NumericStyle {
        int style;
        const char* order;
        const char* separator;
    };
    static constexpr NumericStyle kNumeric[] = {{1, "mdy", "/"},  {2, "ymd", "."},  {3, "dmy", "/"},
                                                {4, "dmy", "."},  {5, "dmy", "-"},  {10, "mdy", "-"},
                                                {11, "ymd", "/"}, {12, "ymd", ""}, {23, "ymd", "-"}};
    bool written = false;
    for (const NumericStyle& numeric : kNumeric) {
        if (numeric.style != style % 100) {
            continue;
        }
        char* at = buf;
        for (const char* part = numeric.order; *part; ++part) {
            if (part != numeric.order && *numeric.separator) {
                *at++ = *numeric.separator;
            }
            at = *part == 'y'   ? SqlText::PutNumber(at, year, yearDigits)
                 : *part == 'm' ? SqlText::PutNumber(at, p.month, 2)
                                : SqlText::PutNumber(at, p.day, 2);
        }
        *at = '\0';
        written = true;
        break;
    }
    switch (written ? -1 : style) {
    case -1:
        break;
    case 0:
    case 100: // mon dd yyyy hh:miAM
        std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", month, p.day, p.year, h12,
                      p.minute, half);
        break;
    case 6:
    case 106: // dd mon yy
        std::snprintf(buf, sizeof buf, "%02d %s %0*d", p.day, month, yearDigits, year);
        break;
    case 7:
    case 107: // Mon dd, yy
        std::snprintf(buf, sizeof buf, "%s %02d, %0*d", month, p.day, yearDigits, year);
        break;
    case 8:
    case 24:
    case 108: // hh:mi:ss
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
        break;
    case 9:
    case 109: // mon dd yyyy hh:mi:ss:mmmAM
        std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d:%02d:%03d%s", month, p.day, p.year,
                      h12, p.minute, p.second, p.millisecond, half);
        break;
    case 13:
    case 113: // dd mon yyyy hh:mi:ss:mmm
        std::snprintf(buf, sizeof buf, "%02d %s %04d %02d:%02d:%02d:%03d", p.day, month, p.year,
                      p.hour, p.minute, p.second, p.millisecond);
        break;
    case 14:
    case 114: // hh:mi:ss:mmm
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%03d", p.hour, p.minute, p.second,
                      p.millisecond);
        break;
    case 20:
    case 120: // yyyy-mm-dd hh:mi:ss
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                      p.hour, p.minute, p.second);
        break;
    case 21:
    case 25:
    case 121: // yyyy-mm-dd hh:mi:ss.mmm
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                      p.hour, p.minute, p.second, p.millisecond);
        break;
    case 22: // mm/dd/yy hh:mi:ss AM
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %2d:%02d:%02d %s", p.month, p.day, year,
                      h12, p.minute, p.second, half);
        break;
    default: // 126 and 127, yyyy-mm-ddThh:mi:ss.mmm: no milliseconds when they are 0
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day,
                      p.hour, p.minute, p.second);
        if (p.millisecond != 0) {
            const size_t n = std::strlen(buf);
            std::snprintf(buf + n, sizeof buf - n, ".%03d", p.millisecond);
        }
        break;
    }
    std::string_view s = buf;
    if (length >= 0 && s.size() > static_cast<size_t>(length)) {
        s = s.substr(0, static_cast<size_t>(length));
    }
    return SqlValue::Text(ctx.KeepCopy(s));
}

// The + of T-SQL: two texts concatenate; otherwise a text is read as a number.
SqlValue FnAdd(FunctionContext& ctx, const SqlValue* args, int) {
    const SqlValue& x = args[0];
    const SqlValue& y = args[1];
    if (x.IsNull() || y.IsNull()) {
        return SqlValue::Null();
    }
    bool textA = x.kind == SqlValue::Kind::Text;
    bool textB = y.kind == SqlValue::Kind::Text;
    if (textA && textB) {
        std::string s;
        s.reserve(x.s.size() + y.s.size());
        s.append(x.s);
        s.append(y.s);
        return SqlValue::Text(ctx.Keep(std::move(s)));
    }
    double a, b;
    bool intA = x.kind == SqlValue::Kind::Integer, intB = y.kind == SqlValue::Kind::Integer;
    if (textA) {
        if (!ParseNumber(x.s, a, intA)) {
            ConversionFailed(x.s, "int");
        }
    } else {
        a = DoubleOf(x);
    }
    if (textB) {
        if (!ParseNumber(y.s, b, intB)) {
            ConversionFailed(y.s, "int");
        }
    } else {
        b = DoubleOf(y);
    }
    int64_t sum = 0;
    if (intA && intB &&
        !__builtin_add_overflow(static_cast<int64_t>(a), static_cast<int64_t>(b), &sum)) {
        return SqlValue::Int(sum);
    }
    // Past the 64-bit range the sum is a real number, as SQLite's own addition gives it.
    return RealResult(a + b);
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

Part ParsePart(std::string_view n) {
    auto is = [n](std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) {
            if (EqualsLower(n, name)) {
                return true;
            }
        }
        return false;
    };
    if (is({"year", "yy", "yyyy"}))
        return Part::Year;
    if (is({"quarter", "qq", "q"}))
        return Part::Quarter;
    if (is({"month", "mm", "m"}))
        return Part::Month;
    if (is({"dayofyear", "dy", "y"}))
        return Part::DayOfYear;
    if (is({"day", "dd", "d"}))
        return Part::Day;
    if (is({"week", "wk", "ww"}))
        return Part::Week;
    if (is({"weekday", "dw", "w"}))
        return Part::Weekday;
    if (is({"hour", "hh"}))
        return Part::Hour;
    if (is({"minute", "mi", "n"}))
        return Part::Minute;
    if (is({"second", "ss", "s"}))
        return Part::Second;
    if (is({"millisecond", "ms"}))
        return Part::Ms;
    return Part::Bad;
}

[[noreturn]] void BadPart(std::string_view name, const char* fn) {
    RaiseSql(155, "'" + std::string(name) + "' is not a recognized " + fn + " option.");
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

// t_dateadd(part, amount, date): DATEADD, whose amount is an int and whose result past the
// datetime range is 517.
SqlValue FnDateAdd(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[1].IsNull() || args[2].IsNull()) {
        return SqlValue::Null();
    }
    TextArg partName(args[0]);
    Part part = ParsePart(partName.View());
    DateParts p = DateOf(args[2]);
    auto overflow = []() {
        RaiseSql(517, "Adding a value to a 'datetime' column caused an overflow.");
    };
    const double amount = std::trunc(DoubleOf(args[1]));
    if (!(amount >= INT32_MIN && amount <= INT32_MAX)) {
        RaiseSql(8115, "Arithmetic overflow error converting expression to data type int.");
    }
    int64_t n = static_cast<int64_t>(amount);
    auto addMonths = [&](int64_t months) {
        int64_t total = p.year * 12LL + (p.month - 1) + months;
        if (total < 1753 * 12LL || total >= 10000 * 12LL) {
            overflow();
        }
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
        BadPart(partName.View(), "dateadd");
    }
    if (ms != 0) {
        const int64_t at = SqlText::ToMilliseconds(p) + ms;
        if (!DateMsInRange(at)) {
            overflow();
        }
        p = SqlText::FromMilliseconds(at);
    }
    // The sum is a datetime, rounded to its tick: a millisecond or two may round away.
    if (!SqlText::RoundToTick(p)) {
        overflow();
    }
    return DateResult(ctx, p);
}

// t_dateop(a, b, sign): a plus (sign 1) or minus (-1) b, datetime arithmetic as SQL Server
// does it: each operand is a datetime as t_date makes it (a number is days since 1900-01-01),
// their days and ticks are added or subtracted, and a result outside datetime's range is an
// overflow.
SqlValue FnDateOp(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull() || args[1].IsNull()) {
        return SqlValue::Null();
    }
    auto ticks = [](const SqlValue& v) {
        DateParts p = DateOf(v);
        if (!SqlText::RoundToTick(p)) {
            DateFailed(DateText::OutOfRange);
        }
        return DateTicks(p);
    };
    const int64_t a = ticks(args[0]);
    const int64_t b = ticks(args[1]);
    const int64_t result = IntOf(args[2]) < 0 ? a - b : a + b;
    if (result < kFirstDateTick || result >= kPastLastDateTick) {
        RaiseSql(8115, "Arithmetic overflow error converting expression to data type datetime.");
    }
    return DateResult(ctx, DateOfTicks(result));
}

// t_datediff(part, from, to): the part's boundaries crossed.
SqlValue FnDateDiff(FunctionContext&, const SqlValue* args, int) {
    if (args[1].IsNull() || args[2].IsNull()) {
        return SqlValue::Null();
    }
    TextArg partName(args[0]);
    Part part = ParsePart(partName.View());
    const DateParts a = DateOf(args[1]);
    const DateParts b = DateOf(args[2]);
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
        BadPart(partName.View(), "datediff");
    }
    if (r < INT32_MIN || r > INT32_MAX) {
        RaiseSql(535, "The datediff function resulted in an overflow. The number of dateparts "
                      "separating two date/time instances is too large. Try to use datediff with "
                      "a less precise datepart.");
    }
    return SqlValue::Int(r);
}

// t_datepart(part, date).
SqlValue FnDatePart(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[1].IsNull()) {
        return SqlValue::Null();
    }
    TextArg partName(args[0]);
    Part part = ParsePart(partName.View());
    const DateParts p = DateOf(args[1]);
    int dateFirst = ctx.State().dateFirst;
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
        BadPart(partName.View(), "datepart");
    }
    return SqlValue::Int(r);
}

SqlValue FnGetDate(FunctionContext& ctx, const SqlValue*, int) {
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
    SqlText::RoundToTick(p); // the clock is far from the last second of 9999
    return DateResult(ctx, p);
}

// ---- numbers ----

// t_round(x, digits[, truncate]).
SqlValue FnRound(FunctionContext&, const SqlValue* args, int argc) {
    const SqlValue& v = args[0];
    if (v.IsNull() || args[1].IsNull()) {
        return SqlValue::Null();
    }
    int digits = IntOf(args[1]);
    bool truncate = argc > 2 && !args[2].IsNull() && IntOf(args[2]) != 0;
    double d;
    switch (v.kind) {
    case SqlValue::Kind::Integer:
        if (digits >= 0) {
            return v;
        }
        return SqlValue::Int(static_cast<int64_t>(
            SqlText::RoundDecimal(static_cast<double>(v.i), digits, truncate)));
    case SqlValue::Kind::Real:
        d = v.r;
        break;
    default: {
        bool isInt;
        if (!ParseNumber(v.s, d, isInt)) {
            RaiseSql(8114, "Error converting data type varchar to float.");
        }
    }
    }
    return RealResult(SqlText::RoundDecimal(d, digits, truncate));
}

// FLOOR and CEILING on the value's 15-digit form, so that 2.9999999999999996 is 3.
SqlValue FloorOrCeiling(const SqlValue& v, bool ceil) {
    if (v.IsNull() || v.kind == SqlValue::Kind::Integer) {
        return v;
    }
    double d = SqlText::RoundDecimal(DoubleOf(v), 15);
    return RealResult(ceil ? std::ceil(d) : std::floor(d));
}

SqlValue FnFloor(FunctionContext&, const SqlValue* args, int) {
    return FloorOrCeiling(args[0], false);
}

SqlValue FnCeiling(FunctionContext&, const SqlValue* args, int) {
    return FloorOrCeiling(args[0], true);
}

SqlValue FnSign(FunctionContext&, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.IsNull()) {
        return v;
    }
    double d = DoubleOf(v);
    int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    if (v.kind == SqlValue::Kind::Integer) {
        return SqlValue::Int(s);
    }
    return SqlValue::Real(s);
}

// POWER keeps the type of its base: an integer base gives an integer.
SqlValue FnPower(FunctionContext&, const SqlValue* args, int) {
    if (args[0].IsNull() || args[1].IsNull()) {
        return SqlValue::Null();
    }
    double r = std::pow(DoubleOf(args[0]), DoubleOf(args[1]));
    // A power that is no number (a negative base to a fraction, as in SQRT of a negative) or
    // infinite (zero to a negative power, past the float range) raises, as SQL Server does.
    if (!std::isfinite(r)) {
        RaiseSql(3623, "An invalid floating point operation occurred.");
    }
    // An integer base gives the power's whole part; one past 64 bits stays a real number, for
    // the caller's range check to name.
    if (args[0].kind == SqlValue::Kind::Integer && std::fabs(r) < 9223372036854775808.0) {
        return SqlValue::Int(static_cast<int64_t>(r));
    }
    return RealResult(r);
}

// STR(x[, length[, decimals]]): right-aligned in `length` characters. A length that is not
// positive, negative decimals or a NULL argument give NULL.
SqlValue FnStrFn(FunctionContext& ctx, const SqlValue* args, int argc) {
    for (int i = 0; i < argc; ++i) {
        if (args[i].IsNull()) {
            return SqlValue::Null();
        }
    }
    int length = argc > 1 ? IntOf(args[1]) : 10;
    int decimals = argc > 2 ? IntOf(args[2]) : 0;
    if (decimals > 16) {
        decimals = 16;
    }
    if (length <= 0 || decimals < 0) {
        return SqlValue::Null();
    }
    double d = SqlText::RoundDecimal(DoubleOf(args[0]), decimals);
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
    return SqlValue::Text(ctx.Keep(std::move(s)));
}

// The currency symbols money's texts may start with.
bool IsCurrencySymbol(uint32_t c) {
    return c == '$' || (c >= 0xA2 && c <= 0xA5) || c == 0x9F2 || c == 0x9F3 || c == 0xE3F ||
           c == 0x17DB || (c >= 0x20A0 && c <= 0x20B1) || c == 0xFDFC || c == 0xFE69 ||
           c == 0xFF04 || c == 0xFFE0 || c == 0xFFE1 || c == 0xFFE5 || c == 0xFFE6;
}

// A float's text: digits with an optional point (a digit on one side of it at least) and an
// optional exponent, written with e or d, within the float range.
bool IsFloatText(std::string_view t) {
    size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    size_t digits = 0;
    std::string copy(t); // strtod's form: the exponent written with e
    for (; i < t.size() && IsAsciiDigit(t[i]); ++i, ++digits) {
    }
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && IsAsciiDigit(t[i]); ++i, ++digits) {
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        copy[i++] = 'e';
        i += i < t.size() && (t[i] == '+' || t[i] == '-') ? 1 : 0;
        size_t exponent = 0;
        for (; i < t.size() && IsAsciiDigit(t[i]); ++i, ++exponent) {
        }
        if (exponent == 0) {
            return false;
        }
    }
    return i == t.size() && std::isfinite(std::strtod(copy.c_str(), nullptr));
}

// Money's text: a currency symbol and a sign, each optional, in either order (blanks may
// follow the symbol), then digits and thousands commas, then a point and digits; any part may
// be missing, so that a lone sign, point, comma or symbol is money's zero. `value` is the
// number written, whatever its size.
bool ReadMoneyText(std::string_view t, double& value, std::string* written, bool* minus) {
    size_t i = 0;
    bool sign = false, currency = false, negative = false;
    while (i < t.size() && !(sign && currency)) {
        if (!sign && (t[i] == '+' || t[i] == '-')) {
            sign = true;
            negative = t[i++] == '-';
            continue;
        }
        size_t next = i;
        if (!currency && IsCurrencySymbol(TextOrder::ReadCharacter(t, next))) {
            currency = true;
            for (i = next; i < t.size() && t[i] == ' '; ++i) {
            }
            continue;
        }
        break;
    }
    std::string digits;
    for (; i < t.size() && (IsAsciiDigit(t[i]) || t[i] == ','); ++i) {
        if (t[i] != ',') {
            digits += t[i];
        }
    }
    if (i < t.size() && t[i] == '.') {
        digits += '.';
        for (++i; i < t.size() && IsAsciiDigit(t[i]); ++i) {
            digits += t[i];
        }
    }
    if (i != t.size()) {
        return false;
    }
    value = std::strtod(digits.c_str(), nullptr);
    value = negative ? -value : value;
    if (written) {
        *written = std::move(digits);
    }
    if (minus) {
        *minus = negative;
    }
    return true;
}

// Money's text within money's range.
bool IsMoneyText(std::string_view t) {
    double value = 0;
    std::string digits;
    bool negative = false;
    return ReadMoneyText(t, value, &digits, &negative) && MoneyDigitsFit(digits, negative, false);
}

// ISNUMERIC: whether the text converts to one of the number types, blanks around it allowed;
// blanks alone are no number.
bool IsNumericText(std::string_view text) {
    const std::string_view t = Trimmed(text);
    return !t.empty() && (IsFloatText(t) || IsMoneyText(t));
}

SqlValue FnIsNumeric(FunctionContext&, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.IsNumber()) {
        return SqlValue::Int(1);
    }
    return SqlValue::Int(v.kind == SqlValue::Kind::Text && IsNumericText(v.s) ? 1 : 0);
}

// ---- texts ----

// LEN: characters without the trailing blanks.
SqlValue FnLen(FunctionContext&, const SqlValue* args, int) {
    if (args[0].IsNull()) {
        return args[0];
    }
    TextArg text(args[0]);
    std::string_view s = text.View();
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') {
        --e;
    }
    return SqlValue::Int(static_cast<int64_t>(SqlText::CharCount(s.substr(0, e))));
}

// The first place from byte `from` on where `hay` holds `needle`, its characters compared as
// the collation's = does (letters of any script alike in either case): the byte where it
// starts, `end` set past it; npos when it is nowhere or `needle` is empty. The place found may
// take other bytes than `needle` has where a letter's cases are written in different bytes.
size_t FindCollated(std::string_view hay, std::string_view needle, size_t from, size_t& end) {
    if (needle.empty()) {
        return std::string_view::npos;
    }
    uint32_t small[32];
    std::vector<uint32_t> large;
    uint32_t* lowered = small;
    if (needle.size() > std::size(small)) {
        large.resize(needle.size());
        lowered = large.data();
    }
    size_t count = 0;
    for (size_t i = 0; i < needle.size();) {
        lowered[count++] = TextOrder::LowerLetter(TextOrder::ReadCharacter(needle, i));
    }
    for (size_t start = from; start < hay.size();) {
        size_t at = start;
        size_t matched = 0;
        while (matched < count && at < hay.size() &&
               TextOrder::LowerLetter(TextOrder::ReadCharacter(hay, at)) == lowered[matched]) {
            ++matched;
        }
        if (matched == count) {
            end = at;
            return start;
        }
        TextOrder::ReadCharacter(hay, start);
    }
    return std::string_view::npos;
}

// t_charindex(needle, hay[, start]): 1-based character position, 0 when absent.
SqlValue FnCharIndex(FunctionContext&, const SqlValue* args, int argc) {
    if (args[0].IsNull() || args[1].IsNull() || (argc > 2 && args[2].IsNull())) {
        return SqlValue::Null();
    }
    TextArg needle(args[0]);
    TextArg hayText(args[1]);
    std::string_view hay = hayText.View();
    int64_t start = argc > 2 ? BigintArg(args[2]) : 1;
    if (start < 1) {
        start = 1;
    }
    size_t from = SqlText::ByteOffset(hay, static_cast<size_t>(start - 1));
    size_t end = 0;
    size_t pos = FindCollated(hay, needle.View(), from, end);
    if (pos == std::string_view::npos) {
        return SqlValue::Int(0);
    }
    return SqlValue::Int(static_cast<int64_t>(SqlText::CharCount(hay.substr(0, pos))) + 1);
}

SqlValue FnLeft(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull() || args[1].IsNull()) {
        return SqlValue::Null();
    }
    int64_t n = BigintArg(args[1]);
    if (n < 0) {
        RaiseSql(536, "Invalid length parameter passed to the left function.");
    }
    TextArg text(args[0]);
    std::string_view s = text.View();
    return text.Result(ctx, s.substr(0, SqlText::ByteOffset(s, static_cast<size_t>(n))));
}

SqlValue FnRight(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull() || args[1].IsNull()) {
        return SqlValue::Null();
    }
    int64_t n = BigintArg(args[1]);
    if (n < 0) {
        RaiseSql(536, "Invalid length parameter passed to the right function.");
    }
    TextArg text(args[0]);
    std::string_view s = text.View();
    size_t count = SqlText::CharCount(s);
    size_t skip = count > static_cast<size_t>(n) ? count - static_cast<size_t>(n) : 0;
    return text.Result(ctx, s.substr(SqlText::ByteOffset(s, skip)));
}

// t_substring(text, start, length), 1-based; a start before 1 shortens the part.
SqlValue FnSubstring(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull() || args[1].IsNull() || args[2].IsNull()) {
        return SqlValue::Null();
    }
    int64_t start = BigintArg(args[1]);
    int64_t length = BigintArg(args[2]);
    if (length < 0) {
        RaiseSql(537, "Invalid length parameter passed to the substring function.");
    }
    // exclusive, 1-based; past bigint's largest value it is the end of any text
    int64_t end = start > INT64_MAX - length ? INT64_MAX : start + length;
    if (start < 1) {
        start = 1;
    }
    if (end <= start) {
        return SqlValue::Text("");
    }
    TextArg text(args[0]);
    std::string_view s = text.View();
    size_t b = SqlText::ByteOffset(s, static_cast<size_t>(start - 1));
    size_t e = SqlText::ByteOffset(s, static_cast<size_t>(end - 1));
    return text.Result(ctx, s.substr(b, e - b));
}

// The first `limit` characters of a UTF-8 text.
std::string_view FirstCharacters(std::string_view text, int64_t limit) {
    int64_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == limit) {
            return text.substr(0, i);
        }
    }
    return text;
}

// t_replace(text, find, replacement[, limit]): REPLACE, finding as the collation compares, its
// result cut at `limit` characters where one is given.
SqlValue FnReplace(FunctionContext& ctx, const SqlValue* args, int argc) {
    if (args[0].IsNull() || args[1].IsNull() || args[2].IsNull()) {
        return SqlValue::Null();
    }
    if (argc > 3) {
        const SqlValue whole = FnReplace(ctx, args, 3);
        const std::string_view s = whole.s;
        return SqlValue::Text(FirstCharacters(s, Int64Of(args[3])));
    }
    TextArg text(args[0]);
    TextArg findText(args[1]);
    TextArg replacement(args[2]);
    std::string_view input = text.View();
    std::string_view find = findText.View();
    size_t end = 0;
    size_t pos = FindCollated(input, find, 0, end); // npos for an empty `find`
    if (pos == std::string_view::npos) {
        return text.Result(ctx, input);
    }
    std::string out;
    size_t i = 0;
    while (pos != std::string_view::npos) {
        out += input.substr(i, pos - i);
        out += replacement.View();
        i = end;
        pos = FindCollated(input, find, i, end);
    }
    out += input.substr(i);
    return SqlValue::Text(ctx.Keep(std::move(out)));
}

// REPLICATE(text, n [, limit]): cut at `limit` characters, 8000 unless the text is of a max
// type. A max text longer than SQLite holds (10^9 bytes, short of SQL Server's 2 GB) raises
// SQL Server's error for a text past its limit, before anything is built.
SqlValue FnReplicate(FunctionContext& ctx, const SqlValue* args, int argc) {
    if (args[0].IsNull() || args[1].IsNull()) {
        return SqlValue::Null();
    }
    int64_t n = BigintArg(args[1]);
    if (n < 0) {
        return SqlValue::Null();
    }
    const int64_t limit = std::max<int64_t>(0, argc > 2 ? Int64Of(args[2]) : 8000);
    TextArg unitText(args[0]);
    std::string_view unit = unitText.View();
    std::string out;
    if (unit.empty()) { // an empty unit repeated is empty, however often
        return SqlValue::Text(ctx.Keep(std::move(out)));
    }
    const int64_t unitLength = static_cast<int64_t>(SqlText::CharCount(unit));
    const int64_t whole = std::min(n, limit / unitLength);
    if (limit > 8000 && static_cast<double>(n) * static_cast<double>(unit.size()) > 1e9) {
        RaiseSql(7119, "Attempting to grow LOB beyond maximum allowed size of 2147483647 bytes.");
    }
    out.reserve(static_cast<size_t>(whole) * unit.size() + unit.size());
    for (int64_t i = 0; i < whole; ++i) {
        out += unit;
    }
    if (whole < n) {
        out += FirstCharacters(unit, limit - whole * unitLength);
    }
    return SqlValue::Text(ctx.Keep(std::move(out)));
}

// SPACE gives at most 8000 blanks, however many are asked for.
SqlValue FnSpace(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull()) {
        return args[0];
    }
    int64_t n = BigintArg(args[0]);
    if (n < 0) {
        return SqlValue::Null();
    }
    return SqlValue::Text(ctx.Keep(std::string(static_cast<size_t>(std::min<int64_t>(n, 8000)), ' ')));
}

// UPPER and LOWER for every letter, in place of SQLite's, which change ASCII letters only.
SqlValue FnUpper(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull()) {
        return args[0];
    }
    TextArg text(args[0]);
    return SqlValue::Text(ctx.Keep(SqlFunctions::ChangeCase(text.View(), true)));
}

SqlValue FnLower(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull()) {
        return args[0];
    }
    TextArg text(args[0]);
    return SqlValue::Text(ctx.Keep(SqlFunctions::ChangeCase(text.View(), false)));
}

// t_like(text, pattern[, escape[, blanks]]): SQL Server's LIKE under the TSQL collation; with
// blanks 1 (Unicode data) the value's trailing blanks count.
SqlValue FnLike(FunctionContext&, const SqlValue* args, int argc) {
    if (args[0].IsNull() || args[1].IsNull()) {
        return SqlValue::Null();
    }
    uint32_t escape = LikePattern::kNoEscape;
    if (argc > 2 && !args[2].IsNull()) {
        TextArg e(args[2]);
        escape = LikePattern::EscapeOf(e.View());
    }
    TextArg text(args[0]);
    TextArg pattern(args[1]);
    const bool blanksCount = argc > 3 && IntOf(args[3]) != 0;
    return SqlValue::Int(
        LikePattern::Matches(text.View(), pattern.View(), escape, blanksCount) ? 1 : 0);
}

// SQLite's like(pattern, text[, escape]), which its LIKE operator calls: the same match as
// t_like, so that the LIKE the emitter leaves to SQLite ignores the value's trailing blanks too.
SqlValue FnSqliteLike(FunctionContext& ctx, const SqlValue* args, int argc) {
    const SqlValue swapped[3] = {args[1], args[0], argc > 2 ? args[2] : SqlValue::Null()};
    return FnLike(ctx, swapped, argc);
}

// ---- catalog ----

// 'tempdb..#t', N'[dbo].[name]', 'dbo.name': the last part, brackets removed.
std::string ObjectNameOf(std::string_view text) {
    std::string name;
    bool inBracket = false;
    for (char c : Trimmed(text)) {
        if (c == '[') {
            inBracket = true;
        } else if (c == ']') {
            inBracket = false;
        } else if (c == '.' && !inBracket) {
            name.clear();
        } else {
            name += c;
        }
    }
    return name;
}

// OBJECT_ID: a #temp table only by its # name.
SqlValue FnObjectId(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull()) {
        return args[0];
    }
    TextArg text(args[0]);
    std::string name = ObjectNameOf(text.View());
    const TableInfo* info = ctx.State().catalog->Find(name);
    if (!info || (name[0] != '#' && info->temp)) {
        return SqlValue::Null();
    }
    return SqlValue::Int(info->id);
}

SqlValue FnObjectProperty(FunctionContext& ctx, const SqlValue* args, int) {
    if (args[0].IsNull() || args[1].IsNull()) {
        return SqlValue::Null();
    }
    TextArg prop(args[1]);
    const TableInfo* info = ctx.State().catalog->FindById(Int64Of(args[0]));
    if (!info) {
        return SqlValue::Null();
    }
    if (EqualsLower(prop.View(), "isusertable") || EqualsLower(prop.View(), "istable")) {
        return SqlValue::Int(info->view ? 0 : 1);
    }
    if (EqualsLower(prop.View(), "isview")) {
        return SqlValue::Int(info->view ? 1 : 0);
    }
    return SqlValue::Null();
}

// t_err(number): raises that error; 512 is a subquery's second row.
SqlValue FnError(FunctionContext&, const SqlValue* args, int) {
    int n = IntOf(args[0]);
    if (n == 512) {
        RaiseSql(512,
                 "Subquery returned more than 1 value. This is not permitted when the subquery "
                 "follows =, !=, <, <= , >, >= or when the subquery is used as an expression.");
    }
    RaiseSql(n, "Error " + std::to_string(n) + ".");
}

// t_top(count): a TOP count, which SQL Server refuses when NULL or negative.
SqlValue FnTop(FunctionContext&, const SqlValue* args, int) {
    const SqlValue& v = args[0];
    if (v.kind == SqlValue::Kind::Null) {
        RaiseSql(1060, "The number of rows provided for a TOP or FETCH clauses row count "
                       "parameter must be an integer.");
    }
    const int64_t n = Int64Of(v);
    if (n < 0) {
        RaiseSql(1014, "A TOP N or FETCH rows count value may not be negative.");
    }
    return SqlValue::Int(n);
}

// t_ident(table): the table's next identity value.
SqlValue FnIdentity(FunctionContext& ctx, const SqlValue* args, int) {
    TextArg table(args[0]);
    IdentityCounter& c = ctx.State().identities[LowerAscii(table.View())];
    // A decimal's value has at most its precision's digits (past 18 digits, bigint's range
    // is the counter's).
    bool fits = !c.exhausted;
    if (fits && c.digits > 0 && c.digits < 19) {
        int64_t limit = 1;
        for (int i = 0; i < c.digits; ++i) {
            limit *= 10;
        }
        fits = c.next > -limit && c.next < limit;
    } else if (fits && c.digits == 0) {
        fits = FitsInteger(c.next, c.bits);
    }
    if (!fits) {
        RaiseSql(8115, std::string("Arithmetic overflow error converting IDENTITY to data type ") +
                           (c.digits > 0 ? "numeric" : IntegerTypeName(c.bits)) + ".");
    }
    int64_t next = c.next;
    c.exhausted = __builtin_add_overflow(c.next, c.step, &c.next);
    return SqlValue::Int(next);
}

// ---- SQLite ----

// An argument as its storage class says; a blob is read as the text of its bytes.
SqlValue FromSqlite(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return SqlValue::Int(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return SqlValue::Real(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const unsigned char* t = sqlite3_value_text(v);
        return SqlValue::Text(std::string_view(t ? reinterpret_cast<const char*>(t) : "",
                                               static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    case SQLITE_BLOB: {
        const void* b = sqlite3_value_blob(v);
        return SqlValue::Text(std::string_view(b ? static_cast<const char*>(b) : "",
                                               static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    default:
        return SqlValue::Null();
    }
}

void SetResult(sqlite3_context* ctx, const SqlValue& r) {
    switch (r.kind) {
    case SqlValue::Kind::Integer:
        sqlite3_result_int64(ctx, r.i);
        break;
    case SqlValue::Kind::Real:
        sqlite3_result_double(ctx, r.r);
        break;
    case SqlValue::Kind::Text:
        // An empty view may have no bytes at all; SQLite would take that for null.
        sqlite3_result_text(ctx, r.s.data() ? r.s.data() : "", static_cast<int>(r.s.size()),
                            SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_result_null(ctx);
    }
}

constexpr int kMaxArgs = 6;
// The arguments a function of any number of them (t_calc) takes at most: as many as SQLite
// passes to a function.
constexpr int kMaxVariadicArgs = 127;

// The SQLite face of a native function: arguments in, result or error out. The session state
// is the function's user data.
template <NativeFunction F, int N = kMaxArgs>
void CallFromSqlite(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc > N) {
        sqlite3_result_error(ctx, "too many arguments", -1);
        return;
    }
    // Only the values passed are made: a function of many arguments is called with few.
    alignas(SqlValue) unsigned char storage[sizeof(SqlValue) * N];
    SqlValue* const args = reinterpret_cast<SqlValue*>(storage);
    for (int i = 0; i < argc; ++i) {
        new (&args[i]) SqlValue(FromSqlite(argv[i]));
    }
    FunctionContext context(static_cast<SessionState*>(sqlite3_user_data(ctx)));
    try {
        SetResult(ctx, F(context, args, argc));
    } catch (const AutomationError& e) {
        std::string m = SqlFunctions::EncodeError(e.Number(), e.Description());
        sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
    }
}

struct Definition {
    const char* name;
    int argc;
    NativeFunction native;
    void (*sqlite)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

template <NativeFunction F>
constexpr Definition Define(const char* name, int argc, bool deterministic) {
    return {name, argc, F, CallFromSqlite<F>, deterministic};
}

// A function of one or more arguments, up to kMaxVariadicArgs (argc -1, as SQLite has it).
template <NativeFunction F>
constexpr Definition DefineVariadic(const char* name) {
    return {name, -1, F, CallFromSqlite<F, kMaxVariadicArgs>, false};
}

// Conversions, and functions that raise (POWER), are not marked deterministic: SQLite would
// evaluate a constant call once up front, raising its error even where the row or branch never
// uses it.
constexpr Definition kFunctions[] = {
    DefineVariadic<FnCalc>("t_calc"),
    Define<FnInt>("t_int", 1, false),
    Define<FnInt>("t_int", 2, false),
    Define<FnBit>("t_bit", 1, false),
    Define<FnNum>("t_num", 1, false),
    Define<FnFlt>("t_flt", 1, false),
    Define<FnReal>("t_real", 2, false),
    Define<FnDays>("t_days", 2, false),
    Define<FnDec>("t_dec", 2, false),
    Define<FnDec>("t_dec", 4, false),
    Define<FnRescale>("t_rescale", 2, false),
    Define<FnRescale>("t_rescale", 4, false),
    Define<FnMoney>("t_mny", 2, false),
    Define<FnMoney>("t_mny", 3, false),
    Define<FnCk>("t_ck", 2, false),
    Define<FnCk>("t_ck", 3, false),
    Define<FnFck>("t_fck", 1, false),
    Define<FnStr>("t_str", 2, false),
    Define<FnStr>("t_str", 3, false),
    Define<FnStr>("t_str", 4, false),
    Define<FnStr>("t_str", 6, false),
    Define<FnMoneyStr>("t_mstr", 3, false),
    Define<FnPad>("t_pad", 2, true),
    Define<FnDate>("t_date", 1, false),
    Define<FnDate>("t_date", 2, false),
    // A date column's value in the stored form, where the table holds dates in other forms.
    Define<FnDateForm>("t_dateform", 1, false),
    // A column of the database file read as a value, and inside a condition; the session
    // registers them anew, telling a blob from a text.
    Define<FnStoredRead>("t_v", 4, false),
    Define<FnStoredRead>("t_vw", 4, false),
    Define<FnDateStr>("t_datestr", 2, true),
    Define<FnDateStr>("t_datestr", 3, true),
    Define<FnAdd>("t_add", 2, true),
    Define<FnMck>("t_mck", 2, true),
    Define<FnMck>("t_mck", 3, true),
    Define<FnDateAdd>("t_dateadd", 3, true),
    Define<FnDateOp>("t_dateop", 3, false),
    Define<FnDateDiff>("t_datediff", 3, true),
    Define<FnDatePart>("t_datepart", 2, false),
    Define<FnGetDate>("t_getdate", 0, false),
    Define<FnRound>("t_round", 2, true),
    Define<FnRound>("t_round", 3, true),
    Define<FnFloor>("t_floor", 1, true),
    Define<FnCeiling>("t_ceiling", 1, true),
    Define<FnSign>("t_sign", 1, true),
    Define<FnPower>("t_power", 2, false),
    Define<FnStrFn>("t_strfn", 1, true),
    Define<FnStrFn>("t_strfn", 2, true),
    Define<FnStrFn>("t_strfn", 3, true),
    Define<FnIsNumeric>("t_isnumeric", 1, true),
    Define<FnLen>("t_len", 1, true),
    Define<FnCharIndex>("t_charindex", 2, true),
    Define<FnCharIndex>("t_charindex", 3, true),
    Define<FnLeft>("t_left", 2, true),
    Define<FnRight>("t_right", 2, true),
    Define<FnSubstring>("t_substring", 3, true),
    Define<FnReplace>("t_replace", 3, true),
    Define<FnReplace>("t_replace", 4, true),
    Define<FnReplicate>("t_replicate", 2, true),
    Define<FnReplicate>("t_replicate", 3, true),
    Define<FnSpace>("t_space", 1, true),
    Define<FnUpper>("upper", 1, true),
    Define<FnLower>("lower", 1, true),
    Define<FnLike>("t_like", 2, true),
    Define<FnLike>("t_like", 3, true),
    Define<FnLike>("t_like", 4, true),
    Define<FnObjectId>("t_object_id", 1, false),
    Define<FnObjectProperty>("t_objectproperty", 2, false),
    Define<FnError>("t_err", 1, false),
    Define<FnIdentity>("t_ident", 1, false),
    Define<FnTop>("t_top", 1, false),
};

constexpr bool ArgumentsFit() {
    for (const Definition& d : kFunctions) {
        if (d.argc > kMaxArgs) {
            return false;
        }
    }
    return true;
}
static_assert(ArgumentsFit(), "CallFromSqlite holds at most kMaxArgs arguments");

// SQLite's round(x, digits), argument for argument, with the value rounded by the native
// engine's copy of SQLite's arithmetic: SQLite's own goes through a formatted print and a
// parse, and the emitted decimal arithmetic rounds nearly every figure it computes.
void SqliteRound(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        return; // NULL
    }
    const int digits = std::clamp(sqlite3_value_int(argv[1]), 0, 30);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        return;
    }
    sqlite3_result_double(ctx, native::ExprEvaluator::Round(sqlite3_value_double(argv[0]), digits));
}

int Collate(void*, int na, const void* a, int nb, const void* b) {
    return SqlFunctions::CompareText(static_cast<const char*>(a), na, static_cast<const char*>(b),
                                     nb);
}

} // namespace

uint32_t SqlFunctions::LowerLetter(uint32_t cp) {
    return TextOrder::LowerLetter(cp);
}

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string SqlFunctions::ChangeCase(std::string_view text, bool upper) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n;) {
        if (s[i] < 0x80) {
            const char c = static_cast<char>(s[i++]);
            out += upper ? (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c)
                         : (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
            continue;
        }
        const int at = i;
        const uint32_t cp = TextOrder::DecodeUtf8(s, n, i);
        if (cp >= 0xD800 && cp < 0xE000) {
            out += static_cast<char>(s[at]); // a byte that is no UTF-8 stays as it is
            continue;
        }
        AppendUtf8(out, upper ? TextOrder::UpperLetter(cp) : TextOrder::LowerLetter(cp));
    }
    return out;
}

int SqlFunctions::CompareText(const char* a, int na, const char* b, int nb) {
    return TextOrder::Compare(a, na, b, nb);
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

NativeFunction SqlFunctions::FindNative(std::string_view name, int argc) {
    for (const Definition& d : kFunctions) {
        const bool takes = d.argc == argc || (d.argc < 0 && argc >= 1 && argc <= kMaxVariadicArgs);
        if (takes && name == d.name) {
            return d.native;
        }
    }
    return nullptr;
}

void SqlFunctions::CheckDateStyle(int style) {
    const bool valid = (style >= 0 && style <= 14) || (style >= 20 && style <= 25) ||
                       (style >= 100 && style <= 114) || style == 120 || style == 121 ||
                       style == 126 || style == 127 || style == 130 || style == 131;
    if (!valid) {
        RaiseSql(281, std::to_string(style) + " is not a valid style number when converting from "
                                              "datetime to a character string.");
    }
    if (style == 130 || style == 131) {
        // The Hijri calendar's styles: no text of them is made here.
        RaiseSql(9809, "The style " + std::to_string(style) +
                           " is not supported for conversions from datetime to varchar.");
    }
}

void SqlFunctions::CheckMoneyStyle(int style) {
    if (style != 0 && style != 1 && style != 2 && style != 126) {
        RaiseSql(281, std::to_string(style) + " is not a valid style number when converting from "
                                              "money to a character string.");
    }
}

bool SqlFunctions::IsCalc(NativeFunction function) {
    return function == FnCalc;
}

bool SqlFunctions::CalcMayRaise(std::string_view program) {
    return program.find_first_of("/%qmckfdg") != std::string_view::npos;
}

bool SqlFunctions::OnlyReadsArguments(NativeFunction function) {
    return function != FnGetDate && function != FnObjectId && function != FnObjectProperty &&
           function != FnError && function != FnIdentity;
}

void SqlFunctions::Register(sqlite3* db, SessionState* state) {
    for (const Definition& d : kFunctions) {
        int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, d.name, d.argc, flags, state, d.sqlite, nullptr, nullptr,
                                   nullptr);
    }
    sqlite3_create_function_v2(db, "round", 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               SqliteRound, nullptr, nullptr, nullptr);
    for (int argc : {2, 3}) {
        sqlite3_create_function_v2(db, "like", argc,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, state,
                                   CallFromSqlite<FnSqliteLike>, nullptr, nullptr, nullptr);
    }
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, Collate, nullptr);
}

} // namespace tsql
