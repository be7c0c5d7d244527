#pragma once
// The error display: information message boxes through the current UiPrompter.
#include "platform/automation/AutomationError.h"
#include "platform/automation/DispatchObject.h"

#include <string>

class ErrorReporter : public DispatchObject {
public:
    ErrorReporter();
    std::string ClassName() const override { return "ErrorReporter"; }

    // Shows the error's description (and number and source) in a critical message box.
    void ShowError(const AutomationError& error, const std::string& title = {});
    // Shows a text in an information message box.
    void ShowMessage(const std::string& text, const std::string& title = {});
};
