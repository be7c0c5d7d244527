#include "platform/ui/ConsolePrompter.h"

#include <iostream>

int ConsolePrompter::MsgBox(const std::string& prompt, int style, const std::string& title) {
    std::cerr << (title.empty() ? std::string() : "[" + title + "] ") << prompt << std::endl;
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

std::string ConsolePrompter::InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) {
    std::cerr << (title.empty() ? std::string() : "[" + title + "] ") << prompt << std::endl;
    return defaultText;
}
