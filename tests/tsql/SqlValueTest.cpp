// The conversions of values outside SQLite agree with SQLite's own, checked against the
// library on fixed and generated inputs.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/tsql/SqlValue.h"

namespace {

using tsql::SqliteConvert;
using tsql::SqlValue;

class SqliteValues {
public:
    SqliteValues() {
        sqlite3_open(":memory:", &m_db);
        sqlite3_prepare_v2(m_db, "SELECT ?", -1, &m_st, nullptr);
    }
    ~SqliteValues() {
        sqlite3_finalize(m_st);
        sqlite3_close(m_db);
    }
    // SQLite's reading of the value as an integer, a double and a text.
    void Read(const SqlValue& v, int64_t& i, double& d, std::string& text) {
        sqlite3_reset(m_st);
        switch (v.kind) {
        case SqlValue::Kind::Integer:
            sqlite3_bind_int64(m_st, 1, v.i);
            break;
        case SqlValue::Kind::Real:
            sqlite3_bind_double(m_st, 1, v.r);
            break;
        case SqlValue::Kind::Text:
            sqlite3_bind_text(m_st, 1, v.s.data(), static_cast<int>(v.s.size()),
                              SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_bind_null(m_st, 1);
        }
        sqlite3_step(m_st);
        sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(m_st, 0));
        i = sqlite3_value_int64(value);
        sqlite3_value_free(value);
        value = sqlite3_value_dup(sqlite3_column_value(m_st, 0));
        d = sqlite3_value_double(value);
        sqlite3_value_free(value);
        value = sqlite3_value_dup(sqlite3_column_value(m_st, 0));
        const unsigned char* t = sqlite3_value_text(value);
        text.assign(t ? reinterpret_cast<const char*>(t) : "",
                    static_cast<size_t>(sqlite3_value_bytes(value)));
        sqlite3_value_free(value);
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
};

bool SameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void ExpectAgrees(SqliteValues& sqlite, const SqlValue& v, const std::string& label) {
    int64_t i = 0;
    double d = 0;
    std::string text;
    sqlite.Read(v, i, d, text);
    EXPECT_EQ(SqliteConvert::ToInt64(v), i) << label;
    EXPECT_TRUE(SameDouble(SqliteConvert::ToDouble(v), d))
        << label << ": " << SqliteConvert::ToDouble(v) << " vs " << d;
    EXPECT_EQ(SqliteConvert::ToText(v), text) << label;
}

TEST(SqlValue, ConversionsAgreeWithSqliteOnChosenValues) {
    SqliteValues sqlite;
    const std::vector<std::string> texts = {
        "", " ", "0", "-0", "+7", "12", " 12 ", "12abc", "abc", "1.5", "-1.5", ".5", "5.", "1e3",
        "1E-3", "1e", "1e+", "2.675", "0.1", "123456789012345678", "1234567890123456789",
        "9223372036854775807", "9223372036854775808", "-9223372036854775808",
        "-9223372036854775809", "123456789012345678901234567890", "000000000000000000000042",
        "3.14159265358979323846264338327950288", "1e308", "1e309", "-1e400", "1e-320",
        "4.9e-324", "0x10", "  -  3", "\t8\n", "１２", "12.5kg", "1.5e3x", "99999999999999999.9"};
    for (const std::string& t : texts) {
        ExpectAgrees(sqlite, SqlValue::Text(t), "text '" + t + "'");
    }
    const std::vector<double> reals = {0.0,    -0.0,   0.1,     1.0,      -1.0,    1.5,
                                       2.675,  1e15,   1e16,    1e20,     -1e20,   123456.789,
                                       1e-5,   1e-300, 9.2e18,  9.3e18,   -9.3e18, 1.0 / 3.0,
                                       4.35,   100.0,  12.3456, 1e100,    0.5,     -0.5,
                                       2.5e-8, 7e22,   1.7976931348623157e308};
    for (double r : reals) {
        ExpectAgrees(sqlite, SqlValue::Real(r), "real " + std::to_string(r));
    }
    for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{42}, std::numeric_limits<int64_t>::max(),
                      std::numeric_limits<int64_t>::min()}) {
        ExpectAgrees(sqlite, SqlValue::Int(n), "integer " + std::to_string(n));
    }
    ExpectAgrees(sqlite, SqlValue::Null(), "null");
}

TEST(SqlValue, ConversionsAgreeWithSqliteOnGeneratedNumbers) {
    SqliteValues sqlite;
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<int> digitCount(1, 24), digit(0, 9), coin(0, 3),
        exponent(-330, 330);
    int failures = 0;
    for (int n = 0; n < 20000 && failures < 10; ++n) {
        std::string t;
        if (coin(random) == 0) {
            t += '-';
        }
        int before = digitCount(random);
        for (int k = 0; k < before; ++k) {
            t += static_cast<char>('0' + digit(random));
        }
        if (coin(random) != 0) {
            t += '.';
            int after = digitCount(random);
            for (int k = 0; k < after; ++k) {
                t += static_cast<char>('0' + digit(random));
            }
        }
        if (coin(random) == 0) {
            t += 'e' + std::to_string(exponent(random));
        }
        int64_t i = 0;
        double d = 0;
        std::string text;
        sqlite.Read(SqlValue::Text(t), i, d, text);
        double mine = SqliteConvert::ToDouble(SqlValue::Text(t));
        if (SqliteConvert::ToInt64(SqlValue::Text(t)) != i || !SameDouble(mine, d)) {
            ++failures;
            ADD_FAILURE() << "text '" << t << "': " << SqliteConvert::ToInt64(SqlValue::Text(t))
                          << " vs " << i << ", " << mine << " vs " << d;
        }
        // The double read back as SQLite writes it.
        double r = d;
        sqlite.Read(SqlValue::Real(r), i, d, text);
        if (SqliteConvert::ToText(SqlValue::Real(r)) != text ||
            SqliteConvert::ToInt64(SqlValue::Real(r)) != i) {
            ++failures;
            ADD_FAILURE() << "real " << r << ": '" << SqliteConvert::ToText(SqlValue::Real(r))
                          << "' vs '" << text << "'";
        }
    }
}

} // namespace
