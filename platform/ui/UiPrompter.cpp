#include "platform/ui/UiPrompter.h"

#include "platform/ui/ConsolePrompter.h"
#include "platform/ui/QtPrompter.h"

#include <QApplication>

namespace {
std::shared_ptr<UiPrompter>& CurrentSlot() {
    static std::shared_ptr<UiPrompter> current;
    return current;
}
} // namespace

UiPrompter& UiPrompter::Current() {
    if (auto& p = CurrentSlot()) {
        return *p;
    }
    // A widget application gets boxes; anything else (tools, a test without widgets) text.
    static QtPrompter qt;
    static ConsolePrompter console;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return qt;
    }
    return console;
}

std::shared_ptr<UiPrompter> UiPrompter::SetCurrent(std::shared_ptr<UiPrompter> prompter) {
    auto previous = std::move(CurrentSlot());
    CurrentSlot() = std::move(prompter);
    return previous;
}

int UiPrompter::UnattendedAnswer(int style) {
    switch (style & MsgBoxStyle::ButtonsMask) {
    case MsgBoxStyle::YesNo:
    case MsgBoxStyle::YesNoCancel:
        return MsgBoxResult::Yes;
    case MsgBoxStyle::AbortRetryIgnore:
        return MsgBoxResult::Ignore;
    case MsgBoxStyle::RetryCancel:
        return MsgBoxResult::Retry;
    default:
        return MsgBoxResult::OK;
    }
}

int MsgBox(const std::string& prompt, int style, const std::string& title) {
    return UiPrompter::Current().MsgBox(prompt, style, title);
}

std::string InputBox(const std::string& prompt, const std::string& title,
                     const std::string& defaultText) {
    return UiPrompter::Current().InputBox(prompt, title, defaultText);
}
