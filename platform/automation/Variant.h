#pragma once
// The automation value: Empty, Null, Boolean, Integer (16-bit), Long (32-bit), Double, Date
// (days since 1899-12-30), String (UTF-8) or an object reference, with the legacy runtime's
// conversion rules.
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

class DispatchObject;
using ObjectRef = std::shared_ptr<DispatchObject>;

enum class VarType { Empty, Null, Boolean, Integer, Long, Double, Date, String, Object };

class Variant {
public:
    Variant() = default;
    Variant(bool value) : m_value(value) {}
    Variant(int16_t value) : m_value(value) {}
    Variant(int32_t value) : m_value(value) {}
    Variant(double value) : m_value(value) {}
    Variant(const char* value) : m_value(std::string(value ? value : "")) {}
    Variant(std::string value) : m_value(std::move(value)) {}
    Variant(std::string_view value) : m_value(std::string(value)) {}
    Variant(std::nullptr_t) : m_value(ObjectRef()) {} // Nothing
    template <class T>
    requires std::derived_from<T, DispatchObject> Variant(std::shared_ptr<T> object)
        : m_value(ObjectRef(std::move(object))) {}
    // Other whole numbers (long, size_t, ...) become a Long; out of its range: error 6.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, int16_t> && !std::same_as<T, int32_t>)
        Variant(T value)
        : m_value(CheckedLong(value)) {}

    static Variant Null();
    static Variant FromDate(double serial);
    static Variant Nothing() { return Variant(nullptr); }

    VarType Type() const;
    bool IsEmpty() const { return Type() == VarType::Empty; }
    bool IsNull() const { return Type() == VarType::Null; }
    bool IsObject() const { return Type() == VarType::Object; }
    bool IsNothing() const; // an object reference that refers to no object
    bool IsNumeric() const; // Boolean, Integer, Long, Double or Date
    bool IsString() const { return Type() == VarType::String; }

    // Conversions. Null raises 94 "Invalid use of Null"; text that is not a number raises
    // 13 "Type mismatch"; whole numbers round half to even and raise 6 "Overflow" out of range.
    std::string ToString() const;
    int16_t ToInteger() const;
    int32_t ToLong() const;
    double ToDouble() const;
    bool ToBoolean() const;
    double ToDate() const;      // serial days since 1899-12-30
    ObjectRef ToObject() const; // Nothing for Nothing; 424 "Object required" for a non-object
    // The held object as T, or nullptr when the value holds no object of that class.
    template <class T> std::shared_ptr<T> As() const {
        if (auto p = std::get_if<ObjectRef>(&m_value)) {
            return std::dynamic_pointer_cast<T>(*p);
        }
        return nullptr;
    }

    // The held text without a copy, or nullptr when the value is not a String.
    const std::string* GetIfString() const { return std::get_if<std::string>(&m_value); }

    // Text for diagnostics and test output (never raises): "Null", "Empty", text in quotes...
    std::string DebugString() const;

    // Equality for tests and lookups: numbers (and dates) by value, texts exactly, objects by
    // identity, Empty with Empty and Null with Null. Different kinds otherwise compare unequal.
    bool operator==(const Variant& other) const;

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    struct DateValue {
        double serial;
    };
    template <class T> static int32_t CheckedLong(T value) {
        if constexpr (sizeof(T) < sizeof(int32_t)) {
            return static_cast<int32_t>(value); // always fits
        } else if constexpr (std::is_signed_v<T>) {
            if (value < INT32_MIN || value > INT32_MAX) {
                RaiseOverflow();
            }
        } else {
            if (value > static_cast<std::make_unsigned_t<int32_t>>(INT32_MAX)) {
                RaiseOverflow();
            }
        }
        return static_cast<int32_t>(value);
    }
    [[noreturn]] static void RaiseOverflow();

    std::variant<std::monostate, NullTag, bool, int16_t, int32_t, double, DateValue, std::string,
                 ObjectRef>
        m_value;
};

void PrintTo(const Variant& value, std::ostream* os); // readable test output

// Banker's rounding to a whole number (half to even), as the runtime's CInt/CLng do.
double RoundHalfEven(double value);
// Rounds to `digits` places after the point, half to even, on the decimal value.
double RoundDecimal(double value, int digits);
// The leading number of a text: blanks skipped, "&H"/"&O" prefixes honoured, 0 when none.
double Val(std::string_view text);
// Whether a text converts to a number (blanks around allowed).
bool IsNumericText(std::string_view text);
// Text of a Double as the runtime writes it: up to 15 significant digits, no trailing zeros.
std::string FormatDouble(double value);
// The same text written into a buffer; returns its length.
size_t FormatDouble(double value, char (&out)[32]);

// Dates: serial days since 1899-12-30 (fraction = time of day).
double DateSerial(int year, int month, int day);
double TimeSerial(int hour, int minute, int second);
void SplitDate(double serial, int& year, int& month, int& day);
void SplitTime(double serial, int& hour, int& minute, int& second);
std::string FormatDateYMD(double serial);                 // "YYYY-MM-DD"
std::string FormatDateTime(double serial);                // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"
// The same text written into a buffer; returns its length.
size_t FormatDateTime(double serial, char (&out)[32]);
bool TryParseDate(std::string_view text, double& serial); // "YYYY-MM-DD[ HH:MM[:SS]]", "YYYY/M/D"
double ParseDate(std::string_view text); // as TryParseDate; 13 "Type mismatch" when not a date
double NowSerial();                      // local date and time
double TodaySerial();                    // local date
// Civil dates (proleptic Gregorian): days since 1970-01-01 and back; days of a month.
long long DaysFromCivil(long long year, int month, int day);
void CivilFromDays(long long days, int& year, int& month, int& day);
int DaysInMonth(int year, int month);

// Text helpers shared by the keyed collections and name lookups (ASCII case folding).
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string TrimText(std::string_view text); // spaces and tabs at both ends
