#pragma once
// A value as SQLite holds it (null, 64-bit integer, double or UTF-8 text), and SQLite's own
// conversions between them, so that code working on values outside SQLite reads them exactly
// as a function running inside SQLite would (sqlite3_value_int64, _double and _text).
#include <cstdint>
#include <string>
#include <string_view>

namespace tsql {

struct SqlValue {
    enum class Kind : uint8_t { Null, Integer, Real, Text };

    Kind kind = Kind::Null;
    union {
        int64_t i;
        double r;
    };
    // Text: the bytes, held by whoever made the value; valid as long as that storage is.
    std::string_view s;

    SqlValue() : i(0) {}
    static SqlValue Null() { return SqlValue(); }
    static SqlValue Int(int64_t v) {
        SqlValue x;
        x.kind = Kind::Integer;
        x.i = v;
        return x;
    }
    static SqlValue Real(double v) {
        SqlValue x;
        x.kind = Kind::Real;
        x.r = v;
        return x;
    }
    static SqlValue Text(std::string_view v) {
        SqlValue x;
        x.kind = Kind::Text;
        x.s = v;
        return x;
    }

    bool IsNull() const { return kind == Kind::Null; }
    bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
};

class SqliteConvert {
public:
    // As sqlite3_value_int64: doubles truncate and saturate, text reads its leading integer.
    static int64_t ToInt64(const SqlValue& v);
    // As sqlite3_value_double: text reads its leading number (0 when there is none).
    static double ToDouble(const SqlValue& v);
    // As sqlite3_value_text: integers in decimal, doubles as "%!.15g" ("1.0", "0.1",
    // "1.0e+20"), null as empty. Appends to `out`.
    static void AppendText(const SqlValue& v, std::string& out);
    static std::string ToText(const SqlValue& v);
    // The same text without copying: a text's own bytes, a number written into `buf`.
    static constexpr size_t kNumberTextSize = 32;
    static std::string_view TextView(const SqlValue& v, char (&buf)[kNumberTextSize]);

    // SQLite's parse of a number text (sqlite3AtoF): the value of its leading number, and
    // whether the whole text (blanks around allowed) is one number (1 integer form, 2 or more
    // with a point or exponent; 0 not a number, -1 a number followed by other text).
    static int ParseReal(std::string_view text, double& out);
    // SQLite's parse of an integer text (sqlite3Atoi64): the leading integer, saturated at the
    // 64-bit limits; returns 0 when the whole text (blanks around allowed) is that integer.
    static int ParseInt64(std::string_view text, int64_t& out);
};

} // namespace tsql
