#include "platform/ui/ScriptedPrompter.h"

int ScriptedPrompter::MsgBox(const std::string& prompt, int style, const std::string& title) {
    m_shown.push_back(Shown{prompt, title, style, false, {}});
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    return UnattendedAnswer(style);
}

std::string ScriptedPrompter::InputBox(const std::string& prompt, const std::string& title,
                                       const std::string& defaultText) {
    m_shown.push_back(Shown{prompt, title, 0, true, defaultText});
    if (!m_inputs.empty()) {
        std::string answer = std::move(m_inputs.front());
        m_inputs.pop_front();
        return answer;
    }
    return defaultText;
}

ScopedScriptedPrompter::ScopedScriptedPrompter()
    : m_prompter(std::make_shared<ScriptedPrompter>()),
      m_previous(UiPrompter::SetCurrent(m_prompter)) {}

ScopedScriptedPrompter::~ScopedScriptedPrompter() {
    UiPrompter::SetCurrent(m_previous);
}
