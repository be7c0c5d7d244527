#pragma once
// Message and input boxes shown with Qt widgets, modal, on the application's thread (a box
// asked for from a worker thread is shown there while the worker waits for the answer).
#include "platform/ui/UiPrompter.h"

class QtPrompter : public UiPrompter {
public:
    int MsgBox(const std::string& prompt, int style, const std::string& title) override;
    std::string InputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;

private:
    static int ShowMsgBox(const std::string& prompt, int style, const std::string& title);
    static std::string ShowInputBox(const std::string& prompt, const std::string& title,
                                    const std::string& defaultText);
};
