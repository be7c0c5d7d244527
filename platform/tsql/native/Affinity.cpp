#include "platform/tsql/native/Affinity.h"

#include <cstring>
#include <limits>

namespace tsql::native {

namespace {

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();

int64_t RealToInt64(double r) {
    if (r <= static_cast<double>(kSmallest)) {
        return kSmallest;
    }
    if (r >= static_cast<double>(kLargest)) {
        return kLargest;
    }
    return static_cast<int64_t>(r);
}

bool RealSameAsInt(double r, int64_t i) {
    const double back = static_cast<double>(i);
    return r == 0.0 || (std::memcmp(&r, &back, sizeof r) == 0 && i >= -2251799813685248LL &&
                        i < 2251799813685248LL);
}

// A double that is exactly a (not extreme) integer becomes that integer.
SqlValue IntegerAffinity(double r) {
    const int64_t ix = RealToInt64(r);
    if (r == static_cast<double>(ix) && ix > kSmallest && ix < kLargest) {
        return SqlValue::Int(ix);
    }
    return SqlValue::Real(r);
}

// A text that reads as a number becomes that number; other texts stay.
SqlValue NumericAffinity(const SqlValue& v, bool tryForInt) {
    double r = 0;
    const int rc = SqliteConvert::ParseReal(v.s, r);
    if (rc <= 0) {
        return v;
    }
    if (rc == 1) {
        const int64_t i = RealToInt64(r);
        if (RealSameAsInt(r, i)) {
            return SqlValue::Int(i);
        }
        int64_t parsed = 0;
        if (SqliteConvert::ParseInt64(v.s, parsed) == 0) {
            return SqlValue::Int(parsed);
        }
    }
    return tryForInt ? IntegerAffinity(r) : SqlValue::Real(r);
}

SqlValue Stringified(const SqlValue& v, std::string& scratch) {
    scratch.clear();
    SqliteConvert::AppendText(v, scratch);
    return SqlValue::Text(scratch);
}

} // namespace

Affinity Affinities::OfDeclaredType(std::string_view declared) {
    if (declared.empty()) {
        return Affinity::Blob;
    }
    uint32_t h = 0;
    Affinity aff = Affinity::Numeric;
    for (char raw : declared) {
        const char c = raw >= 'A' && raw <= 'Z' ? static_cast<char>(raw + 32) : raw;
        h = (h << 8) + static_cast<unsigned char>(c);
        if (h == (('c' << 24) + ('h' << 16) + ('a' << 8) + 'r')) {
            aff = Affinity::Text;
        } else if (h == (('c' << 24) + ('l' << 16) + ('o' << 8) + 'b')) {
            aff = Affinity::Text;
        } else if (h == (('t' << 24) + ('e' << 16) + ('x' << 8) + 't')) {
            aff = Affinity::Text;
        } else if (h == (('b' << 24) + ('l' << 16) + ('o' << 8) + 'b') &&
                   (aff == Affinity::Numeric || aff == Affinity::Real)) {
            aff = Affinity::Blob;
        } else if (h == (('r' << 24) + ('e' << 16) + ('a' << 8) + 'l') &&
                   aff == Affinity::Numeric) {
            aff = Affinity::Real;
        } else if (h == (('f' << 24) + ('l' << 16) + ('o' << 8) + 'a') &&
                   aff == Affinity::Numeric) {
            aff = Affinity::Real;
        } else if (h == (('d' << 24) + ('o' << 16) + ('u' << 8) + 'b') &&
                   aff == Affinity::Numeric) {
            aff = Affinity::Real;
        } else if ((h & 0x00FFFFFF) == (('i' << 16) + ('n' << 8) + 't')) {
            return Affinity::Integer;
        }
    }
    return aff;
}

SqlValue Affinities::Apply(const SqlValue& v, Affinity a, std::string& scratch) {
    if (IsNumeric(a)) {
        SqlValue out = v;
        if (v.kind == SqlValue::Kind::Real) {
            out = IntegerAffinity(v.r);
        } else if (v.kind == SqlValue::Kind::Text) {
            out = NumericAffinity(v, true);
        }
        // A Real column holds its whole numbers as doubles all the same (read back as such).
        return OnRead(out, a);
    }
    if (a == Affinity::Text && v.IsNumber()) {
        return Stringified(v, scratch);
    }
    return v;
}

SqlValue Affinities::Cast(const SqlValue& v, Affinity a, std::string& scratch) {
    if (v.IsNull()) {
        return v;
    }
    switch (a) {
    case Affinity::Numeric: {
        if (v.kind != SqlValue::Kind::Text) {
            return v;
        }
        double r = 0;
        const int rc = SqliteConvert::ParseReal(v.s, r);
        int64_t ix = 0;
        if ((rc == 0 || rc == 1) && SqliteConvert::ParseInt64(v.s, ix) <= 1) {
            return SqlValue::Int(ix);
        }
        ix = RealToInt64(r);
        if (RealSameAsInt(r, ix)) {
            return SqlValue::Int(ix);
        }
        return SqlValue::Real(r);
    }
    case Affinity::Integer:
        return SqlValue::Int(SqliteConvert::ToInt64(v));
    case Affinity::Real:
        return SqlValue::Real(SqliteConvert::ToDouble(v));
    default: // Text and Blob (a blob cast is a text here)
        if (v.IsNumber()) {
            return Stringified(v, scratch);
        }
        return v;
    }
}

SqlValue Affinities::ForNumericComparison(const SqlValue& v) {
    if (v.kind != SqlValue::Kind::Text) {
        return v;
    }
    return NumericAffinity(v, false);
}

SqlValue Affinities::Numeric(const SqlValue& v) {
    if (v.kind != SqlValue::Kind::Text) {
        return v;
    }
    double r = 0;
    int64_t ix = 0;
    const int rc = SqliteConvert::ParseReal(v.s, r);
    if (rc <= 0) {
        if (rc == 0 && SqliteConvert::ParseInt64(v.s, ix) <= 1) {
            return SqlValue::Int(ix);
        }
        return SqlValue::Real(r);
    }
    if (rc == 1 && SqliteConvert::ParseInt64(v.s, ix) == 0) {
        return SqlValue::Int(ix);
    }
    return SqlValue::Real(r);
}

bool Affinities::IsTrue(const SqlValue& v) {
    switch (v.kind) {
    case SqlValue::Kind::Integer:
        return v.i != 0;
    case SqlValue::Kind::Null:
        return false;
    default:
        return SqliteConvert::ToDouble(v) != 0.0;
    }
}

} // namespace tsql::native
