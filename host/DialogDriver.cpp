#include "host/DialogDriver.h"

#include "core/MMTS.h"
#include "platform/ui/UiPrompter.h"

namespace {

// Passes every box on to the prompter it replaces and keeps the last message shown: the
// reason a dialog gives when it refuses its criteria.
class MessageRecorder : public UiPrompter {
public:
    MessageRecorder() : m_inner(UiPrompter::Current()) {}

    int MsgBox(const std::string& prompt, int style, const std::string& title) override {
        m_last = prompt;
        return m_inner.MsgBox(prompt, style, title);
    }
    std::string InputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override {
        return m_inner.InputBox(prompt, title, defaultText);
    }
    const std::string& Last() const { return m_last; }

private:
    UiPrompter& m_inner;
    std::string m_last;
};

// Installs a recorder for as long as it lives.
class RecordedMessages {
public:
    RecordedMessages()
        : m_recorder(std::make_shared<MessageRecorder>()),
          m_previous(UiPrompter::SetCurrent(m_recorder)) {}
    ~RecordedMessages() { UiPrompter::SetCurrent(m_previous); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;
    const std::string& Last() const { return m_recorder->Last(); }

private:
    std::shared_ptr<MessageRecorder> m_recorder;
    std::shared_ptr<UiPrompter> m_previous; // keeps the recorder's inner prompter alive
};

} // namespace

DialogDriver::DialogDriver(std::vector<std::pair<std::string, std::string>> sets,
                           std::optional<std::string> scheme, bool pressOK)
    : m_sets(std::move(sets)), m_scheme(std::move(scheme)), m_bPressOK(pressOK) {}

void DialogDriver::Fill(DialogFillTarget& dialog) {
    if (m_bRan) {
        return; // one dialog per run; a second one is left to the user or the test switch
    }
    m_bRan = true;
    try {
        if (m_scheme && !dialog.ChooseScheme(*m_scheme)) {
            throw DialogFillError(
                FormatText("过滤窗口 %1 没有方案“%2”", dialog.DialogName(), *m_scheme));
        }
        for (const auto& [name, value] : m_sets) {
            dialog.SetCriterion(name, value);
        }
        dialog.CheckCriteria();
    } catch (const DialogFillError& error) {
        m_bWrongCommandLine = true;
        m_sFailure = error.what();
        dialog.Close();
        return;
    }
    if (!m_bPressOK) {
        return;
    }
    std::string reason;
    bool accepted = false;
    {
        const RecordedMessages messages;
        accepted = dialog.Confirm();
        reason = messages.Last();
    }
    if (!accepted) {
        // A check refused the criteria (its message went to the prompter, and is the reason
        // told); the dialog is closed as the user would close it.
        m_sFailure =
            reason.empty()
                ? FormatText("过滤窗口 %1 没有接受过滤条件", dialog.DialogName())
                : FormatText("过滤窗口 %1 没有接受过滤条件：%2", dialog.DialogName(), reason);
        dialog.Close();
    }
}
