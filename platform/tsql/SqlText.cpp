#include "platform/tsql/SqlText.h"

#include "platform/automation/Variant.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tsql {

namespace {

bool ReadInt(std::string_view s, size_t& i, int digitsMin, int digitsMax, int& out) {
    size_t start = i;
    int v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) &&
           static_cast<int>(i - start) < digitsMax) {
        v = v * 10 + (s[i] - '0');
        ++i;
    }
    int n = static_cast<int>(i - start);
    if (n < digitsMin) {
        return false;
    }
    out = v;
    return true;
}

// "Mar  5 2024  2:30PM" / "March 5, 2024 14:30:00": the form CONVERT writes without a style.
DateText ParseMonthNameDate(std::string_view s, DateParts& out, int fractionDigits) {
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    size_t i = 0;
    std::string word;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i++])));
    }
    int month = 0;
    for (int m = 0; m < 12 && word.size() >= 3; ++m) {
        if (word.compare(0, 3, months[m]) == 0) {
            month = m + 1;
        }
    }
    if (month == 0) {
        return DateText::Malformed;
    }
    auto blanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',')) {
            ++i;
        }
    };
    DateParts r;
    r.month = month;
    blanks();
    if (!ReadInt(s, i, 1, 2, r.day)) {
        return DateText::Malformed;
    }
    blanks();
    if (!ReadInt(s, i, 4, 4, r.year)) {
        return DateText::Malformed;
    }
    blanks();
    if (i < s.size()) {
        // The time part in the usual form, parsed on a numeric date of the same day.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d ", r.year, r.month, r.day);
        return SqlText::ReadDate(std::string(buf) + std::string(s.substr(i)), out, fractionDigits);
    }
    if (r.day < 1 || r.day > DaysInMonth(r.year, r.month) || r.year < 1753) {
        return DateText::OutOfRange;
    }
    out = r;
    return DateText::Valid;
}

} // namespace

bool SqlText::StoredDateLayout(std::string_view s) {
    static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd.ddd";
    if (s.size() != sizeof kForm - 1 && s.size() != 10) {
        return false;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (kForm[i] == 'd' ? static_cast<unsigned>(s[i] - '0') > 9 : s[i] != kForm[i]) {
            return false;
        }
    }
    return true;
}

bool SqlText::ReadStoredDate(std::string_view s, DateParts& out) {
    if (!StoredDateLayout(s)) {
        return false;
    }
    auto number = [&](size_t at, size_t digits) {
        int v = 0;
        for (size_t i = at; i < at + digits; ++i) {
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    DateParts r;
    r.year = number(0, 4);
    r.month = number(5, 2);
    r.day = number(8, 2);
    if (s.size() == 23) {
        r.hour = number(11, 2);
        r.minute = number(14, 2);
        r.second = number(17, 2);
        r.millisecond = number(20, 3);
    }
    if (r.month < 1 || r.month > 12 || r.day < 1 || r.year < 1753 ||
        r.day > DaysInMonth(r.year, r.month) || r.hour > 23 || r.minute > 59 || r.second > 59) {
        return false;
    }
    out = r;
    return true;
}

DateText SqlText::ReadDate(std::string_view text, DateParts& p, int fractionDigits) {
    if (ReadStoredDate(text, p)) {
        return DateText::Valid;
    }
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) {
        --e;
    }
    std::string_view s = text.substr(b, e - b);
    if (s.empty()) {
        // An empty text converts to 1900-01-01.
        p = DateParts{};
        return DateText::Valid;
    }
    DateParts r;
    size_t i = 0;
    int a = 0;
    size_t startA = i;
    if (std::isalpha(static_cast<unsigned char>(s[0]))) {
        return ParseMonthNameDate(s, p, fractionDigits);
    }
    if (!ReadInt(s, i, 1, 8, a)) {
        return DateText::Malformed;
    }
    size_t lenA = i - startA;
    if (lenA == 8 && (i == s.size() || s[i] == ' ' || s[i] == 'T')) {
        r.year = a / 10000;
        r.month = a / 100 % 100;
        r.day = a % 100;
    } else if (lenA == 4 && i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
        char sep = s[i++];
        r.year = a;
        if (!ReadInt(s, i, 1, 2, r.month) || i >= s.size() || s[i] != sep) {
            return DateText::Malformed;
        }
        ++i;
        if (!ReadInt(s, i, 1, 2, r.day)) {
            return DateText::Malformed;
        }
    } else if (lenA <= 2 && i < s.size() && (s[i] == '/' || s[i] == '-' || s[i] == '.')) {
        char sep = s[i++];
        r.month = a;
        if (!ReadInt(s, i, 1, 2, r.day) || i >= s.size() || s[i] != sep) {
            return DateText::Malformed;
        }
        ++i;
        if (!ReadInt(s, i, 4, 4, r.year)) {
            return DateText::Malformed;
        }
    } else {
        return DateText::Malformed;
    }
    if (i < s.size()) {
        if (s[i] != ' ' && s[i] != 'T') {
            return DateText::Malformed;
        }
        while (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
            ++i;
        }
        if (!ReadInt(s, i, 1, 2, r.hour) || i >= s.size() || s[i] != ':') {
            return DateText::Malformed;
        }
        ++i;
        if (!ReadInt(s, i, 1, 2, r.minute)) {
            return DateText::Malformed;
        }
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!ReadInt(s, i, 1, 2, r.second)) {
                return DateText::Malformed;
            }
            if (i < s.size() && s[i] == '.') {
                ++i;
                // The first three digits are the millisecond; more than the type takes make
                // no date.
                const size_t fs = i;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                    ++i;
                }
                const size_t digits = i - fs;
                if (digits == 0 || digits > static_cast<size_t>(fractionDigits)) {
                    return DateText::Malformed;
                }
                int ms = 0;
                for (size_t k = 0; k < 3; ++k) {
                    ms = ms * 10 + (k < digits ? s[fs + k] - '0' : 0);
                }
                r.millisecond = ms;
            }
        }
        while (i < s.size() && s[i] == ' ') {
            ++i;
        }
        if (i + 1 < s.size() + 1 && i < s.size()) {
            std::string_view rest = s.substr(i);
            if ((rest == "PM" || rest == "pm") && r.hour < 12) {
                r.hour += 12;
            } else if ((rest == "AM" || rest == "am") && r.hour == 12) {
                r.hour = 0;
            } else if (rest != "AM" && rest != "am" && rest != "PM" && rest != "pm") {
                return DateText::Malformed;
            }
        }
    }
    if (r.hour > 23 || r.minute > 59 || r.second > 59) {
        return DateText::Malformed;
    }
    if (r.month < 1 || r.month > 12 || r.day < 1 || r.year < 1753 || r.year > 9999 ||
        r.day > DaysInMonth(r.year, r.month)) {
        return DateText::OutOfRange;
    }
    p = r;
    return DateText::Valid;
}

bool SqlText::RoundToTick(DateParts& p) {
    // A millisecond's tick (0.3 of one, rounded half up), and the tick's millisecond shown.
    const int ticks = (p.millisecond * 3 + 5) / 10;
    const int rounded = (ticks * 10 + 1) / 3;
    if (rounded < 1000) {
        p.millisecond = rounded;
        return true;
    }
    if (p.year == 9999 && p.month == 12 && p.day == 31 && p.hour == 23 && p.minute == 59 &&
        p.second == 59) {
        return false;
    }
    p = FromMilliseconds(ToMilliseconds(p) - p.millisecond + 1000);
    return true;
}

std::string SqlText::FormatDate(const DateParts& p) {
    char buf[kDateTextSize];
    return std::string(FormatDate(p, buf));
}

char* SqlText::PutNumber(char* out, int value, int width) {
    static const int limits[] = {1, 10, 100, 1000, 10000, 100000};
    if (value < 0 || width < 1 || width > 5 || value >= limits[width]) {
        return out + std::snprintf(out, 16, "%0*d", width, value);
    }
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

std::string_view SqlText::FormatDate(const DateParts& p, char (&buf)[kDateTextSize]) {
    // "YYYY-MM-DD HH:MM:SS.mmm", written digit by digit: dates are formatted very often.
    char* at = PutNumber(buf, p.year, 4);
    *at++ = '-';
    at = PutNumber(at, p.month, 2);
    *at++ = '-';
    at = PutNumber(at, p.day, 2);
    *at++ = ' ';
    at = PutNumber(at, p.hour, 2);
    *at++ = ':';
    at = PutNumber(at, p.minute, 2);
    *at++ = ':';
    at = PutNumber(at, p.second, 2);
    *at++ = '.';
    at = PutNumber(at, p.millisecond, 3);
    *at = '\0';
    return std::string_view(buf, static_cast<size_t>(at - buf));
}

int64_t SqlText::DaysFromCivil(int y, int m, int d) {
    return ::DaysFromCivil(y, m, d);
}

void SqlText::CivilFromDays(int64_t z, int& year, int& month, int& day) {
    ::CivilFromDays(z, year, month, day);
}

int64_t SqlText::ToMilliseconds(const DateParts& p) {
    return DaysFromCivil(p.year, p.month, p.day) * 86400000LL +
           ((p.hour * 60LL + p.minute) * 60LL + p.second) * 1000LL + p.millisecond;
}

DateParts SqlText::FromMilliseconds(int64_t ms) {
    int64_t days = ms >= 0 ? ms / 86400000LL : -((-ms + 86399999LL) / 86400000LL);
    int64_t rest = ms - days * 86400000LL;
    DateParts p;
    CivilFromDays(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(rest / 3600000);
    p.minute = static_cast<int>(rest / 60000 % 60);
    p.second = static_cast<int>(rest / 1000 % 60);
    p.millisecond = static_cast<int>(rest % 1000);
    return p;
}

double SqlText::ToSerial(const DateParts& p) {
    int64_t base = DaysFromCivil(1899, 12, 30);
    double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day) - base);
    double frac = ((p.hour * 60.0 + p.minute) * 60.0 + p.second + p.millisecond / 1000.0) / 86400.0;
    return days + frac;
}

DateParts SqlText::FromSerial(double serial) {
    int64_t base = DaysFromCivil(1899, 12, 30);
    int64_t ms = static_cast<int64_t>(std::llround(serial * 86400000.0)) + base * 86400000LL;
    return FromMilliseconds(ms);
}

std::string SqlText::FormatNumber(double value) {
    if (value == 0 || !std::isfinite(value)) {
        return value == 0 ? "0"
                          : (std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
    }
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // Round to 15 significant digits first; the exponent may move by one.
    char probe[64];
    std::snprintf(probe, sizeof probe, "%.14e", value);
    const char* e = std::strchr(probe, 'e');
    if (e) {
        exponent = std::atoi(e + 1);
    }
    int decimals = 14 - exponent;
    if (decimals < 0) {
        decimals = 0;
    }
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') {
            s.pop_back();
        }
        if (!s.empty() && s.back() == '.') {
            s.pop_back();
        }
    }
    if (s == "-0") {
        s = "0";
    }
    return s;
}

namespace {

// The last results of rounding, by value and places: a report rounds the same quantities
// over and over, and the careful way (through the decimal text) is slow.
struct RoundedValue {
    uint64_t bits = 0;
    int digits = -100;
    bool truncate = false;
    double result = 0;
};

RoundedValue& RoundSlot(uint64_t bits, int digits, bool truncate) {
    // Made on a thread's first rounding, out of the data every new thread copies.
    static thread_local std::unique_ptr<RoundedValue[]> slots;
    if (!slots) {
        slots = std::make_unique<RoundedValue[]>(4096);
    }
    uint64_t h = bits ^ (static_cast<uint64_t>(digits + 64) << 1) ^ (truncate ? 1 : 0);
    h *= 0x9e3779b97f4a7c15ULL;
    return slots[h >> 52];
}

double RoundDecimalUncached(double value, int digits, bool truncate);

} // namespace

double SqlText::RoundDecimal(double value, int digits, bool truncate) {
    if (!std::isfinite(value)) {
        return value;
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    RoundedValue& slot = RoundSlot(bits, digits, truncate);
    if (slot.bits == bits && slot.digits == digits && slot.truncate == truncate) {
        return slot.result;
    }
    const double result = RoundDecimalUncached(value, digits, truncate);
    slot = RoundedValue{bits, digits, truncate, result};
    return result;
}

namespace {

double RoundDecimalUncached(double value, int digits, bool truncate) {
    if (digits > 15) {
        digits = 15;
    }
    if (value == std::trunc(value) && digits >= 0) {
        return value;
    }
    static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (digits >= 0) {
        // Fast path: far from a half (or, truncating, from a whole number) the binary
        // noise of the value cannot change the result.
        double p = powers[digits];
        double scaled = value * p;
        if (std::fabs(scaled) < 1e14) {
            double whole = std::floor(scaled);
            double frac = scaled - whole;
            double distance = truncate ? std::min(frac, 1 - frac) : std::fabs(frac - 0.5);
            if (distance > 1e-6) {
                return (truncate ? std::trunc(scaled) : std::round(scaled)) / p;
            }
        }
        // A value that is the double nearest a decimal of at most `digits` places and 15
        // digits (a sum of quantities mostly is): the text route below gives it back as it is.
        if (std::fabs(scaled) < 9e14) {
            const double whole = std::nearbyint(scaled);
            if (whole / p == value) {
                return value;
            }
        }
    }
    // Work on the 15-digit decimal text so that stored binary noise does not decide.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    double clean = std::strtod(buf, nullptr);
    double scale = std::pow(10.0, digits);
    double scaled = clean * scale;
    // Remove the noise multiplication adds before deciding the half.
    std::snprintf(buf, sizeof buf, "%.14e", scaled);
    scaled = std::strtod(buf, nullptr);
    double r = truncate ? std::trunc(scaled) : std::round(scaled);
    double result = r / scale;
    std::snprintf(buf, sizeof buf, "%.14e", result);
    return std::strtod(buf, nullptr);
}

} // namespace

size_t SqlText::CharCount(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

size_t SqlText::ByteOffset(std::string_view text, size_t index) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (n == index) {
                return i;
            }
            ++n;
        }
    }
    return text.size();
}

std::string SqlText::Enclose(std::string_view text, char quote) {
    std::string r(1, quote);
    r.reserve(text.size() + 2);
    for (char c : text) {
        if (c == quote) {
            r += quote;
        }
        r += c;
    }
    r += quote;
    return r;
}

} // namespace tsql
