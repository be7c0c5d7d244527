#include "platform/ado/RecordsetData.h"

#include "platform/automation/AutomationError.h"

#include <algorithm>
#include <cmath>

namespace {

size_t CharCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

const char* TypeWord(FieldType t) {
    switch (t) {
    case FieldType::Text:
        return "text";
    case FieldType::SmallInt:
        return "16-bit integer";
    case FieldType::Integer:
        return "32-bit integer";
    case FieldType::Double:
        return "double";
    case FieldType::Decimal:
        return "decimal";
    case FieldType::Date:
        return "date";
    case FieldType::Boolean:
        return "Boolean";
    }
    return "";
}

[[noreturn]] void RaiseDoesNotFit(const FieldInfo& f, const Variant& value) {
    std::string what =
        f.type == FieldType::Text ? "text of " + std::to_string(f.definedSize) + " characters"
        : f.type == FieldType::Decimal
            ? "decimal(" + std::to_string(f.precision) + "," + std::to_string(f.scale) + ")"
            : TypeWord(f.type);
    RaiseError(ErrorNumber::DataOverflow, StandardErrorText(ErrorNumber::DataOverflow) +
                                              " Field \"" + f.name + "\" (" + what +
                                              ") cannot hold " + value.DebugString() + ".");
}

// Compares a text, read with a-z as A-Z, with an upper-case text: as comparing UpperAscii(a)
// with b, without making the copy.
int CompareUpper(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        if (x >= 'a' && x <= 'z') {
            x = static_cast<unsigned char>(x - 'a' + 'A');
        }
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

[[noreturn]] void RaiseWrongType(const FieldInfo& f, const Variant& value) {
    RaiseError(ErrorNumber::DataConversion, StandardErrorText(ErrorNumber::DataConversion) +
                                                " Field \"" + f.name + "\" (" + TypeWord(f.type) +
                                                ") cannot take " + value.DebugString() + ".");
}

} // namespace

long RecordsetData::FindField(const std::string& name) const {
    auto it = fieldIndex.find(UpperAscii(name));
    return it == fieldIndex.end() ? -1 : static_cast<long>(it->second);
}

Variant RecordsetData::Coerce(size_t field, const Variant& value) const {
    const FieldInfo& f = fields[field];
    if (value.IsEmpty() || value.IsNull()) {
        return Variant::Null();
    }
    try {
        switch (f.type) {
        case FieldType::Text: {
            if (const std::string* p = value.GetIfString()) {
                const std::string& s = *p;
                if (f.definedSize > 0 && s.size() > static_cast<size_t>(f.definedSize) &&
                    CharCount(s) > static_cast<size_t>(f.definedSize)) {
                    RaiseDoesNotFit(f, value);
                }
                return value;
            }
            std::string s = value.ToString();
            if (f.definedSize > 0 && CharCount(s) > static_cast<size_t>(f.definedSize)) {
                RaiseDoesNotFit(f, value);
            }
            return Variant(std::move(s));
        }
        case FieldType::SmallInt: {
            if (value.Type() == VarType::Integer) {
                return value;
            }
            const double d = RoundHalfEven(value.ToDouble());
            if (!(d >= INT16_MIN && d <= INT16_MAX)) {
                RaiseDoesNotFit(f, value);
            }
            return Variant(static_cast<int16_t>(d));
        }
        case FieldType::Integer: {
            if (value.Type() == VarType::Long) {
                return value;
            }
            const double d = RoundHalfEven(value.ToDouble());
            if (!(d >= INT32_MIN && d <= INT32_MAX)) {
                RaiseDoesNotFit(f, value);
            }
            return Variant(static_cast<int32_t>(d));
        }
        case FieldType::Double: {
            if (value.Type() == VarType::Double) {
                return value;
            }
            return Variant(value.ToDouble());
        }
        case FieldType::Decimal: {
            double d = value.ToDouble();
            if (!std::isfinite(d)) {
                RaiseDoesNotFit(f, value);
            }
            static const double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23,
                                            1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30};
            const int scale = f.scale < 0 ? 0 : (f.scale > 30 ? 30 : f.scale);
            const double scaled = d * kPow10[scale];
            if (scaled != std::nearbyint(scaled)) {
                d = RoundDecimal(d, scale);
            }
            if (f.precision > 0) {
                const int whole = f.precision - scale;
                if (whole < 0 || std::fabs(d) >= kPow10[whole > 30 ? 30 : whole]) {
                    RaiseDoesNotFit(f, value);
                }
            }
            return Variant(d);
        }
        case FieldType::Date:
            if (value.Type() == VarType::Date) {
                return value;
            }
            return Variant::FromDate(value.ToDate());
        case FieldType::Boolean:
            if (value.Type() == VarType::Boolean) {
                return value;
            }
            return Variant(value.ToBoolean());
        }
    } catch (const AutomationError& e) {
        if (e.Number() == ErrorNumber::TypeMismatch ||
            e.Number() == ErrorNumber::ObjectVariableNotSet) {
            RaiseWrongType(f, value);
        }
        if (e.Number() == ErrorNumber::Overflow) {
            RaiseDoesNotFit(f, value);
        }
        throw;
    }
    return value;
}

bool RecordsetData::FitsAsIs(size_t field, const Variant& value) const {
    const FieldInfo& f = fields[field];
    switch (value.Type()) {
    case VarType::Null:
        return true;
    case VarType::String:
        return f.type == FieldType::Text &&
               (f.definedSize <= 0 ||
                value.GetIfString()->size() <= static_cast<size_t>(f.definedSize));
    case VarType::Integer:
        return f.type == FieldType::SmallInt;
    case VarType::Long:
        return f.type == FieldType::Integer;
    case VarType::Double:
        return f.type == FieldType::Double;
    case VarType::Date:
        return f.type == FieldType::Date;
    case VarType::Boolean:
        return f.type == FieldType::Boolean;
    default:
        return false;
    }
}

void RecordsetData::PrepareTerm(FilterTerm& term) const {
    if (fields[term.field].type == FieldType::Text) {
        term.text = UpperAscii(term.literal.ToString());
    } else {
        term.number = term.literal.ToDouble();
    }
}

bool RecordsetData::Matches(size_t row) const {
    for (const FilterTerm& t : terms) {
        const VarType kind = cells.Kind(row, t.field);
        if (kind == VarType::Null || kind == VarType::Empty) {
            return false;
        }
        int cmp = 0;
        if (fields[t.field].type == FieldType::Text) {
            cmp = kind == VarType::String
                      ? CompareUpper(cells.Text(row, t.field), t.text)
                      : CompareUpper(cells.Value(row, t.field).ToString(), t.text);
        } else {
            const double a = cells.Value(row, t.field).ToDouble();
            cmp = a < t.number ? -1 : (a > t.number ? 1 : 0);
        }
        bool ok = false;
        if (t.op == "=") {
            ok = cmp == 0;
        } else if (t.op == "<>") {
            ok = cmp != 0;
        } else if (t.op == "<") {
            ok = cmp < 0;
        } else if (t.op == ">") {
            ok = cmp > 0;
        } else if (t.op == "<=") {
            ok = cmp <= 0;
        } else if (t.op == ">=") {
            ok = cmp >= 0;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

void RecordsetData::RequireOpen() const {
    if (!open) {
        RaiseError(ErrorNumber::ObjectClosed);
    }
}

void RecordsetData::RequireCurrent() const {
    RequireOpen();
    if (!HasCurrent()) {
        RaiseError(ErrorNumber::NoCurrentRecord);
    }
}
