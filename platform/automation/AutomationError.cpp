/*
 * Builds and throws the automation layer's one exception type. AutomationError keeps the number
 * and description fixed while its source grows each time a procedure passes the error on.
 * StandardErrorText maps the standard numbers, both the runtime's and the recordset ones, to their
 * texts. Both RaiseError forms throw: the short one takes its description from that table and
 * leaves the source empty for later PassOn calls to fill.
 */
#include "platform/automation/AutomationError.h"

#include <utility>

AutomationError::AutomationError(long number, std::string description, std::string source)
    : m_lNumber(number), m_sDescription(std::move(description)), m_sSource(std::move(source)) {}

AutomationError& AutomationError::PassOn(const std::string& dottedName) {
    // Example: a source of "Mod.Inner" passed on by "Mod.Outer" becomes "Mod.Outer\r\nMod.Inner",
    // so the outermost procedure comes first. An empty source becomes "Mod.Outer\r\n".
    m_sSource = dottedName + "\r\n" + m_sSource;
    return *this;
}

// Recordset numbers such as 3021 and 3704 share this table with the runtime's, so both kinds get
// their text from the same place.
std::string StandardErrorText(long number) {
    switch (number) {
    case ErrorNumber::InvalidProcedureCall:
        return "Invalid procedure call or argument";
    case ErrorNumber::Overflow:
        return "Overflow";
    case ErrorNumber::SubscriptOutOfRange:
        return "Subscript out of range";
    case ErrorNumber::TypeMismatch:
        return "Type mismatch";
    case ErrorNumber::FileNotFound:
        return "File not found";
    case ErrorNumber::FileAccessError:
        return "Path/File access error";
    case ErrorNumber::PathNotFound:
        return "Path not found";
    case ErrorNumber::ObjectVariableNotSet:
        return "Object variable or With block variable not set";
    case ErrorNumber::InvalidUseOfNull:
        return "Invalid use of Null";
    case ErrorNumber::ObjectRequired:
        return "Object required";
    case ErrorNumber::CannotCreateObject:
        return "ActiveX component can't create object";
    case ErrorNumber::NoSuchMember:
        return "Object doesn't support this property or method";
    case ErrorNumber::WrongArguments:
        return "Wrong number of arguments or invalid property assignment";
    case ErrorNumber::DuplicateKey:
        return "This key is already associated with an element of this collection";
    case ErrorNumber::NoCurrentRecord:
        return "Either BOF or EOF is True, or the current record has been deleted. Requested "
               "operation requires a current record.";
    case ErrorNumber::BadArguments:
        return "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
               "with one another.";
    case ErrorNumber::ItemNotFound:
        return "Item cannot be found in the collection corresponding to the requested name or "
               "ordinal.";
    case ErrorNumber::DataConversion:
        return "Application uses a value of the wrong type for the current operation.";
    case ErrorNumber::ObjectAlreadyInCollection:
        return "Object is already in collection. Cannot append.";
    case ErrorNumber::ObjectClosed:
        return "Operation is not allowed when the object is closed.";
    case ErrorNumber::ObjectOpen:
        return "Operation is not allowed when the object is open.";
    case ErrorNumber::DataOverflow:
        return "Data value is too large to be represented by the field data type.";
    // An unlisted number gives "", so RaiseError(number) for such a number throws with an empty
    // description, and what() returns "".
    default:
        return {};
    }
}

void RaiseError(long number, std::string description, std::string source) {
    throw AutomationError(number, std::move(description), std::move(source));
}

void RaiseError(long number) {
    // The source starts empty; each procedure that catches and passes the error on adds its name
    // with PassOn.
    throw AutomationError(number, StandardErrorText(number));
}
