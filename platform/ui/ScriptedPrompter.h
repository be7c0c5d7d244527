#pragma once
// A prompter for tests: records every message and input box and answers from queues.
#include "platform/ui/UiPrompter.h"

#include <deque>
#include <string>
#include <vector>

class ScriptedPrompter : public UiPrompter {
public:
    struct Shown {
        std::string prompt;
        std::string title;
        int style = 0; // buttons | icon as passed
        bool isInput = false;
        std::string defaultText;
        int Icon() const { return style & MsgBoxStyle::IconMask; }
        int Buttons() const { return style & MsgBoxStyle::ButtonsMask; }
    };

    int MsgBox(const std::string& prompt, int style, const std::string& title) override;
    std::string InputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;

    // Answers used in order; when a queue is empty a message box answers OK (or Yes for
    // Yes/No boxes) and an input box its default text.
    void QueueAnswer(int msgBoxResult) { m_answers.push_back(msgBoxResult); }
    void QueueInput(std::string text) { m_inputs.push_back(std::move(text)); }

    const std::vector<Shown>& Messages() const { return m_shown; }
    const Shown& Last() const { return m_shown.back(); }
    void ClearMessages() { m_shown.clear(); }

private:
    std::vector<Shown> m_shown;
    std::deque<int> m_answers;
    std::deque<std::string> m_inputs;
};

// Installs a ScriptedPrompter as the current prompter for the lifetime of the guard.
class ScopedScriptedPrompter {
public:
    ScopedScriptedPrompter();
    ~ScopedScriptedPrompter();
    ScriptedPrompter& operator*() { return *m_prompter; }
    ScriptedPrompter* operator->() { return m_prompter.get(); }

private:
    std::shared_ptr<ScriptedPrompter> m_prompter;
    std::shared_ptr<UiPrompter> m_previous;
};
