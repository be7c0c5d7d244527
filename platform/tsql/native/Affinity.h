#pragma once
// SQLite's column affinities and the conversions they cause: when a value is stored in a
// column, when a CAST converts it, and before two values are compared.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tsql/SqlValue.h"

namespace tsql::native {

enum class Affinity : uint8_t { None, Blob, Text, Numeric, Integer, Real };

class Affinities {
public:
    // The affinity SQLite gives a column declared with this type ("varchar(20)" Text,
    // "int" Integer, "float" Real, "decimal(28,10)" and "datetime" Numeric, "" Blob).
    static Affinity OfDeclaredType(std::string_view declared);
    static bool IsNumeric(Affinity a) {
        return a == Affinity::Numeric || a == Affinity::Integer || a == Affinity::Real;
    }

    // The value as a column of this affinity stores it: texts that are numbers become numbers
    // in numeric columns, doubles that are whole become integers, numbers become text in text
    // columns. A new text is written to `scratch` and the value points there.
    static SqlValue Apply(const SqlValue& v, Affinity a, std::string& scratch);
    // A value read from a column with Real affinity is always a double.
    static SqlValue OnRead(const SqlValue& v, Affinity a) {
        if (a == Affinity::Real && v.kind == SqlValue::Kind::Integer) {
            return SqlValue::Real(static_cast<double>(v.i));
        }
        return v;
    }
    // CAST(v AS type) with the type's affinity (a forced conversion).
    static SqlValue Cast(const SqlValue& v, Affinity a, std::string& scratch);
    // Numeric affinity as a comparison applies it: a text that reads as a whole number
    // becomes an integer, other number texts a double; anything else stays.
    static SqlValue ForNumericComparison(const SqlValue& v);
    // The number a text means in arithmetic (integer when it is an integer text).
    static SqlValue Numeric(const SqlValue& v);
    // Whether SQLite takes the value as true (non-zero) where it wants a condition; false
    // for NULL.
    static bool IsTrue(const SqlValue& v);
};

} // namespace tsql::native
