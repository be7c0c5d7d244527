#pragma once
// The system's message box and input box behind one small interface, so that logic can show
// messages without widgets and tests can read what was shown.
#include <memory>
#include <string>

// Buttons and icon of a message box, or-ed together (values as the legacy runtime has them).
namespace MsgBoxStyle {
constexpr int OKOnly = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int ButtonsMask = 7;
constexpr int IconMask = 112;
} // namespace MsgBoxStyle

// The button pressed.
namespace MsgBoxResult {
constexpr int OK = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace MsgBoxResult

class UiPrompter {
public:
    virtual ~UiPrompter() = default;

    // Shows a message box; returns the MsgBoxResult of the button pressed.
    virtual int MsgBox(const std::string& prompt, int style = MsgBoxStyle::OKOnly,
                       const std::string& title = {}) = 0;
    // Asks for a text; "" when cancelled.
    virtual std::string InputBox(const std::string& prompt, const std::string& title = {},
                                 const std::string& defaultText = {}) = 0;

    // The process-wide prompter: the one set last, else the Qt one when a QApplication
    // exists, else one that writes to stderr and answers OK / the default text.
    static UiPrompter& Current();
    // Replaces the current prompter (nullptr restores the default); returns the previous one.
    static std::shared_ptr<UiPrompter> SetCurrent(std::shared_ptr<UiPrompter> prompter);
    // The button a box answers when nobody is there to press one: OK, Yes for a Yes/No box,
    // Ignore for Abort/Retry/Ignore, Retry for Retry/Cancel.
    static int UnattendedAnswer(int style);
};

// Shorthand for UiPrompter::Current().MsgBox / InputBox.
int MsgBox(const std::string& prompt, int style = MsgBoxStyle::OKOnly,
           const std::string& title = {});
std::string InputBox(const std::string& prompt, const std::string& title = {},
                     const std::string& defaultText = {});
