#include "platform/ui/ConsolePrompter.h"

#include <iostream>

int ConsolePrompter::MsgBox(const std::string& prompt, int style, const std::string& title) {
    std::cerr << (title.empty() ? std::string() : "[" + title + "] ") << prompt << std::endl;
    return UnattendedAnswer(style);
}

std::string ConsolePrompter::InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) {
    std::cerr << (title.empty() ? std::string() : "[" + title + "] ") << prompt << std::endl;
    return defaultText;
}
