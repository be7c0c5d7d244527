#pragma once
// The prompter of a process without a user interface: writes to stderr, answers OK (Yes for
// a Yes/No box) and gives the default text.
#include "platform/ui/UiPrompter.h"

class ConsolePrompter : public UiPrompter {
public:
    int MsgBox(const std::string& prompt, int style, const std::string& title) override;
    std::string InputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;
};
