// Conversions of the automation value, with the legacy runtime's rules.
#include "platform/automation/Variant.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/NamedValues.h"
#include "tests/platform/ErrorOf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

struct LongCase {
    Variant input;
    long expected; // the value, or the error number when error is true
    bool error;
};

TEST(VariantTest, WholeNumbersRoundHalfToEven) {
    const LongCase cases[] = {
        {Variant(2.5), 2, false},
        {Variant(3.5), 4, false},
        {Variant(-2.5), -2, false},
        {Variant(-3.5), -4, false},
        {Variant(0.5), 0, false},
        {Variant(1.5), 2, false},
        {Variant(2.4999), 2, false},
        {Variant(2.5001), 3, false},
        {Variant("12.5"), 12, false},
        {Variant(" 13.5 "), 14, false},
        {Variant(true), -1, false},
        {Variant(false), 0, false},
        {Variant(), 0, false},
        {Variant(2147483647.0), 2147483647, false},
        {Variant(2147483647.5), ErrorNumber::Overflow, true},
        {Variant(-2147483648.0), -2147483648L, false},
        {Variant("abc"), ErrorNumber::TypeMismatch, true},
        {Variant(""), ErrorNumber::TypeMismatch, true},
        {Variant::Null(), ErrorNumber::InvalidUseOfNull, true},
        {Variant("&H10"), 16, false},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.input.DebugString());
        if (c.error) {
            EXPECT_EQ(ErrorOf([&] { c.input.ToLong(); }), c.expected);
        } else {
            EXPECT_EQ(c.input.ToLong(), c.expected);
        }
    }
}

TEST(VariantTest, IntegerIsSixteenBits) {
    EXPECT_EQ(Variant(32767.4).ToInteger(), 32767);
    EXPECT_EQ(Variant(-32768).ToInteger(), -32768);
    EXPECT_EQ(ErrorOf([] { Variant(32767.5).ToInteger(); }), ErrorNumber::Overflow);
    EXPECT_EQ(ErrorOf([] { Variant(40000).ToInteger(); }), ErrorNumber::Overflow);
    EXPECT_EQ(Variant(int16_t(7)).Type(), VarType::Integer);
    EXPECT_EQ(Variant(7).Type(), VarType::Long);
    // Wider whole numbers become a Long, or overflow.
    EXPECT_EQ(Variant(7L).Type(), VarType::Long);
    EXPECT_EQ(ErrorOf([] { Variant v(5000000000LL); }), ErrorNumber::Overflow);
}

TEST(VariantTest, ValTakesTheLeadingNumber) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0},        {"abc", 0},       {"12abc", 12},  {"  -3.25kg", -3.25},
        {"1 2 3", 123}, {" 1.5e2x", 150}, {"1e", 1},      {".5", 0.5},
        {"+7", 7},      {"&HFF", 255},    {"&O17", 15},   {"12.3.4", 12.3},
        {"- 4", -4},    {"1,000", 1},     {"\t\n42", 42}, {"0x10", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Val(c.text), c.expected);
    }
}

// FormatDouble writes the bytes printf("%.15G") writes (zero as "0"): ties at the 15th digit,
// the switch to exponent form at both ends, subnormals, the largest double, INF and NAN.
TEST(VariantTest, FormatDoubleHasTheBytesOfPrintf) {
    const double values[] = {0.1 + 0.2, 1e15 + 5, 1e15 - 5, 999999999999999.5, 123456789012345.5,
                             1000000000000000.0, 1e16, 9.99999999999999e14, 0.0001, 0.00001,
                             1.5e-5, 0.000123456789012345678, 2.5, -2.5, 1234.5678e100,
                             5e-324, 1.7976931348623157e308, -1.7976931348623157e308, 1.0 / 3,
                             -2.0 / 3, 1e-300, 4.35, 0.045, 1e21, 123456.785,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.15G", v);
        SCOPED_TRACE(expected);
        EXPECT_EQ(FormatDouble(v), expected);
        char buffer[32];
        EXPECT_EQ(std::string(buffer, FormatDouble(v, buffer)), expected);
    }
    EXPECT_EQ(FormatDouble(-0.0), "0");
}

// The same on many values of the kinds reports hold (whole numbers, quantities of a few
// decimals, quotients, values near the ends of the fixed form) and on random bit patterns.
TEST(VariantTest, FormatDoubleMatchesPrintfOnManyValues) {
    std::mt19937_64 random(20261215);
    std::vector<double> values;
    const double scales[] = {1, 10, 100, 1e4, 1e-4, 1e-5, 1e14, 1e15, 1e16, 1e-300, 1e300};
    for (int i = 0; i < 20000; ++i) {
        const double whole = static_cast<double>(random() % 2000000) - 1000000;
        const double scale = scales[random() % std::size(scales)];
        values.push_back(whole * scale);
        values.push_back(whole / 1000 * scale);
        values.push_back(whole / 7 * scale);
        values.push_back(std::round(whole / 7 * 1e6) / 1e6);
        values.push_back(std::bit_cast<double>(random()));
    }
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.15G", v);
        if (v == 0) {
            std::snprintf(expected, sizeof expected, "0");
        }
        char buffer[32];
        ASSERT_EQ(std::string(buffer, FormatDouble(v, buffer)), expected) << v;
    }
}

TEST(VariantTest, ToStringFollowsTheRuntime) {
    const struct {
        Variant input;
        const char* expected;
    } cases[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(int16_t(-5)), "-5"},
        {Variant(123456), "123456"},
        {Variant(0.5), "0.5"},
        {Variant(2.0), "2"},
        {Variant(0.1 + 0.2), "0.3"},
        {Variant(1e16), "1E+16"},
        {Variant(-1.25), "-1.25"},
        {Variant("文本"), "文本"},
        {Variant::FromDate(DateSerial(2024, 2, 29)), "2024-02-29"},
        {Variant::FromDate(DateSerial(2024, 2, 29) + TimeSerial(13, 5, 9)), "2024-02-29 13:05:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.DebugString());
        EXPECT_EQ(c.input.ToString(), c.expected);
    }
    EXPECT_EQ(ErrorOf([] { Variant::Null().ToString(); }), ErrorNumber::InvalidUseOfNull);
    try {
        Variant::Null().ToString();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Description(), "Invalid use of Null");
    }
}

TEST(VariantTest, ToBoolean) {
    EXPECT_TRUE(Variant("True").ToBoolean());
    EXPECT_TRUE(Variant(" true ").ToBoolean());
    EXPECT_FALSE(Variant("FALSE").ToBoolean());
    EXPECT_TRUE(Variant("-1").ToBoolean());
    EXPECT_FALSE(Variant("0").ToBoolean());
    EXPECT_TRUE(Variant(0.1).ToBoolean());
    EXPECT_FALSE(Variant().ToBoolean());
    EXPECT_EQ(ErrorOf([] { Variant("yes").ToBoolean(); }), ErrorNumber::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { Variant::Null().ToBoolean(); }), ErrorNumber::InvalidUseOfNull);
}

TEST(VariantTest, DatesToAndFromText) {
    // Serial 0 is 1899-12-30; 1 is the day after; 2 is the first of January 1900.
    EXPECT_EQ(FormatDateYMD(0), "1899-12-30");
    EXPECT_EQ(FormatDateYMD(2), "1900-01-01");
    EXPECT_EQ(FormatDateYMD(-1), "1899-12-29");
    EXPECT_DOUBLE_EQ(DateSerial(2000, 1, 1), 36526);
    EXPECT_DOUBLE_EQ(DateSerial(2024, 13, 1), DateSerial(2025, 1, 1)); // months roll over
    // A time of day keeps its date; nearly midnight does not fall back a day.
    EXPECT_EQ(FormatDateYMD(36526.75), "2000-01-01");
    EXPECT_EQ(FormatDateYMD(36526.9999999), "2000-01-02");

    const struct {
        const char* text;
        bool ok;
        const char* ymd;
    } cases[] = {
        {"2024-02-29", true, "2024-02-29"},
        {"2023-02-29", false, ""},
        {" 2024-1-5 ", true, "2024-01-05"},
        {"2024/12/31", true, "2024-12-31"},
        {"2024-06-01 08:30", true, "2024-06-01"},
        {"2024-06-01 25:00", false, ""},
        {"2024-13-01", false, ""},
        {"01/02/2024", false, ""},
        {"", false, ""},
        {"2024-06-01x", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double serial = 0;
        EXPECT_EQ(TryParseDate(c.text, serial), c.ok);
        if (c.ok) {
            EXPECT_EQ(FormatDateYMD(serial), c.ymd);
            EXPECT_EQ(Variant(c.text).ToDate(), serial);
        } else {
            EXPECT_EQ(ErrorOf([&] { Variant(c.text).ToDate(); }), ErrorNumber::TypeMismatch);
        }
    }
    double withTime = 0;
    ASSERT_TRUE(TryParseDate("2024-06-01 08:30:15", withTime));
    int h, m, s;
    SplitTime(withTime, h, m, s);
    EXPECT_EQ(h * 10000 + m * 100 + s, 83015);
    // Round trip: text of a date converted back gives the same date, time of day dropped.
    const double day = DateSerial(1999, 12, 31) + 0.6;
    EXPECT_DOUBLE_EQ(ParseDate(FormatDateYMD(day)), DateSerial(1999, 12, 31));
}

// A time is shown to the nearest second, so that float error never drops a day, but a time in
// the last second of 9999-12-31 (the database's last tick is 23:59:59.997) stays on that day.
TEST(VariantTest, TimesNearMidnightRoundToTheSecondWithinTheLastDay) {
    const double ms = 1.0 / 86400000.0;
    const struct {
        double serial;
        const char* text;
    } cases[] = {
        {DateSerial(2024, 6, 1) - 0.1 * ms, "2024-06-01"},
        {DateSerial(2024, 6, 1) - 3 * ms, "2024-06-01"},
        {DateSerial(2024, 6, 1) - 600 * ms, "2024-05-31 23:59:59"},
        {DateSerial(9999, 12, 31) + TimeSerial(23, 59, 59) + 997 * ms, "9999-12-31 23:59:59"},
        {DateSerial(9999, 12, 31) + TimeSerial(23, 59, 59) + 400 * ms, "9999-12-31 23:59:59"},
        {DateSerial(9999, 12, 31) + TimeSerial(23, 59, 58) + 600 * ms, "9999-12-31 23:59:59"},
        {DateSerial(1753, 1, 1) - 0.1 * ms, "1753-01-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDateTime(c.serial), c.text);
        EXPECT_EQ(FormatDateYMD(c.serial), std::string(c.text).substr(0, 10));
    }
}

// Every field is written with its leading zeros, whatever the digits; the text written into a
// buffer is the text returned.
TEST(VariantTest, DateTextsKeepEveryFieldsWidth) {
    const struct {
        double serial;
        const char* text;
    } cases[] = {
        {DateSerial(100, 1, 1), "0100-01-01"},
        {DateSerial(999, 9, 9) + TimeSerial(9, 9, 9), "0999-09-09 09:09:09"},
        {DateSerial(2010, 10, 10) + TimeSerial(10, 10, 10), "2010-10-10 10:10:10"},
        {DateSerial(2024, 12, 31) + TimeSerial(0, 0, 1), "2024-12-31 00:00:01"},
        {DateSerial(2024, 2, 29) + TimeSerial(23, 0, 0), "2024-02-29 23:00:00"},
        {DateSerial(10000, 1, 1), "10000-01-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDateTime(c.serial), c.text);
        char buffer[32];
        EXPECT_EQ(std::string(buffer, FormatDateTime(c.serial, buffer)), c.text);
        const std::string text = c.text;
        EXPECT_EQ(FormatDateYMD(c.serial), text.substr(0, text.find(' ')));
    }
}

TEST(VariantTest, RoundDecimalWorksOnTheWrittenValue) {
    EXPECT_DOUBLE_EQ(RoundDecimal(2.675, 2), 2.68);  // 2.675 is 2.67499999... in binary
    EXPECT_DOUBLE_EQ(RoundDecimal(2.665, 2), 2.66);  // half to even
    EXPECT_DOUBLE_EQ(RoundDecimal(-1.005, 2), -1.0); // half to even, sign kept
    EXPECT_DOUBLE_EQ(RoundDecimal(9.995, 2), 10.0);
    EXPECT_DOUBLE_EQ(RoundDecimal(0.1 + 0.2, 4), 0.3);
    EXPECT_DOUBLE_EQ(RoundDecimal(123.456, 0), 123);
}

TEST(VariantTest, ObjectsAndEquality) {
    auto nv = std::make_shared<NamedValues>();
    Variant v(nv);
    EXPECT_TRUE(v.IsObject());
    EXPECT_EQ(v.As<NamedValues>(), nv);
    EXPECT_EQ(Variant(5).As<NamedValues>(), nullptr);
    EXPECT_TRUE(Variant(nullptr).IsNothing());
    EXPECT_EQ(ErrorOf([] { Variant(5).ToObject(); }), ErrorNumber::ObjectRequired);
    EXPECT_EQ(Variant(2), Variant(2.0));
    EXPECT_FALSE(Variant("2") == Variant(2));
    EXPECT_EQ(Variant::Null(), Variant::Null());
    EXPECT_FALSE(Variant() == Variant::Null());
}

} // namespace
