#include "platform/files/ErrorReporter.h"

#include "platform/ui/UiPrompter.h"

namespace {
const char* const kDefaultTitle = "岚鹭提示";
}

ErrorReporter::ErrorReporter() {
    DefineMethod("ShowMessage", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        const Variant& title = ArgAt(args, 1);
        ShowMessage(args[0].ToString(), title.IsEmpty() ? std::string() : title.ToString());
        return Variant();
    });
}

void ErrorReporter::ShowError(const AutomationError& error, const std::string& title) {
    std::string text = error.Description();
    if (error.Number() != 0) {
        text += "\r\n(" + std::to_string(error.Number()) + ")";
    }
    if (!error.Source().empty()) {
        text += "\r\n" + error.Source();
    }
    UiPrompter::Current().MsgBox(text, MsgBoxStyle::OKOnly | MsgBoxStyle::Critical,
                                 title.empty() ? kDefaultTitle : title);
}

void ErrorReporter::ShowMessage(const std::string& text, const std::string& title) {
    UiPrompter::Current().MsgBox(text, MsgBoxStyle::OKOnly | MsgBoxStyle::Information,
                                 title.empty() ? kDefaultTitle : title);
}
