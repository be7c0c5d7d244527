/*
 * Implements Variant's conversions and the helpers around them: number parsing and formatting,
 * banker's rounding, date serials and their text, and ASCII case folding. Conversions dispatch
 * with std::visit over the held alternative. Objects are first reduced to their default member's
 * value, and failures go through RaiseError with the runtime's error numbers. Dates are serial
 * days counted from 1899-12-30; they are converted to and from civil dates through day counts
 * since 1970-01-01 shifted by kEpochOffset. Several formatters write into fixed 32-byte buffers by
 * hand because they run for every cell of large results, and the std::string overloads wrap them.
 */
#include "platform/automation/Variant.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/DispatchObject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>

// Civil dates (proleptic Gregorian) as days since 1970-01-01, shared with the T-SQL runner.
long long DaysFromCivil(long long y, int month, int day) {
    const auto m = static_cast<unsigned>(month);
    const auto d = static_cast<unsigned>(day);
    // Years are counted from March, which puts February and any leap day at the end of a shifted
    // year. January and February therefore belong to the previous year.
    y -= m <= 2;
    // This is floor division for negative years. Each 400-year Gregorian cycle has the same 146097
    // days, so an era is a fixed block of days.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // This is the day of the shifted year, with March as month 0 and February as 11. (153*mp+2)/5
    // gives the days before month mp; for example, mp=1 (April) gives 155/5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves the count so that 1970-01-01 gives 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    // This is the inverse of DaysFromCivil: shift back to March-based years, split into era and
    // day of era, then into year of era (0..399) and day of year.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections for the cycle's leap days make this quotient the year within the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp values 10 and 11 are January and February, which belong to the following civil year;
    // hence y + (m <= 2) below.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the Gregorian leap rule: a year divisible by 100 but not by 400 has 28 days in
    // February. m must be 1..12, since it indexes days directly.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) {
        return 29;
    }
    return days[m - 1];
}

namespace {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const long long kEpochOffset = DaysFromCivil(1899, 12, 30); // serial 0 in days since 1970

// Parses a whole text as a number (blanks around allowed; "&H" hex and "&O" octal).
bool ParseNumber(std::string_view text, double& out) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) {
        ++b;
    }
    while (e > b && IsBlank(text[e - 1])) {
        --e;
    }
    // Empty or all-blank text is not a number.
    if (b == e) {
        return false;
    }
    std::string_view t = text.substr(b, e - b);
    // A hex or octal prefix needs at least one digit after it, and from_chars must consume every
    // remaining character, so "&H1G" fails.
    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
        const int base = (t[1] == 'H' || t[1] == 'h') ? 16 : 8;
        long long v = 0;
        auto [p, ec] = std::from_chars(t.data() + 2, t.data() + t.size(), v, base);
        if (ec != std::errc() || p != t.data() + t.size()) {
            return false;
        }
        out = static_cast<double>(v);
        return true;
    }
    std::string s(t);
    if (s[0] == '+') {
        s.erase(0, 1);
    }
    // from_chars does not take a leading '+' nor "inf"/"nan" spellings we must refuse.
    for (char c : s) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' ||
              c == 'E' || c == '+')) {
            return false;
        }
    }
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // An out-of-range result sets an error code, so "1e400" is not numeric.
    if (ec != std::errc() || p != s.data() + s.size()) {
        return false;
    }
    out = v;
    return true;
}

// The value is rounded first and the range checked after. So 32767.4 becomes 32767 and fits an
// Integer, while 32767.5 rounds to the even 32768 and overflows. The negated test also sends NaN
// to Overflow.
double CheckedRound(double value, double lo, double hi) {
    const double r = RoundHalfEven(value);
    if (!(r >= lo && r <= hi)) {
        RaiseError(ErrorNumber::Overflow);
    }
    return r;
}

} // namespace

Variant Variant::Null() {
    Variant v;
    v.m_value = NullTag{};
    return v;
}

Variant Variant::FromDate(double serial) {
    Variant v;
    v.m_value = DateValue{serial};
    return v;
}

void Variant::RaiseOverflow() {
    RaiseError(ErrorNumber::Overflow);
}

VarType Variant::Type() const {
    static const VarType kinds[] = {VarType::Empty,   VarType::Null,   VarType::Boolean,
                                    VarType::Integer, VarType::Long,   VarType::Double,
                                    VarType::Date,    VarType::String, VarType::Object};
    // The table follows the order of the alternatives in m_value, so adding or reordering an
    // alternative needs the same change here.
    return kinds[m_value.index()];
}

bool Variant::IsNothing() const {
    auto p = std::get_if<ObjectRef>(&m_value);
    // This is true only for an object reference holding no object; a value of any other kind is
    // not Nothing.
    return p && !*p;
}

bool Variant::IsNumeric() const {
    switch (Type()) {
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Date:
        return true;
    default:
        return false;
    }
}

namespace {
// The default member's value of an object (used when an object is converted to a value).
Variant DefaultValue(const ObjectRef& obj) {
    if (!obj) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    if (obj->DefaultMember().empty()) {
        RaiseError(ErrorNumber::TypeMismatch);
    }
    VariantArgs none;
    // The default member is invoked with an empty name and no arguments, as a property get.
    Variant v = obj->Invoke(std::string(), CallKind::PropertyGet, none);
    // A default member that yields another object is refused rather than followed, so the lookup
    // goes only one level deep.
    if (v.IsObject()) {
        RaiseError(ErrorNumber::TypeMismatch);
    }
    return v;
}
} // namespace

std::string Variant::ToString() const {
    return std::visit(
        Overloaded{
            [](std::monostate) -> std::string { return {}; },
            [](NullTag) -> std::string { RaiseError(ErrorNumber::InvalidUseOfNull); },
            [](bool b) -> std::string { return b ? "True" : "False"; },
            [](int16_t i) -> std::string { return std::to_string(i); },
            [](int32_t i) -> std::string { return std::to_string(i); },
            [](double d) -> std::string { return FormatDouble(d); },
            [](DateValue d) -> std::string { return FormatDateTime(d.serial); },
            [](const std::string& s) -> std::string { return s; },
            [](const ObjectRef& o) -> std::string { return DefaultValue(o).ToString(); },
        },
        m_value);
}

double Variant::ToDouble() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> double { return 0; },
                          [](NullTag) -> double { RaiseError(ErrorNumber::InvalidUseOfNull); },
                          [](bool b) -> double { return b ? -1 : 0; },
                          [](int16_t i) -> double { return i; },
                          [](int32_t i) -> double { return i; },
                          [](double d) -> double { return d; },
                          [](DateValue d) -> double { return d.serial; },
                          [](const std::string& s) -> double {
                              double v = 0;
                              // Text is read with ParseNumber, so "&H10" gives 16 and " 12 " gives
                              // 12, while "12abc" raises 13. Val, by contrast, would return 12.
                              if (!ParseNumber(s, v)) {
                                  RaiseError(ErrorNumber::TypeMismatch);
                              }
                              return v;
                          },
                          [](const ObjectRef& o) -> double { return DefaultValue(o).ToDouble(); },
                      },
                      m_value);
}

int32_t Variant::ToLong() const {
    if (auto p = std::get_if<int32_t>(&m_value)) {
        return *p;
    }
    return static_cast<int32_t>(CheckedRound(ToDouble(), INT32_MIN, INT32_MAX));
}

int16_t Variant::ToInteger() const {
    if (auto p = std::get_if<int16_t>(&m_value)) {
        return *p;
    }
    // The same path as ToLong is used, checked against the 16-bit range.
    return static_cast<int16_t>(CheckedRound(ToDouble(), INT16_MIN, INT16_MAX));
}

bool Variant::ToBoolean() const {
    if (auto p = std::get_if<bool>(&m_value)) {
        return *p;
    }
    if (auto s = std::get_if<std::string>(&m_value)) {
        const std::string t = TrimText(*s);
        if (EqualsNoCase(t, "True")) {
            return true;
        }
        if (EqualsNoCase(t, "False")) {
            return false;
        }
    }
    return ToDouble() != 0;
}

double Variant::ToDate() const {
    if (auto p = std::get_if<DateValue>(&m_value)) {
        return p->serial;
    }
    // Text must be in a date form or raise 13, so numeric text such as "45000" is not taken as a
    // serial. Other kinds use their number as the serial.
    if (auto s = std::get_if<std::string>(&m_value)) {
        double serial = 0;
        if (TryParseDate(*s, serial)) {
            return serial;
        }
        RaiseError(ErrorNumber::TypeMismatch);
    }
    return ToDouble();
}

ObjectRef Variant::ToObject() const {
    if (auto p = std::get_if<ObjectRef>(&m_value)) {
        return *p;
    }
    RaiseError(ErrorNumber::ObjectRequired);
}

std::string Variant::DebugString() const {
    return std::visit(
        Overloaded{
            [](std::monostate) -> std::string { return "Empty"; },
            [](NullTag) -> std::string { return "Null"; },
            [](bool b) -> std::string { return b ? "True" : "False"; },
            [](int16_t i) -> std::string { return std::to_string(i) + "%"; },
            [](int32_t i) -> std::string { return std::to_string(i) + "&"; },
            [](double d) -> std::string { return FormatDouble(d) + "#"; },
            [](DateValue d) -> std::string { return "#" + FormatDateTime(d.serial) + "#"; },
            [](const std::string& s) -> std::string { return "\"" + s + "\""; },
            [](const ObjectRef& o) -> std::string {
                // An object prints as its class name, and its default member is never invoked, so
                // this never raises.
                return o ? "<" + o->ClassName() + ">" : "Nothing";
            },
        },
        m_value);
}

bool Variant::operator==(const Variant& other) const {
    const VarType a = Type(), b = other.Type();
    // Numeric kinds compare by value across types first: Integer 1 equals Long 1 and Double 1,
    // True equals -1, and a Date equals its serial as a Double.
    if (IsNumeric() && other.IsNumeric()) {
        return ToDouble() == other.ToDouble();
    }
    if (a != b) {
        return false;
    }
    switch (a) {
    case VarType::Empty:
    case VarType::Null:
        return true;
    case VarType::String:
        return std::get<std::string>(m_value) == std::get<std::string>(other.m_value);
    case VarType::Object:
        return std::get<ObjectRef>(m_value) == std::get<ObjectRef>(other.m_value);
    default:
        return false;
    }
}

void PrintTo(const Variant& value, std::ostream* os) {
    *os << value.DebugString();
}

double RoundHalfEven(double value) {
    return std::nearbyint(value); // the default rounding mode rounds ties to even
}

double RoundDecimal(double value, int digits) {
    // NaN and infinities pass through unchanged, and a negative digit count is treated as 0.
    if (!std::isfinite(value)) {
        return value;
    }
    if (digits < 0) {
        digits = 0;
    }
    // Round the shortest decimal text of the value, so 2.675 is treated as written. Fixed
    // buffers only: producers round every decimal cell of large results through here.
    char buf[400];
    // Fixed notation without a precision gives the shortest digits that read back to the same
    // double, not its full binary expansion.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) {
        // If the text does not fit the buffer, the value is returned unrounded.
        return value;
    }
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    const char* dot = std::find(p, static_cast<const char*>(end), '.');
    const int fracLen = dot == end ? 0 : static_cast<int>(end - dot - 1);
    // When the value has no more fraction digits than asked, nothing needs rounding; for example,
    // 1.5 to 2 places stays 1.5.
    if (fracLen <= digits) {
        return value;
    }
    // kept: the integer digits and `digits` fraction digits, without the point.
    char kept[420];
    int n = 0;
    kept[n++] = '0'; // room for a carry
    for (const char* q = p; q < dot; ++q) {
        kept[n++] = *q;
    }
    for (int i = 0; i < digits; ++i) {
        kept[n++] = dot[1 + i];
    }
    // rest points at the first dropped digit, which exists because fracLen > digits.
    const char* rest = dot + 1 + digits;
    bool up = false;
    // A digit above 5 rounds up. Exactly 5 rounds up only if any later digit is nonzero or the
    // last kept digit is odd. Example: 2.675 to 2 places keeps 0,2,6,7 and sees a lone 5; 7 is
    // odd, so the result is 2.68, while 2.665 gives 2.66. With 0 places, 2.5 gives 2.
    if (*rest > '5') {
        up = true;
    } else if (*rest == '5') {
        bool moreThanHalf = false;
        for (const char* q = rest + 1; q < end; ++q) {
            moreThanHalf = moreThanHalf || *q != '0';
        }
        up = moreThanHalf || ((kept[n - 1] - '0') % 2 == 1);
    }
    if (up) {
        // The carry runs through nines, and the leading '0' absorbs a carry out of the top digit.
        // So 9.96 to 1 place turns 0,9,9 into 1,0,0 and gives 10.0.
        int i = n - 1;
        while (kept[i] == '9') {
            kept[i--] = '0';
        }
        ++kept[i];
    }
    char text[440];
    int t = 0;
    if (negative) {
        text[t++] = '-';
    }
    // intLen counts the carry slot too; the leading zero it may leave is read harmlessly by
    // from_chars.
    const int intLen = n - digits;
    for (int i = 0; i < intLen; ++i) {
        text[t++] = kept[i];
    }
    if (digits > 0) {
        text[t++] = '.';
        for (int i = intLen; i < n; ++i) {
            text[t++] = kept[i];
        }
    }
    double r = 0;
    std::from_chars(text, text + t, r);
    return r == 0 ? 0.0 : r; // no negative zero
}

double Val(std::string_view text) {
    std::string digits;
    size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
    };
    // Unlike ParseNumber, this reads only the leading number and skips blanks inside it. So " 1 2
    // 3abc" gives 123 and "abc" gives 0.
    skip();
    if (i + 1 < text.size() && text[i] == '&') {
        const char k = text[i + 1];
        // A '&' followed by anything other than H or O falls through to decimal parsing. There the
        // '&' stops the number and the result is 0.
        int base = (k == 'H' || k == 'h') ? 16 : (k == 'O' || k == 'o') ? 8 : 0;
        if (base) {
            i += 2;
            long long v = 0;
            for (; i < text.size(); ++i) {
                const char c = text[i];
                if (IsBlank(c)) {
                    continue;
                }
                int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                    : 99;
                // Hex and octal digits are read until the first digit outside the base: "&H1FZ"
                // gives 31 and "&O78" gives 7.
                if (d >= base) {
                    break;
                }
                v = v * base + d;
            }
            return static_cast<double>(v);
        }
    }
    // A sign counts only directly after the leading blanks.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        digits += text[i++];
    }
    bool seenDot = false, seenDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            seenDigit = true;
        } else if (c == '.' && !seenDot) {
            digits += c;
            seenDot = true;
        } else {
            break;
        }
    }
    // Exponent: E or D, optional sign, digits.
    if (seenDigit && i < text.size() &&
        (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::string exp = "e";
        size_t j = i + 1;
        while (j < text.size() && IsBlank(text[j])) {
            ++j;
        }
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
            exp += text[j++];
        }
        bool expDigit = false;
        for (; j < text.size(); ++j) {
            if (IsBlank(text[j])) {
                continue;
            }
            if (!std::isdigit(static_cast<unsigned char>(text[j]))) {
                break;
            }
            exp += text[j];
            expDigit = true;
        }
        if (expDigit) {
            digits += exp;
        }
    }
    if (!seenDigit) {
        return 0;
    }
    // The leading plus is removed because from_chars refuses it.
    if (digits[0] == '+') {
        digits.erase(0, 1);
    }
    double v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return v;
}

bool IsNumericText(std::string_view text) {
    double v = 0;
    return ParseNumber(text, v);
}

namespace {

// The layout of "%.15G" for a normal (not subnormal) value whose shortest round-trip digits
// number at most 15: those digits are then the ones "%.15G" rounds to, since a normal double's
// step is far finer than that of 15 significant digits. Returns 0 when the digits are more
// (the caller rounds them itself).
size_t FormatShortDouble(double value, char (&out)[32]) {
    char sci[32];
    // Scientific notation without a precision yields the shortest round-trip digits, e.g. 0.1
    // gives "1e-01".
    const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    // "d[.ddd]e±XX": the digits without the point, and the exponent.
    char digits[20];
    size_t n = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.') {
            // A sixteenth significant digit means "%.15G" would round, so 0 is returned and the
            // caller's general path does it.
            if (n == 15) {
                return 0;
            }
            digits[n++] = *p;
        }
    }
    while (n > 1 && digits[n - 1] == '0') {
        --n;
    }
    int exponent = 0;
    // p stands at the 'e'; a '+' after it is skipped because from_chars refuses it.
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    char* o = out;
    if (negative) {
        *o++ = '-';
    }
    // This is the switch point of %G with precision 15: scientific when the exponent is below -4
    // or at least 15.
    if (exponent < -4 || exponent >= 15) {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, n - 1);
            o += n - 1;
        }
        *o++ = 'E';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            *o++ = '0';
        }
        o = std::to_chars(o, out + sizeof out, magnitude).ptr;
    } else if (exponent < 0) {
        *o++ = '0';
        *o++ = '.';
        // An exponent of -3 writes two zeros after the point, as in 0.00123.
        for (int k = -1; k > exponent; --k) {
            *o++ = '0';
        }
        std::memcpy(o, digits, n);
        o += n;
    } else {
        // whole is the count of integer digits, padded with zeros past the stored digits. For
        // example, 123.45 has exponent 2, so "123" is written, then ".45".
        const size_t whole = static_cast<size_t>(exponent) + 1;
        for (size_t k = 0; k < whole; ++k) {
            *o++ = k < n ? digits[k] : '0';
        }
        if (n > whole) {
            *o++ = '.';
            std::memcpy(o, digits + whole, n - whole);
            o += n - whole;
        }
    }
    return static_cast<size_t>(o - out);
}

} // namespace

size_t FormatDouble(double value, char (&out)[32]) {
    // Zero, negative zero included, is written as "0".
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    // The bytes of "%.15G": 15 significant digits, trailing zeros dropped, at least two
    // exponent digits as the runtime writes them ("1E+16", "1.5E-05"), letters upper-case.
    // Most values written are whole numbers or have few digits: those take a short way.
    if (std::abs(value) < 1e15 && std::isnormal(value)) {
        // Whole values below 1e15 in magnitude fit a long long and print exactly, e.g. -42.0 gives
        // "-42".
        if (value == std::trunc(value)) {
            return static_cast<size_t>(
                std::to_chars(out, out + sizeof out, static_cast<long long>(value)).ptr - out);
        }
        if (const size_t length = FormatShortDouble(value, out)) {
            return length;
        }
    }
    // to_chars gives the same digits as printf without its cost per number.
    const auto end = std::to_chars(out, out + sizeof out, value, std::chars_format::general, 15).ptr;
    for (char* p = out; p < end; ++p) {
        if (*p >= 'a' && *p <= 'z') {
            *p = static_cast<char>(*p - 'a' + 'A');
        }
    }
    return static_cast<size_t>(end - out);
}

std::string FormatDouble(double value) {
    char buf[32];
    return std::string(buf, FormatDouble(value, buf));
}

double DateSerial(int year, int month, int day) {
    // Months outside 1..12 and days outside the month roll over, as the runtime's DateSerial.
    long long y = year + (month - 1) / 12;
    int m = (month - 1) % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    return static_cast<double>(DaysFromCivil(y, m + 1, 1) - kEpochOffset + (day - 1));
}

double TimeSerial(int hour, int minute, int second) {
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

namespace {

// The serial in whole seconds, rounded so that a time of 23:59:59.9999 does not fall a day
// short; but a time in the last second of 9999-12-31, the last day a date holds, stays on that
// day rather than rounding into a year 10000.
double RoundedSeconds(double serial) {
    static const double kPastLastDay =
        static_cast<double>(DaysFromCivil(10000, 1, 1) - kEpochOffset) * 86400.0;
    const double exact = serial * 86400.0;
    // std::round sends halves away from zero, unlike the banker's rounding of the number
    // conversions.
    const double secs = std::round(exact);
    return secs == kPastLastDay && exact < kPastLastDay ? secs - 1 : secs;
}

} // namespace

void SplitDate(double serial, int& year, int& month, int& day) {
    const double secs = RoundedSeconds(serial);
    // Using floor rather than truncation matters for negative serials, which carry a positive time
    // fraction. So -0.5 falls on the day before serial 0, at noon.
    const long long days = static_cast<long long>(std::floor(secs / 86400.0));
    CivilFromDays(days + kEpochOffset, year, month, day);
}

void SplitTime(double serial, int& hour, int& minute, int& second) {
    const long long secs = static_cast<long long>(RoundedSeconds(serial));
    long long inDay = secs % 86400;
    // C++ % keeps the sign of the dividend, so a negative remainder is moved into 0..86399 to
    // match the floor in SplitDate.
    if (inDay < 0) {
        inDay += 86400;
    }
    hour = static_cast<int>(inDay / 3600);
    minute = static_cast<int>(inDay / 60 % 60);
    second = static_cast<int>(inDay % 60);
}

namespace {

// "YYYY-MM-DD" into `out`; its length. Digits are written by hand: a result's date columns
// are written this way for every row, and the formatting call costs more than the date.
size_t WriteDateYMD(double serial, char* out) {
    int y, m, d;
    SplitDate(serial, y, m, d);
    // Years outside 0..9999 are written with snprintf, which handles the sign and extra digits.
    // The hand-written path below assumes four year digits.
    if (y < 0 || y > 9999) {
        return static_cast<size_t>(std::snprintf(out, 32, "%04d-%02d-%02d", y, m, d));
    }
    // The year goes out as two two-digit fields, and a dash is written only before month and day.
    const int fields[] = {y / 100, y % 100, m, d};
    char* o = out;
    for (size_t i = 0; i < 4; ++i) {
        if (i >= 2) {
            *o++ = '-';
        }
        *o++ = static_cast<char>('0' + fields[i] / 10);
        *o++ = static_cast<char>('0' + fields[i] % 10);
    }
    return static_cast<size_t>(o - out);
}

} // namespace

std::string FormatDateYMD(double serial) {
    char buf[32];
    return std::string(buf, WriteDateYMD(serial, buf));
}

size_t FormatDateTime(double serial, char (&out)[32]) {
    int h, mi, s;
    SplitTime(serial, h, mi, s);
    size_t length = WriteDateYMD(serial, out);
    // A time of exactly midnight writes only the date.
    if (h || mi || s) {
        char* o = out + length;
        const int fields[] = {h, mi, s};
        for (size_t i = 0; i < 3; ++i) {
            *o++ = i ? ':' : ' ';
            *o++ = static_cast<char>('0' + fields[i] / 10);
            *o++ = static_cast<char>('0' + fields[i] % 10);
        }
        length = static_cast<size_t>(o - out);
    }
    return length;
}

std::string FormatDateTime(double serial) {
    char buf[32];
    return std::string(buf, FormatDateTime(serial, buf));
}

bool TryParseDate(std::string_view text, double& serial) {
    const std::string t = TrimText(text);
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    size_t pos = 0;
    auto number = [&](int maxDigits, int& out) {
        size_t start = pos;
        out = 0;
        while (pos < t.size() && pos - start < static_cast<size_t>(maxDigits) &&
               std::isdigit(static_cast<unsigned char>(t[pos]))) {
            out = out * 10 + (t[pos] - '0');
            ++pos;
        }
        return pos > start;
    };
    // The year must be exactly four digits, and something must follow it.
    if (!number(4, y) || pos != 4 || pos >= t.size()) {
        return false;
    }
    // The same separator ('-', '/' or '.') must appear twice, so mixed separators fail. Month and
    // day take one or two digits.
    const char sep = t[pos];
    if (sep != '-' && sep != '/' && sep != '.') {
        return false;
    }
    ++pos;
    if (!number(2, m) || pos >= t.size() || t[pos] != sep) {
        return false;
    }
    ++pos;
    if (!number(2, d)) {
        return false;
    }
    if (pos < t.size()) {
        if (t[pos] != ' ' && t[pos] != 'T') {
            return false;
        }
        // Any run of spaces and 'T' separates the date from the time.
        while (pos < t.size() && (t[pos] == ' ' || t[pos] == 'T')) {
            ++pos;
        }
        if (!number(2, h) || pos >= t.size() || t[pos] != ':') {
            return false;
        }
        ++pos;
        if (!number(2, mi)) {
            return false;
        }
        if (pos < t.size() && t[pos] == ':') {
            ++pos;
            if (!number(2, s)) {
                return false;
            }
            if (pos < t.size() && t[pos] == '.') { // fractions of a second are dropped
                ++pos;
                int frac = 0;
                // Up to nine fraction digits are read and discarded. A longer fraction leaves pos
                // short of the end and fails below.
                number(9, frac);
            }
        }
        if (pos != t.size()) {
            return false;
        }
    }
    // Ranges are checked only after parsing. Years below 100 are refused, and the day is checked
    // against its month, so February 30 fails.
    if (y < 100 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || h > 23 || mi > 59 ||
        s > 59) {
        return false;
    }
    serial = DateSerial(y, m, d) + TimeSerial(h, mi, s);
    return true;
}

double ParseDate(std::string_view text) {
    double serial = 0;
    if (!TryParseDate(text, serial)) {
        RaiseError(ErrorNumber::TypeMismatch);
    }
    return serial;
}

double NowSerial() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form; it writes into local instead of a shared buffer.
    localtime_r(&now, &local);
    return DateSerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           TimeSerial(local.tm_hour, local.tm_min, local.tm_sec);
}

double TodaySerial() {
    // floor drops the time of day.
    return std::floor(NowSerial());
}

std::string UpperAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

std::string LowerAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// Only ASCII letters are folded, as in UpperAscii, so all other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string TrimText(std::string_view text) {
    size_t b = 0, e = text.size();
    // Only spaces and tabs are trimmed, unlike IsBlank above, so line breaks are kept.
    while (b < e && (text[b] == ' ' || text[b] == '\t')) {
        ++b;
    }
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) {
        --e;
    }
    return std::string(text.substr(b, e - b));
}
