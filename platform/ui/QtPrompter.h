#pragma once
// Message and input boxes shown with Qt widgets (modal, on the calling thread).
#include "platform/ui/UiPrompter.h"

class QtPrompter : public UiPrompter {
public:
    int MsgBox(const std::string& prompt, int style, const std::string& title) override;
    std::string InputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;
};
