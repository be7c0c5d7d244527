#pragma once
// The one exception type of the automation layer: an error number, a description and the
// source chain of the procedures it passed through.
#include <exception>
#include <string>

class AutomationError : public std::exception {
public:
    AutomationError(long number, std::string description, std::string source = {});

    long Number() const { return m_lNumber; }
    const std::string& Description() const { return m_sDescription; }
    const std::string& Source() const { return m_sSource; }
    void SetSource(std::string source) { m_sSource = std::move(source); }

    // A procedure passing the error on puts its dotted name and CR LF in front of the
    // previous source; number and description stay. Returns *this, ready for `throw`.
    AutomationError& PassOn(const std::string& dottedName);

    const char* what() const noexcept override { return m_sDescription.c_str(); }

private:
    long m_lNumber;
    std::string m_sDescription;
    std::string m_sSource;
};

// Error numbers and texts of the runtime that callers test for.
namespace ErrorNumber {
constexpr long InvalidProcedureCall = 5;  // "Invalid procedure call or argument"
constexpr long Overflow = 6;              // "Overflow"
constexpr long SubscriptOutOfRange = 9;   // "Subscript out of range"
constexpr long TypeMismatch = 13;         // "Type mismatch"
constexpr long InvalidUseOfNull = 94;     // "Invalid use of Null"
constexpr long ObjectVariableNotSet = 91; // "Object variable or With block variable not set"
constexpr long ObjectRequired = 424;      // "Object required"
constexpr long CannotCreateObject = 429;  // "ActiveX component can't create object"
constexpr long NoSuchMember = 438;        // "Object doesn't support this property or method"
constexpr long WrongArguments = 450; // "Wrong number of arguments or invalid property assignment"
constexpr long DuplicateKey =
    457; // "This key is already associated with an element of this collection"
constexpr long FileNotFound = 53;    // "File not found"
constexpr long PathNotFound = 76;    // "Path not found"
constexpr long FileAccessError = 75; // "Path/File access error"
// Recordset errors (as the data access layer numbers them).
constexpr long BadArguments = 3001; // "Arguments are of the wrong type, are out of acceptable
                                    // range, or are in conflict with one another."
constexpr long ItemNotFound = 3265; // "Item cannot be found in the collection ..."
constexpr long NoCurrentRecord =
    3021; // "Either BOF or EOF is True, or the current record has been deleted..."
constexpr long ObjectAlreadyInCollection =
    3367;                           // "Object is already in collection. Cannot append."
constexpr long ObjectClosed = 3704; // "Operation is not allowed when the object is closed."
constexpr long ObjectOpen = 3705;   // "Operation is not allowed when the object is open."
constexpr long DataConversion =
    3421; // "Application uses a value of the wrong type for the current operation."
constexpr long DataOverflow =
    3721; // "Data value is too large to be represented by the field data type."
} // namespace ErrorNumber

// The runtime's own text for a standard error number ("" for an unknown number).
std::string StandardErrorText(long number);

[[noreturn]] void RaiseError(long number, std::string description, std::string source = {});
// Raises a standard error with the runtime's own text.
[[noreturn]] void RaiseError(long number);
