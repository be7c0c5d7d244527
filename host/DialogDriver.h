#pragma once
// Fills a report's filter dialog without a screen: loads a saved scheme (--scheme), sets
// controls by name (--set NAME=VALUE, a control array as name(index)) and presses OK. It runs
// when the dialog first becomes active, in place of the test switch.
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FilterForm;
class QWidget;

class DialogDriver {
public:
    DialogDriver(std::vector<std::pair<std::string, std::string>> sets,
                 std::optional<std::string> scheme, bool pressOK);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Whether a dialog was driven, and what went wrong: a control, scheme or value the dialog
    // does not have (a wrong command line), or criteria the dialog refused.
    bool Ran() const { return m_bRan; }
    bool WrongCommandLine() const { return m_bWrongCommandLine; }
    const std::string& Failure() const { return m_sFailure; }

    void Drive(FilterForm& form);

    // Sets a control from command-line text: text boxes take the text, check boxes 0/1 (or
    // true/false), option buttons true/false, lists an entry's visible text or its index,
    // date pickers YYYY-MM-DD, number boxes a number. Raises HostUsageError when the value
    // does not fit the control. Check boxes and option buttons are clicked, so that the
    // dialog's own rules run as they would for the user.
    static void SetControl(QWidget* control, const std::string& value);

private:
    std::vector<std::pair<std::string, std::string>> m_sets;
    std::optional<std::string> m_scheme;
    bool m_bPressOK;
    bool m_bRan = false;
    bool m_bWrongCommandLine = false;
    std::string m_sFailure;
};
