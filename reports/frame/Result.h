#pragma once
// The outcome record of a report object: "OK" (Boolean) and "Error" (text). One per report
// object, created with it and kept for its whole life; only its two values change.
#include "platform/automation/NamedValues.h"

#include <exception>
#include <memory>
#include <string>

class Result {
public:
    // A new record holding "OK" False and an empty "Error".
    static std::shared_ptr<NamedValues> Create();
    // Writes both values ("OK" first, then "Error").
    static void Set(NamedValues& result, bool ok, const std::string& error);
    // Writes "OK" False and "Error" the text of a caught error.
    static void SetFailed(NamedValues& result, const std::exception& error);
    // The localised description of a caught error (an automation error's description, else
    // the exception's own text), as "Error" and the report messages show it.
    static std::string ErrorText(const std::exception& error);
    // Writes "OK" alone; "Error" keeps its text.
    static void SetOK(NamedValues& result, bool ok);
    // "OK" as the host tests it: a missing or non-Boolean value counts as False.
    static bool IsOK(const NamedValues& result);
    static std::string Error(const NamedValues& result);
};
